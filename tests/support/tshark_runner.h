// Runs Debian's tshark on a file for tests that check what Wireshark makes of our captures. The
// run gets an empty home and no BRELVANE_KEY, so nothing the user set up can change it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

struct TsharkRun
{
    bool started = false; // false: no tshark on this machine
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The tshark found on PATH, or empty.
std::string FindTshark();

// Runs tshark with these arguments (no shell) and these extra "NAME=value" environment entries,
// waiting at most a minute.
TsharkRun RunTshark(
    const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {});

// A file of these bytes in a fresh folder that goes away with the object.
class TemporaryFile
{
public:
    TemporaryFile(const std::string &name, std::span<const std::uint8_t> bytes);
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile();

    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

// Splits tshark's "-T fields" output into lines of tab-separated fields.
std::vector<std::vector<std::string>> FieldRows(const std::string &out);

} // namespace testsupport
