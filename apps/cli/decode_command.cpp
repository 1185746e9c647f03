// Decoding pasted or piped hex: strict about the text (unlike the window's typed frames, a stray
// character here is a mistake to report, not a zero digit), then the frame reader and decoder.
#include "apps/cli/decode_command.h"

#include <cstdio>
#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>

#include "apps/cli/event_format.h"
#include "apps/cli/hex_operand.h"
#include "apps/cli/run_plan.h"
#include "platform/runtime/utf8_text.h"
#include "protocol/frame_reader.h"

namespace cli {

namespace {

// "%08X", as the inspector shows the value a wrong check should have had.
std::string CheckText(const protocol::FrameCheckValue &check)
{
    // Eight digits and the end mark fit easily. Short values are padded, so 0x1A2B becomes
    // 00001A2B.
    char text[16];
    (void)std::snprintf(text, sizeof text, "%08X", protocol::CheckValueForDisplay(check));
    return text;
}

} // namespace

// Turns the input into one output line per stream item. Only a bad key source or bad hex text
// gives a failing status; a wrong check or an unrecognised item is shown and the result is still
// kExitOk.
int RunDecode(const CliOptions &options, std::istream &in, std::ostream &out, std::ostream &err)
{
    // Having no key at all is no error here: keyText is then empty and the frames are decoded
    // unverified.
    const auto key = ChooseKey(options);
    if (!key.error.empty()) {
        err << "brelvane-cli: " << key.error << "\n";
        return kExitBadInput;
    }
    std::string text;
    // Stdin is read to its end only when there are no operands; otherwise the command would wait
    // on a terminal for input it does not need.
    if (options.hex.empty())
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The added space does not separate bytes, because white space is skipped when digits are
    // paired: the operands F9 9 and F together give F9 9F.
    for (const auto &operand : options.hex)
        text += operand + " ";
    std::string error;
    const auto bytes = ReadHexOperand(text, error);
    if (!error.empty()) {
        err << "brelvane-cli: decode: " << error << "\n";
        return kExitBadInput;
    }

    protocol::FrameReader reader;
    std::vector<protocol::StreamItem> items;
    reader.Feed(bytes.data(), bytes.size(), items);
    // Has to follow the last Feed: it tells the reader that no more bytes will come, so an
    // unfinished tail can still be handed out.
    reader.Finish(items);
    // Taken once, so all JSON lines of one call carry the same time.
    const auto now = std::chrono::system_clock::now();
    for (const auto &item : items) {
        const std::span<const std::uint8_t> itemBytes(item.bytes);
        // An item the reader took for a frame may still fail to decode; it then ends up with the
        // unrecognised ones.
        const auto frame = item.kind == protocol::StreamItem::Kind::Frame
            ? protocol::DecodeFrame(
                item.bytes.data(), item.bytes.size(), key.keyText ? &*key.keyText : nullptr)
            : std::nullopt;
        if (options.json) {
            nlohmann::ordered_json line {{"time", IsoTimeText(now)}};
            if (frame) {
                line["event"] = "frame";
                line.update(FrameJson(*frame, itemBytes));
                // Present only for a check that was verified and found wrong, so its absence alone
                // does not say that the check was right.
                if (frame->checkVerified && !frame->checkOk)
                    line["expected_check"] = CheckText(frame->expectedCheck);
            } else {
                line["event"] = "unrecognised";
                line["length"] = itemBytes.size();
                line["hex"] = HexCompact(itemBytes);
            }
            out << line.dump() << '\n';
            continue;
        }
        if (!frame) {
            out << "?  unrecognised  " << itemBytes.size() << " B  "
                << HexPreview(itemBytes, itemBytes.size()) << '\n';
            continue;
        }
        out << protocol::MessageTypeName(frame->header.msgType) << "  " << itemBytes.size()
            << " B  "
            << (!frame->checkVerified   ? "未校验"
                       : frame->checkOk ? "校验正确"
                                        : "校验错误，应为 " + CheckText(frame->expectedCheck));
        if (const auto fields = FieldsText(*frame); !fields.empty())
            out << "  " << fields;
        out << "  " << HexPreview(itemBytes, itemBytes.size()) << '\n';
    }
    return kExitOk;
}

} // namespace cli
