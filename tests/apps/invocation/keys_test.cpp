// Keys for the headless tools: the imei,key list, which source wins, and the UTF-8 reading that
// makes a key typed on the command line hash as the window hashes it.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "apps/invocation/key_sources.h"
#include "apps/invocation/keys_file.h"
#include "platform/runtime/utf8_text.h"
#include "tests/support/temporary_folder.h"

namespace {

// Checks how keys reach the headless tools: lists of "imei,key" lines, a choice among argument,
// file and environment, and the decoding of UTF-8 that comes before a key is derived. Expected
// keys go through this helper, so the tests compare derived key texts and not the words typed.
// Readers return an error text beside their result, empty on success, and each refusal is checked
// for its wording and, where a key is at hand, for not showing it. Files are written in binary so
// that line ends and byte order marks reach the readers exactly as given.
protocol::KeyText KeyOf(std::u16string_view key)
{
    return protocol::DeriveKeyText(key).keyText;
}

// Covers what a list may hold: a comment, a CRLF line end, a blank line, a key with a comma in it
// and an empty key. Only the first comma separates, so "with,commas" is one key.
TEST(KeysFile, ReadsImeiKeyLines)
{
    const invocation::KeysFileResult read
        = invocation::ReadKeysText("# terminals of the north depot\n"
                                   "860000000000001,alpha\r\n"
                                   "\n"
                                   "860000000000002,with,commas\n"
                                   "860000000000003,\n",
            "keys.csv");
    // Stops the test on an error, since at() below throws for an IMEI that was not read.
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.keys.size(), 3u);
    EXPECT_EQ(read.keys.at(860000000000001), KeyOf(u"alpha"));
    EXPECT_EQ(read.keys.at(860000000000002), KeyOf(u"with,commas"));
    EXPECT_EQ(read.keys.at(860000000000003), KeyOf(u""));
}

TEST(KeysFile, RefusesABadLineNamingFileAndLine)
{
    struct Case
    {
        const char *content;
        const char *error;
    };
    // One byte over the limit of 99 that the last case's message names. Case holds bare pointers,
    // so tooLong has to be a named string that outlives the table.
    const std::string longKey(100, 'k');
    const std::string tooLong = "1,alpha\n2," + longKey + "\n";
    // Lines are counted from 1. A repeated IMEI is refused at its second line, even though the
    // keys differ, rather than letting one of them win.
    const Case cases[] = {
        {"1,a\nno comma\n", "k.csv:2: expected \"imei,key\" with a positive decimal IMEI"},
        {"12x,a\n", "k.csv:1: expected"},
        {"-5,a\n", "k.csv:1: expected"},
        {",a\n", "k.csv:1: expected"},
        {"1,a\n1,b\n", "k.csv:2: IMEI 1 is listed twice"},
        {tooLong.c_str(), "k.csv:2: 预共享密钥过长，最多99字节"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        const invocation::KeysFileResult read = invocation::ReadKeysText(c.content, "k.csv");
        // rfind from position 0 matches only at the start, so the file and line must come first
        // while a case may give just the beginning of the message.
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
        EXPECT_EQ(read.error.find(longKey), std::string::npos); // never shows a key
    }
}

TEST(KeySources, CommandLineThenFileThenEnvironment)
{
    const std::string path = ::testing::TempDir() + "brelvane_key_file";
    {
        // Binary, so the file holds these bytes on Windows too, where text mode would write
        // "\r\r\n".
        std::ofstream(path, std::ios::binary) << "from file\r\nsecond line ignored\n";
    }
    struct Case
    {
        const char *name;
        // Filled in order: the argument's text, the key file's path, the environment's text.
        invocation::KeyChoice choice;
        std::optional<protocol::KeyText> expected;
    };
    // Each case drops the strongest source left, so the next one must win. With none at all the
    // result is no key and no error; whether that is acceptable is left to the caller.
    const Case cases[] = {
        {"all three", {"from argument", path, "from environment"}, KeyOf(u"from argument")},
        {"file and environment", {std::nullopt, path, "from environment"}, KeyOf(u"from file")},
        {"environment", {std::nullopt, std::nullopt, "from environment"},
            KeyOf(u"from environment")},
        {"none", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const invocation::KeyTextChoice chosen = invocation::ChooseKeyText(c.choice);
        EXPECT_EQ(chosen.error, "");
        EXPECT_EQ(chosen.keyText, c.expected);
    }
    std::remove(path.c_str());
}

// Each test gets a new fixture object and so a folder of its own; the files written in one test
// are not there for the next.
class KeyFile : public ::testing::Test
{
protected:
    testsupport::TemporaryFolder folder_;
    // Leaves the other two sources unset, so a key or an error can only come from the file.
    static invocation::KeyTextChoice FromFile(const std::string &path)
    {
        return invocation::ChooseKeyText({std::nullopt, path, std::nullopt});
    }
};

TEST_F(KeyFile, TheKeyIsTheFirstLineWithoutAByteOrderMark)
{
    // The last case is exactly the size allowed: "secret" and its line end take 7 bytes, and the
    // filler takes the rest. The filler sits on the second line, so the bound is on the file, not
    // on the key.
    const struct
    {
        const char *name;
        std::string content;
    } cases[] = {
        {"Notepad's UTF-8", "\xEF\xBB\xBFsecret\r\n"},
        {"no line end", "secret"},
        {"at the size bound", "secret\n" + std::string(invocation::kMostKeyFileBytes - 7, '#')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const invocation::KeyTextChoice key = FromFile(folder_.Write("key", c.content));
        EXPECT_EQ(key.error, "");
        EXPECT_EQ(key.keyText, KeyOf(u"secret"));
    }
}

TEST_F(KeyFile, RefusesAFileThatHoldsNoKey)
{
    const std::string folder = folder_.Path().string();
    const std::string missing = (folder_.Path() / "missing").string();
    // The blank case has a key on its second line, which must not be taken instead. The big one is
    // a single byte over the bound, 7 plus the bound less 6, and is refused although its first
    // line is a good key.
    const struct
    {
        const char *name;
        std::string path;
        std::string error;
    } cases[] = {
        {"missing", missing,
            "--key-file: " + missing + ": cannot be opened: No such file or directory"},
        {"a folder", folder, "--key-file: " + folder + ": is a folder, not a file"},
        {"empty", folder_.Write("empty", ""), "no key on its first line"},
        {"only a byte order mark", folder_.Write("bom", "\xEF\xBB\xBF\r\n"),
            "no key on its first line"},
        {"a blank first line", folder_.Write("blank", "\nsecret\n"), "no key on its first line"},
        {"past the size bound",
            folder_.Write("big", "secret\n" + std::string(invocation::kMostKeyFileBytes - 6, '#')),
            "larger than 64 KiB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const invocation::KeyTextChoice key = FromFile(c.path);
        EXPECT_NE(key.error.find(c.error), std::string::npos) << key.error;
        EXPECT_EQ(key.keyText, std::nullopt);
        // Two of the files do hold this word, so the check has something to catch.
        EXPECT_EQ(key.error.find("secret"), std::string::npos) << key.error;
    }
}

TEST_F(KeyFile, KeyListsAreReadTheSameWay)
{
    const std::string folder = folder_.Path().string();
    // The literal is split on purpose: a hex escape runs on over every hex digit after it, so \xBF
    // would swallow the 8 that starts the IMEI.
    const invocation::KeysFileResult bom = invocation::ReadKeysFile(folder_.Write("keys",
        "\xEF\xBB\xBF"
        "860000000000001,alpha\r\n"));
    EXPECT_EQ(bom.error, "");
    EXPECT_EQ(bom.keys.at(860000000000001), KeyOf(u"alpha"));
    // A list without a single entry is an error, not an empty result, so a tool cannot start with
    // no keys unnoticed.
    const struct
    {
        const char *name;
        std::string path;
        std::string error;
    } refused[] = {
        {"a folder", folder, folder + ": is a folder, not a file"},
        {"empty", folder_.Write("empty", ""), "empty: no \"imei,key\" line"},
        {"only comments", folder_.Write("comments", "\xEF\xBB\xBF# none yet\n\n"),
            "comments: no \"imei,key\" line"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const invocation::KeysFileResult keys = invocation::ReadKeysFile(c.path);
        // The message starts with the file's path, which differs from run to run, so only its end
        // is compared.
        EXPECT_TRUE(keys.error.ends_with(c.error)) << keys.error;
        EXPECT_TRUE(keys.keys.empty());
    }
}

TEST(KeySources, KeyFilesAreNamedInUtf8)
{
    // Hangul has no form in code page 1252 nor in 936: on Windows the file must be opened by its
    // UTF-16 name, not through the ANSI code page.
    const std::filesystem::path path
        = std::filesystem::path(::testing::TempDir()) / u8"brelvane-密钥-열쇠";
    // The stream is a temporary: it is closed at the end of the condition, so the bytes are on
    // disk before the file is read.
    if (!(std::ofstream(path, std::ios::binary) << "from file\n"))
        GTEST_SKIP() << "no such name can be made here (wine needs a UTF-8 Unix locale for it)";
    const std::u8string name = path.u8string();
    // u8string yields char8_t, while the readers take a plain std::string; the bytes are copied
    // over unchanged.
    const std::string utf8(name.begin(), name.end());
    const invocation::KeyTextChoice key
        = invocation::ChooseKeyText({std::nullopt, utf8, std::nullopt});
    EXPECT_EQ(key.error, "");
    EXPECT_EQ(key.keyText, KeyOf(u"from file"));
    // Opening the file again empties it, so the key list replaces the key under the same name and
    // the second reader meets the same path.
    std::ofstream(path, std::ios::binary) << "860000000000001,from file\n";
    const invocation::KeysFileResult keys = invocation::ReadKeysFile(utf8);
    EXPECT_EQ(keys.error, "");
    EXPECT_EQ(keys.keys.size(), 1u);
    std::filesystem::remove(path);
}

TEST(Utf8Text, DecodesWellFormedAndReplacesMalformedBytes)
{
    struct Case
    {
        std::string utf8;
        std::u16string utf16;
    };
    // Each malformed byte becomes one U+FFFD of its own: two for the overlong slash, three for the
    // encoded surrogate, two for the character cut short. The valid four-byte sequence becomes two
    // units, D83D and DD11. Changing how many are put in would change the key derived from such
    // text.
    const Case cases[] = {
        {"abc", u"abc"}, {"\xE5\xAF\x86\xE9\x92\xA5", u"密钥"},
        {"\xF0\x9F\x94\x91", u"\U0001F511"}, // outside the BMP: a surrogate pair
        {"a\x80z", u"a\uFFFDz"}, // a lone continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"}, // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xE5\xAF", u"\uFFFD\uFFFD"}, // cut short
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);
    }
}

} // namespace
