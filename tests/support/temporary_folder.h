// A folder of a test's own for files it writes and reads back, removed with the object: file
// readers are tested on real files, and tests run at once must not meet in one folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace testsupport {

class TemporaryFolder
{
public:
    TemporaryFolder()
        : m_path(std::filesystem::path(::testing::TempDir())
            / ("brelvane_" + std::to_string(std::random_device {}())))
    {
        std::filesystem::create_directories(m_path);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path &Path() const { return m_path; }

    // Writes content to name in the folder, byte for byte (no CR added on Windows); its path.
    std::string Write(const std::string &name, const std::string &content) const
    {
        const std::filesystem::path path = m_path / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
