#include "protocol/terminal_messages.h"

#include "platform/runtime/runtime_numbers.h"
#include "protocol/frame.h"

namespace protocol {

namespace {

void PutLe(std::vector<std::uint8_t> &body, std::size_t offset, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        body[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

TerminalMessage Refuse(std::u16string_view text)
{
    TerminalMessage message;
    message.refusal = text;
    return message;
}

} // namespace

TerminalMessage MakeLogin(std::u16string_view imeiText)
{
    const std::int64_t imei = platform::Wtoi64(imeiText);
    if (imei == 0)
        return Refuse(kEnterImeiText);
    TerminalMessage message {MSG_LOGIN, kLoginParam, std::vector<std::uint8_t>(24), {}};
    PutLe(message.body, 0, static_cast<std::uint64_t>(imei), 8);
    return message;
}

TerminalMessage MakeHeartbeat()
{
    TerminalMessage message {MSG_HEARTBEAT, 0, std::vector<std::uint8_t>(8), {}};
    PutLe(message.body, 0, 0x0440, 2);
    return message;
}

std::uint32_t ScaleCoordinate(double degrees)
{
    const double scaled = degrees * 1000000.0;
    // Written so that NaN fails the test too; inside the range, the cast truncates toward zero.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0))
        return kOutOfRangeCoordinate;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
}

TerminalMessage MakePosition(std::u16string_view lonLatText, platform::Clock clock)
{
    double longitude = 0.0;
    double latitude = 0.0;
    platform::ScanTwoDoubles(lonLatText, longitude, latitude);
    // Equality with zero on purpose: a value that is not a number is let through.
    if (longitude == 0.0 || latitude == 0.0)
        return Refuse(kEnterLonLatText);

    TerminalMessage message {MSG_POSITION, 0, std::vector<std::uint8_t>(24), {}};
    PutLe(message.body, 0, static_cast<std::uint64_t>(clock()), 4); // low 32 bits of the time
    PutLe(message.body, 4, ScaleCoordinate(longitude), 4);
    PutLe(message.body, 8, ScaleCoordinate(latitude), 4);
    PutLe(message.body, 12, 0x00C80112, 4);
    PutLe(message.body, 16, 100, 2);
    return message;
}

} // namespace protocol
