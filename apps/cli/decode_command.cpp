// Decoding pasted or piped hex: strict about the text (unlike the window's typed frames, a stray
// character here is a mistake to report, not a zero digit), then the frame reader and decoder.
#include "apps/cli/decode_command.h"

#include <cstdio>
#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>

#include "apps/cli/event_format.h"
#include "apps/cli/run_plan.h"
#include "apps/invocation/utf8_text.h"
#include "protocol/frame_reader.h"
#include "protocol/hex_text.h"

namespace cli {

namespace {

// White space is ignored; anything else must be pairs of hex digits. The error names the place.
std::vector<std::uint8_t> ReadHex(const std::string &text, std::string &error)
{
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        const int digit = protocol::HexDigitValue(c);
        if (digit < 0) {
            error = "not a hex digit at character " + std::to_string(i + 1);
            return {};
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        error = "an odd number of hex digits";
    return bytes;
}

// "%08X", as the inspector shows the value a wrong check should have had.
std::string CheckText(const protocol::FrameCheckValue &check)
{
    char text[16];
    (void)std::snprintf(text, sizeof text, "%08X", protocol::CheckValueForDisplay(check));
    return text;
}

} // namespace

int RunDecode(const CliOptions &options, std::istream &in, std::ostream &out, std::ostream &err)
{
    const auto key = ChooseKey(options);
    if (!key.error.empty()) {
        err << "brelvane-cli: " << key.error << "\n";
        return kExitBadInput;
    }
    std::string text;
    if (options.hex.empty())
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (const auto &operand : options.hex)
        text += operand + " ";
    std::string error;
    const auto bytes = ReadHex(text, error);
    if (!error.empty()) {
        err << "brelvane-cli: decode: " << error << "\n";
        return kExitBadInput;
    }

    protocol::FrameReader reader;
    std::vector<protocol::StreamItem> items;
    reader.Feed(bytes.data(), bytes.size(), items);
    reader.Finish(items);
    const auto now = std::chrono::system_clock::now();
    for (const auto &item : items) {
        const std::span<const std::uint8_t> itemBytes(item.bytes);
        const auto frame = item.kind == protocol::StreamItem::Kind::Frame
            ? protocol::DecodeFrame(
                item.bytes.data(), item.bytes.size(), key.keyText ? &*key.keyText : nullptr)
            : std::nullopt;
        if (options.json) {
            nlohmann::ordered_json line {{"time", IsoTimeText(now)}};
            if (frame) {
                line["event"] = "frame";
                line.update(FrameJson(*frame, itemBytes));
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
