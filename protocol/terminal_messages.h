// The three messages the terminal sends by button: login, heartbeat and position. Each turns the
// text of its box into a message type, parameter and body, or into the text of a refusal.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime/system_clock.h"
#include "protocol/key_text.h"

namespace protocol {

inline constexpr std::u16string_view kEnterImeiText = u"请输入IMEI号";
inline constexpr std::u16string_view kEnterLonLatText = u"请输入经纬度，以逗号分隔";

inline constexpr std::uint32_t kLoginParam = 0x01020304;
inline constexpr std::uint32_t kOutOfRangeCoordinate = 0x80000000;

struct TerminalMessage
{
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    std::vector<std::uint8_t> body;
    std::u16string_view refusal; // when not empty, nothing above is set and nothing is sent
};

// IMEI text read as _wtoi64 reads it; 0 (empty text, "abc", "0") is refused.
TerminalMessage MakeLogin(std::u16string_view imeiText);

TerminalMessage MakeHeartbeat();

// "longitude,latitude" read as swscanf("%lf,%lf") reads it; a zero value (or one not read) is
// refused. The clock is read only once the text has been accepted.
TerminalMessage MakePosition(
    std::u16string_view lonLatText, platform::Clock clock = &platform::Time64);

// A point as position text: the shortest text that reads back as the same two doubles, so a point
// from a route reaches the frame through the same reading as the text typed into the window.
// Returns a view of out.
std::u16string_view LonLatText(double longitude, double latitude, std::array<char16_t, 64> &out);

// The message's frame: its type, parameter and body with the check for keyText. The message must
// not be a refusal.
std::vector<std::uint8_t> BuildFrame(const TerminalMessage &message, const KeyText &keyText);

// A coordinate times 1,000,000 truncated toward zero; NaN and anything outside the signed 32-bit
// range give 0x80000000.
std::uint32_t ScaleCoordinate(double degrees);

} // namespace protocol
