// Reading the reply box back into blocks.
#include "tests/hostile/reply_text.h"

namespace hostile {

namespace {

constexpr std::size_t kItemsPerLine = 16;
constexpr std::size_t kMostBytesPerBlock = 1000; // one receive

int UpperHexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

ReplyBlocks ReadReplyBox(std::u16string_view text)
{
    ReplyBlocks reply;
    std::vector<std::uint8_t> block;
    bool lastLineFull = false; // the block goes on, or ends with the empty line that follows
    std::size_t lineNumber = 0;
    const auto refuse = [&](const char *why) {
        reply.error = "line " + std::to_string(lineNumber) + ": " + why;
        return reply;
    };
    for (std::size_t pos = 0; pos < text.size();) {
        ++lineNumber;
        const std::size_t end = text.find(u"\r\n", pos);
        if (end == std::u16string_view::npos)
            return refuse("no line break at the end");
        const std::u16string_view items = text.substr(pos, end - pos);
        pos = end + 2;
        if (items.empty()) {
            if (!lastLineFull)
                return refuse("an empty line that does not follow a full one");
            reply.blocks.push_back(std::move(block));
            block.clear();
            lastLineFull = false;
            continue;
        }
        if (items.size() % 3 != 0 || items.size() > 3 * kItemsPerLine)
            return refuse("not one to sixteen items of three characters");
        for (std::size_t i = 0; i < items.size(); i += 3) {
            const int high = UpperHexValue(items[i]);
            const int low = UpperHexValue(items[i + 1]);
            if (high < 0 || low < 0 || items[i + 2] != u' ')
                return refuse("an item that is not two upper-case hex digits and a space");
            block.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        if (block.size() > kMostBytesPerBlock)
            return refuse("a block of more than 1,000 bytes");
        lastLineFull = items.size() == 3 * kItemsPerLine;
        if (!lastLineFull) {
            reply.blocks.push_back(std::move(block));
            block.clear();
        }
    }
    if (lastLineFull)
        return refuse("a full last line without the block's closing line break");
    return reply;
}

std::vector<std::uint8_t> Joined(const ReplyBlocks &reply)
{
    std::vector<std::uint8_t> bytes;
    for (const auto &block : reply.blocks)
        bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

} // namespace hostile
