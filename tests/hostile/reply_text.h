// Reading the reply box back into the blocks of bytes it shows, so a test can hold it against what
// a server sent. The reading is strict: a box that is not exactly a run of blocks, each as the
// worker writes one, is refused, so a garbled or torn block cannot pass as lost bytes found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostile {

// A block as the worker writes it: items "XX " in upper case, sixteen to a line, every line closed
// by "\r\n", and one more "\r\n" when the last line is full. Up to 1,000 bytes.
struct ReplyBlocks
{
    std::vector<std::vector<std::uint8_t>> blocks;
    std::string error; // where and why the text is not a run of blocks; empty when it is
};

ReplyBlocks ReadReplyBox(std::u16string_view text);

// Every byte of every block, in order.
std::vector<std::uint8_t> Joined(const ReplyBlocks &reply);

} // namespace hostile
