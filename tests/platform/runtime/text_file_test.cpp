// Text files read whole: what is refused (missing, a folder, past the bound, endless), what comes
// back byte for byte, and the line and byte-order-mark rules every reader of them shares.
#include "platform/runtime/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/temporary_folder.h"

namespace {

class TextFile : public ::testing::Test
{
protected:
    testsupport::TemporaryFolder folder_;
};

TEST_F(TextFile, ReadsWholeFilesUpToTheBound)
{
    // Bigger than the reader's buffer, so a read that stopped at one buffer shows.
    std::string large;
    for (int i = 0; large.size() < 200'000; ++i)
        large += std::to_string(i) + "\r\n";
    struct Case
    {
        const char *name;
        std::string content;
        std::size_t bound;
    };
    const Case cases[] = {
        {"empty", "", 16},
        {"bytes kept as they are", std::string("\xEF\xBB\xBFk\r\n\0z", 8), 16},
        {"exactly the bound", std::string(100, 'x'), 100},
        {"several buffers", large, platform::kMostTextFileBytes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::TextFileResult read
            = platform::ReadTextFile(folder_.Write("f", c.content), c.bound);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.content, c.content);
    }
}

TEST_F(TextFile, RefusesWhatIsNoTextFileToRead)
{
    struct Case
    {
        const char *name;
        std::string path;
        std::size_t bound;
        std::string error;
    };
    std::vector<Case> cases {
        {"missing", (folder_.Path() / "missing").string(), 16,
            "cannot be opened: No such file or directory"},
        {"a folder", folder_.Path().string(), 16, "is a folder, not a file"},
        {"one byte past the bound", folder_.Write("long", std::string(101, 'x')), 100,
            "larger than 100 bytes"},
        {"past a bound in KiB", folder_.Write("longer", std::string(65 * 1024, 'x')), 64 * 1024,
            "larger than 64 KiB"},
    };
#ifndef _WIN32
    // Endless: only the bound ends the reading.
    cases.push_back({"/dev/zero", "/dev/zero", 1024, "larger than 1 KiB"});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::TextFileResult read = platform::ReadTextFile(c.path, c.bound);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.content, "");
    }
}

TEST(TextFileText, SizesAreGivenInTheirLargestWholeUnit)
{
    EXPECT_EQ(platform::SizeText(256u << 20), "256 MiB");
    EXPECT_EQ(platform::SizeText(64 * 1024), "64 KiB");
    EXPECT_EQ(platform::SizeText(1536 * 1024), "1536 KiB");
    EXPECT_EQ(platform::SizeText(100), "100 bytes");
    EXPECT_EQ(platform::SizeText(0), "0 bytes");
}

TEST(TextFileText, LinesSplitAtLineFeedsWithoutTheirCarriageReturns)
{
    using Lines = std::vector<std::string_view>;
    const std::pair<std::string_view, Lines> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n\r\nc", {"a", "b", "", "c"}},
        {"a\rb\n", {"a\rb"}}, // a CR alone ends no line
        {"a\r\r\n", {"a\r"}},
    };
    for (const auto &[text, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::SplitLines(text), lines);
    }
}

TEST(TextFileText, OnlyALeadingByteOrderMarkIsDropped)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\xEF\xBB\xBFkey", "key"},
        {"\xEF\xBB\xBF", ""},
        {"key\xEF\xBB\xBF", "key\xEF\xBB\xBF"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFkey", "\xEF\xBB\xBFkey"},
        {"\xEF\xBBkey", "\xEF\xBBkey"},
        {"", ""},
    };
    for (const auto &[text, without] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::WithoutByteOrderMark(text), without);
    }
}

} // namespace
