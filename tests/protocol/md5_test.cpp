/*
 * Compares Md5Digest with published digests and with the separate ReferenceMd5, and Md5Transform
 * with a known single block. Digest and HexDigest adapt the pointer-and-length call to vectors and
 * strings. Fixed texts show that the algorithm is right, the chosen lengths exercise the padding,
 * and the random inputs cover many lengths in between.
 */
#include "protocol/md5.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"
#include "tests/support/reference_md5.h"

namespace {

using testutil::Bytes;

// The output must have room for 16 bytes. For empty data the pointer may be null, with a length of
// 0.
Bytes Digest(const Bytes &data)
{
    Bytes out(16);
    protocol::Md5Digest(out.data(), data.data(), static_cast<std::uint32_t>(data.size()));
    return out;
}

std::string HexDigest(const std::string &text)
{
    const Bytes digest = Digest(Bytes(text.begin(), text.end()));
    std::string hex = testutil::HexString(digest.data(), digest.size());
    // HexString writes upper case while the expected digests are lower case. The cast to unsigned
    // char is needed because tolower is undefined for negative values other than EOF.
    for (char &c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

TEST(Md5Digest, MatchesTheRfc1321TestSuite)
{
    const struct
    {
        std::string input;
        std::string digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(HexDigest(c.input), c.digest);
    }
}

// The lengths either side of the padding branches and whole-block boundaries.
TEST(Md5Digest, MatchesTheReferenceAtPaddingBoundaries)
{
    // Padding needs one byte 0x80 and eight length bytes: 55 + 1 + 8 = 64 still fits one block,
    // while 56 needs a second. 119 and 120 are the same edge one block later.
    for (std::size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 548}) {
        SCOPED_TRACE(length);
        Bytes data(length);
        // Neighbouring 64-byte blocks differ, since 64 * 7 = 448 is 192 modulo 256, so a block
        // skipped or read twice would change the digest.
        for (std::size_t i = 0; i < length; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        EXPECT_EQ(Digest(data), testsupport::ReferenceMd5(data));
    }
}

TEST(Md5Digest, MatchesTheReferenceOnRandomInputs)
{
    // A fixed seed makes a failure repeatable with the same standard library; the distribution's
    // mapping may differ between libraries.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    // The step varies from 1 to 13, giving lengths 0, 1, 3, 7, 15, 18 and so on, so the lengths do
    // not settle on one position within a block.
    for (std::size_t length = 0; length <= 2000; length += 1 + length % 13) {
        SCOPED_TRACE(length);
        Bytes data(length);
        for (auto &b : data)
            b = static_cast<std::uint8_t>(byte(random));
        ASSERT_EQ(Digest(data), testsupport::ReferenceMd5(data));
    }
}

TEST(Md5Transform, OneBlockFromTheInitialStateIsTheDigestOfItsPaddedMessage)
{
    // The padded empty message is one block: 0x80 and zeros; its state after one transform is
    // the digest of "".
    std::uint8_t block[64] = {0x80};
    // The starting state that the MD5 standard defines; the transform updates it in place.
    std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    protocol::Md5Transform(state, block);
    // d41d8cd98f00b204e9800998ecf8427e, each word stored little-endian.
    EXPECT_EQ(state[0], 0xd98c1dd4u);
    // The digest bytes 8f 00 b2 04, lowest first, make this word.
    EXPECT_EQ(state[1], 0x04b2008fu);
    EXPECT_EQ(state[2], 0x980980e9u);
    EXPECT_EQ(state[3], 0x7e42f8ecu);
}

} // namespace
