// Times in the two forms, hex in the two forms, frame fields.
#include "apps/cli/event_format.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/runtime/utf8_text.h"
#include "protocol/hex_text.h"

namespace cli {

namespace {

// Works by calendar arithmetic alone, with no time zone and no shared tm. 1700000000 gives
// 2023-11-14T22:13:20; the callers add the Z, with or without milliseconds.
std::string UtcText(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds time {std::chrono::seconds(seconds)};
    // Floor goes to the earlier day even before 1970, which keeps the clock part from being
    // negative: -1 second is 1969-12-31T23:59:59.
    const auto day = floor<days>(time);
    const year_month_day date {day};
    const hh_mm_ss clock {time - day};
    char text[40];
    (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
        unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
        int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

int MillisecondPart(WallTime time)
{
    const auto sinceEpoch
        = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    // The remainder of a negative count is negative in C++, so 1000 is added and the remainder
    // taken again: -1 becomes 999, while 123 stays 123.
    return static_cast<int>((sinceEpoch.count() % 1000 + 1000) % 1000);
}

} // namespace

std::string ClockText(WallTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // Into a tm of our own: localtime's shared one is not safe beside other threads.
    std::tm local {};
#ifdef _WIN32
    // The two systems' functions take their arguments in opposite order and report success
    // differently, 0 here and a non-null pointer below. On failure the clock shows 00:00:00 with
    // the real milliseconds.
    const bool known = localtime_s(&local, &seconds) == 0;
#else
    const bool known = localtime_r(&seconds, &local) != nullptr;
#endif
    char text[32];
    (void)std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", known ? local.tm_hour : 0,
        known ? local.tm_min : 0, known ? local.tm_sec : 0, MillisecondPart(time));
    return text;
}

std::string IsoTimeText(WallTime time)
{
    // Floor, not a cast, so that a time before 1970 gets the second its millisecond part counts up
    // from: -1 ms is second -1 plus .999.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    char millis[8];
    (void)std::snprintf(millis, sizeof millis, ".%03dZ", MillisecondPart(time));
    return UtcText(seconds) + millis;
}

std::string HexCompact(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // The high half goes first, so 0x9F is written as 9 and then F.
        text += protocol::UpperHexDigit(byte >> 4);
        text += protocol::UpperHexDigit(byte);
    }
    return text;
}

std::string HexPreview(std::span<const std::uint8_t> bytes, std::size_t maxBytes)
{
    // The dump comes as UTF-16, but hex digits, spaces and line breaks are all ASCII, so the
    // narrowing cast below loses nothing.
    std::u16string items;
    protocol::AppendHexDump(items, bytes.data(), std::min(bytes.size(), maxBytes));
    // One line: the dump's line breaks and its last item's space go.
    std::string text;
    for (const char16_t c : items)
        if (c != u'\r' && c != u'\n')
            text += static_cast<char>(c);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // The mark appears only when bytes were left out: six bytes with a limit of 4 get it, while
    // decode passes the full size and never does.
    if (bytes.size() > maxBytes)
        text += " …";
    return text;
}

double Milliseconds(session::Duration duration)
{
    // Keeps the fraction: 1500 microseconds give 1.5.
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string FieldsText(const protocol::DecodedFrame &frame)
{
    // The first message part that is present decides the text, and a frame with none of the three
    // gives an empty one, which RunDecode leaves out.
    char text[96];
    if (frame.login) {
        (void)std::snprintf(
            text, sizeof text, "IMEI %lld", static_cast<long long>(frame.login->imei));
        return text;
    }
    if (frame.heartbeat) {
        (void)std::snprintf(text, sizeof text, "状态 0x%04X", frame.heartbeat->status);
        return text;
    }
    if (frame.position) {
        (void)std::snprintf(text, sizeof text, "经纬度 %.6f,%.6f 时间 ", frame.position->longitude,
            frame.position->latitude);
        return text + UtcText(frame.position->time) + "Z";
    }
    return {};
}

nlohmann::ordered_json FrameJson(
    const protocol::DecodedFrame &frame, std::span<const std::uint8_t> bytes)
{
    nlohmann::ordered_json out {
        {"type", protocol::MessageTypeName(frame.header.msgType)},
        {"msg_type", frame.header.msgType},
        {"length", bytes.size()},
        {"param", frame.header.param},
        {"hex", HexCompact(bytes)},
    };
    // A missing check_ok means the check was not verified; false means it was verified and wrong.
    if (frame.checkVerified)
        out["check_ok"] = frame.checkOk;
    if (frame.login)
        out["imei"] = frame.login->imei;
    if (frame.heartbeat)
        out["status"] = frame.heartbeat->status;
    if (frame.position) {
        out["longitude"] = frame.position->longitude;
        out["latitude"] = frame.position->latitude;
        out["position_time"] = UtcText(frame.position->time) + "Z";
    }
    return out;
}

} // namespace cli
