// The key text: the upper-case hex of the key's MD5 over its ANSI bytes, 32 zero bytes for no key,
// and the keys that are refused rather than hashed wrongly.
#include "protocol/key_text.h"

#include <string>

#include <gtest/gtest.h>

#include "test_util.h"
#include "tests/support/ansi_encoding.h"
#include "tests/support/reference_md5.h"

namespace {

using testsupport::AnsiEncoding;
using testutil::Bytes;
using testutil::HexBytes;

protocol::KeyText Key(std::u16string_view key)
{
    const protocol::KeyTextResult result = protocol::DeriveKeyText(key);
    EXPECT_TRUE(result.refusal.empty());
    return result.keyText;
}

TEST(KeyText, IsTheUpperCaseHexOfTheKeysMd5)
{
    const protocol::KeyText key = Key(u"abc");
    EXPECT_EQ(std::string(key.begin(), key.end()), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(KeyText, IsThirtyTwoZeroBytesForAnEmptyKey)
{
    EXPECT_EQ(Key(u""), protocol::KeyText {});
}

// A Chinese key is hashed over its bytes in the ANSI encoding: under GBK (code page 936 on Windows)
// its two-byte form, as the servers of that code page's users hash it.
TEST(KeyText, HashesTheKeysAnsiBytes)
{
    const struct
    {
        AnsiEncoding encoding;
        const char *ansi;
    } cases[] = {
        {AnsiEncoding::Utf8, "E5 AF 86 E9 92 A5"},
        {AnsiEncoding::Gbk, "C3 DC D4 BF"},
    };
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [&](const auto &c) {
        SCOPED_TRACE(testsupport::EncodingName(c.encoding));
        const protocol::KeyText key = Key(u"密钥");
        const Bytes digest = testsupport::ReferenceMd5(HexBytes(c.ansi));
        EXPECT_EQ(
            std::string(key.begin(), key.end()), testutil::HexString(digest.data(), digest.size()));
    });
    if (ran == 0)
        GTEST_SKIP() << "this system's encodings cannot hold the key";
}

TEST(KeyText, RefusesAKeyLongerThanNinetyNineAnsiBytes)
{
    const struct
    {
        AnsiEncoding encoding;
        std::u16string key;
        bool refused;
    } cases[] = {
        {AnsiEncoding::Ascii, std::u16string(99, u'k'), false},
        {AnsiEncoding::Ascii, std::u16string(100, u'k'), true},
        {AnsiEncoding::Latin1, std::u16string(99, u'k'), false},
        {AnsiEncoding::Latin1, std::u16string(100, u'k'), true},
        {AnsiEncoding::Utf8, std::u16string(33, u'密'), false}, // 99 UTF-8 bytes
        {AnsiEncoding::Utf8, std::u16string(34, u'密'), true}, // 102 UTF-8 bytes
        {AnsiEncoding::Gbk, std::u16string(49, u'密'), false}, // 98 GBK bytes
        {AnsiEncoding::Gbk, std::u16string(50, u'密'), true}, // 100 GBK bytes
    };
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [&](const auto &c) {
        SCOPED_TRACE(std::string(testsupport::EncodingName(c.encoding)) + " "
            + std::to_string(c.key.size()));
        const protocol::KeyTextResult result = protocol::DeriveKeyText(c.key);
        EXPECT_EQ(result.refusal, c.refused ? protocol::kKeyTooLongText : std::u16string_view());
    });
    if (ran == 0)
        GTEST_SKIP() << "no rows for this system's encodings";
}

TEST(KeyText, RefusesAKeyTheCodePageCannotRepresent)
{
    const struct
    {
        AnsiEncoding encoding;
        std::u16string key;
        bool refused;
    } cases[] = {
        // As '?' both would be the same key, and so would every check made with them.
        {AnsiEncoding::Ascii, u"密钥", true}, {AnsiEncoding::Ascii, u"中文", true},
        {AnsiEncoding::Ascii, u"key密", true}, {AnsiEncoding::Ascii, u"secret", false},
        {AnsiEncoding::Utf8, u"密钥", false},
        {AnsiEncoding::Utf8, u"key\xD800", true}, // a lone surrogate names no character
        {AnsiEncoding::Gbk, u"密钥", false}, {AnsiEncoding::Gbk, u"key\u0E01", true}, // Thai
        {AnsiEncoding::Latin1, u"密钥", true}, {AnsiEncoding::Latin1, u"clé", false},
        {AnsiEncoding::Latin1, u"kā", true}, // Windows would hash its look-alike "ka"
    };
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [&](const auto &c) {
        SCOPED_TRACE(std::string(testsupport::EncodingName(c.encoding)) + " "
            + std::to_string(c.key.size()));
        const protocol::KeyTextResult result = protocol::DeriveKeyText(c.key);
        EXPECT_EQ(
            result.refusal, c.refused ? protocol::kKeyUnencodableText : std::u16string_view());
        if (c.refused) {
            EXPECT_EQ(result.keyText, protocol::KeyText {});
        }
    });
    EXPECT_EQ(protocol::kKeyUnencodableText, u"预共享密钥含有当前编码无法表示的字符");
    if (ran == 0)
        GTEST_SKIP() << "no rows for this system's encodings";
}

TEST(KeyText, HashesTheKeyOnlyUpToItsFirstZeroByte)
{
    const std::u16string zero(1, u'\0');
    const struct
    {
        std::u16string key;
        const char *keyText;
    } cases[] = {
        {u"abc" + zero + u"def", "900150983CD24FB0D6963F7D28E17F72"}, // MD5("abc")
        {zero + u"abc", "D41D8CD98F00B204E9800998ECF8427E"}, // MD5(""), not 32 zero bytes
        {u"abc" + zero + std::u16string(200, u'k'), "900150983CD24FB0D6963F7D28E17F72"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyText);
        const protocol::KeyText key = Key(c.key);
        EXPECT_EQ(std::string(key.begin(), key.end()), c.keyText);
    }
}

} // namespace
