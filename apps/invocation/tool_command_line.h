// The one way the headless tools read their command lines (CLI11 underneath): --help and
// --version, numbers held to their rules, and refusals that name the option and exit with 2.
//
// A word that belongs to no option is never shown: an unquoted key with a space in it leaves its
// second half on the command line. Only a word that starts with '-' is named, since it is an
// option's name typed wrong ("--heatbeat"), and then only up to an '='. Number refusals do not
// show the text either; they say the rule.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <type_traits>

#include "apps/invocation/number_rules.h"

namespace invocation {

// The project's version, as every tool's --version prints it after its name.
const char *ToolVersion();

// The name a stray word may be shown by: "--heatbeat" for "--heatbeat=1"; none for a word that is
// not an option's name ("secret", "-42").
std::optional<std::string> OptionNameOf(const std::string &word);

// How a default value is shown in the help: "5", "0.5".
std::string DefaultText(double value);

class ToolCommandLine
{
public:
    // program is the name the help's Usage line and every message start with, whatever path the
    // program was started by.
    ToolCommandLine(std::string program, std::string description);
    ToolCommandLine(const ToolCommandLine &) = delete;
    ToolCommandLine &operator=(const ToolCommandLine &) = delete;

    CLI::App &App() { return m_app; }
    const std::string &Program() const { return m_program; }

    // A subcommand whose stray words are caught as the tool's own are. It is left out of the
    // help's list: the tool's footer shows each subcommand with its usage, which the list cannot.
    CLI::App *AddSubcommand(const std::string &name, const std::string &description);

    // A number held to rule; target is an arithmetic type or a std::optional of one. A target with
    // a value of its own shows it in the help as the default.
    template <class T>
    CLI::Option *AddNumber(CLI::App &app, const std::string &name, T &target,
        const NumberRule &rule, const std::string &description);
    template <class T>
    CLI::Option *AddNumber(
        const std::string &name, T &target, const NumberRule &rule, const std::string &description)
    {
        return AddNumber(m_app, name, target, rule, description);
    }

    // Parses argv. Returns the exit status when the program is to end now: 0 after --help or
    // --version, 2 after a refusal (printed to stderr), 1 when the help could not be written.
    std::optional<int> Parse(int argc, char **argv);

    // "program: message" on stderr; returns 2.
    int Refuse(const std::string &message) const;

private:
    struct NumberOption
    {
        CLI::Option *option = nullptr;
        std::string text;
        NumberRule rule;
        std::function<void(double)> assign;
    };

    template <class T> struct Arithmetic
    {
        using type = T;
        static constexpr bool optional = false;
    };
    template <class T> struct Arithmetic<std::optional<T>>
    {
        using type = T;
        static constexpr bool optional = true;
    };

    CLI::Option *AddNumberText(CLI::App &app, const std::string &name, const NumberRule &rule,
        const std::string &description, std::function<void(double)> assign);
    std::optional<std::string> StrayRefusal() const;

    std::string m_program;
    CLI::App m_app;
    std::list<NumberOption> m_numbers; // a list: CLI11 keeps a pointer to each text
};

template <class T>
CLI::Option *ToolCommandLine::AddNumber(CLI::App &app, const std::string &name, T &target,
    const NumberRule &rule, const std::string &description)
{
    using Value = typename Arithmetic<T>::type;
    static_assert(std::is_arithmetic_v<Value>);
    CLI::Option *option = AddNumberText(app, name, rule, description,
        [&target](double value) { target = static_cast<Value>(value); });
    if constexpr (!Arithmetic<T>::optional)
        option->default_str(DefaultText(static_cast<double>(target)));
    return option;
}

} // namespace invocation
