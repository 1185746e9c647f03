#include "apps/invocation/tool_command_line.h"

#include <cstdio>
#include <iostream>

#include "apps/invocation/exit_status.h"
#include "res/version.h"

namespace invocation {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameCharacter(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// What CLI11 says of a command line it could not take, made safe to print: its messages name
// options and counts, except a value that could not be converted, which may be any word typed.
std::string ParseErrorText(const CLI::ParseError &error)
{
    if (dynamic_cast<const CLI::ConversionError *>(&error) != nullptr)
        return "an option was given a value it does not take (see --help)";
    return error.what();
}

} // namespace

const char *ToolVersion()
{
    return BRELVANE_VERSION;
}

std::optional<std::string> OptionNameOf(const std::string &word)
{
    const std::size_t dashes = word.rfind("--", 0) == 0 ? 2 : word.rfind('-', 0) == 0 ? 1 : 0;
    if (dashes == 0 || word.size() <= dashes || !IsLetter(word[dashes]))
        return std::nullopt;
    std::size_t end = dashes;
    while (end < word.size() && IsNameCharacter(word[end]))
        ++end;
    return word.substr(0, end);
}

std::string DefaultText(double value)
{
    char text[40];
    (void)std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

ToolCommandLine::ToolCommandLine(std::string program, std::string description)
    : m_program(std::move(program)), m_app(std::move(description), m_program)
{
    m_app.allow_extras();
    // Room for the longest option with its type ("--source-addresses TEXT ..."): help2man reads
    // an option and its description apart only where two spaces part them.
    m_app.get_formatter()->column_width(34);
    m_app.set_version_flag(
        "--version", m_program + " " + ToolVersion(), "Print the program's name and version");
}

CLI::App *ToolCommandLine::AddSubcommand(const std::string &name, const std::string &description)
{
    CLI::App *subcommand = m_app.add_subcommand(name, description);
    subcommand->allow_extras();
    // Listed by the tool's own help footer, with the subcommand's usage.
    subcommand->group("");
    return subcommand;
}

CLI::Option *ToolCommandLine::AddNumberText(CLI::App &app, const std::string &name,
    const NumberRule &rule, const std::string &description, std::function<void(double)> assign)
{
    NumberOption &number = m_numbers.emplace_back();
    number.rule = rule;
    number.assign = std::move(assign);
    number.option = app.add_option(name, number.text, description);
    number.option->type_name(NumberTypeName(rule));
    return number.option;
}

std::optional<std::string> ToolCommandLine::StrayRefusal() const
{
    const std::vector<std::string> stray = m_app.remaining(true);
    if (stray.empty())
        return std::nullopt;
    for (const std::string &word : stray) {
        if (const auto name = OptionNameOf(word))
            return "unknown option " + *name + " (see --help)";
    }
    return "a word on the command line belongs to no option (not shown: it could be part of a "
           "key; quote a value with spaces in it)";
}

std::optional<int> ToolCommandLine::Parse(int argc, char **argv)
{
    try {
        m_app.parse(argc, argv);
    } catch (const CLI::Success &done) {
        // --help or --version, printed to stdout; a help nobody could read is no success.
        (void)m_app.exit(done);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << m_program << ": cannot write to stdout\n";
            return kExitWriteFailed;
        }
        return kExitOk;
    } catch (const CLI::ParseError &error) {
        return Refuse(ParseErrorText(error));
    }
    if (const auto stray = StrayRefusal())
        return Refuse(*stray);
    for (NumberOption &number : m_numbers) {
        if (number.option->count() == 0)
            continue;
        const NumberReading reading
            = ReadNumber(number.text, number.rule, number.option->get_name());
        if (!reading.refusal.empty())
            return Refuse(reading.refusal);
        number.assign(reading.value);
    }
    return std::nullopt;
}

int ToolCommandLine::Refuse(const std::string &message) const
{
    std::cerr << m_program << ": " << message << "\n";
    return kExitBadInput;
}

} // namespace invocation
