// Reading the reply box back must be as strict as the worker's writing: the hostile-server tests
// take "no byte lost" from it, so a lenient reading would let a torn or garbled block pass.
#include <gtest/gtest.h>

#include "tests/hostile/reply_text.h"

using hostile::ReadReplyBox;

namespace {

std::u16string Line(int items, const char16_t *item = u"AB ")
{
    std::u16string line;
    for (int i = 0; i < items; ++i)
        line += item;
    return line + u"\r\n";
}

std::u16string Lines(int count)
{
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += Line(16);
    return text;
}

struct ReadRow
{
    const char *what;
    std::u16string text;
    std::vector<std::size_t> blockSizes; // empty with refused
    bool refused;
};

TEST(ReplyBoxReading, ReadsBlocksAsTheWorkerWritesThemAndRefusesAnythingElse)
{
    const ReadRow rows[] = {
        {"empty box", u"", {}, false},
        {"20 bytes", u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 11 12 13 \r\n", {20},
            false},
        {"16 bytes end with two line breaks", Line(16) + u"\r\n", {16}, false},
        {"two blocks of three", u"AA BB CC \r\nDD EE FF \r\n", {3, 3}, false},
        {"full block then a short one", Lines(2) + u"\r\n" + Line(1), {32, 1}, false},
        {"1,000 bytes", Lines(62) + Line(8), {1000}, false},
        {"1,001 bytes", Lines(62) + Line(9), {}, true},
        {"full last line without its closing break", Line(16), {}, true},
        {"empty line after a short one", Line(3) + u"\r\n", {}, true},
        {"seventeen items", Line(17), {}, true},
        {"lower case", u"ab \r\n", {}, true},
        {"no space after an item", u"AB\r\n", {}, true},
        {"no line break at the end", u"AB ", {}, true},
        {"bare line feed", u"AB \n", {}, true},
    };
    for (const ReadRow &row : rows) {
        SCOPED_TRACE(row.what);
        const hostile::ReplyBlocks reply = ReadReplyBox(row.text);
        EXPECT_EQ(!reply.error.empty(), row.refused) << reply.error;
        if (row.refused)
            continue;
        std::vector<std::size_t> sizes;
        for (const auto &block : reply.blocks)
            sizes.push_back(block.size());
        EXPECT_EQ(sizes, row.blockSizes);
    }
    EXPECT_EQ(hostile::Joined(ReadReplyBox(u"AA BB CC \r\nDD EE FF \r\n")),
        (std::vector<std::uint8_t> {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
}

} // namespace
