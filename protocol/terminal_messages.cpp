#include "protocol/terminal_messages.h"

#include <charconv>

#include "platform/runtime/runtime_numbers.h"
#include "protocol/frame.h"
#include "protocol/little_endian.h"

namespace protocol {

namespace {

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
    StoreLittleEndian(&message.body[0], static_cast<std::uint64_t>(imei));
    return message;
}

TerminalMessage MakeHeartbeat()
{
    TerminalMessage message {MSG_HEARTBEAT, 0, std::vector<std::uint8_t>(8), {}};
    StoreLittleEndian<std::uint16_t>(&message.body[0], 0x0440);
    return message;
}

std::u16string_view LonLatText(double longitude, double latitude, std::array<char16_t, 64> &out)
{
    std::array<char, 64> text {};
    char *end = std::to_chars(text.data(), text.data() + 30, longitude).ptr;
    *end++ = ',';
    end = std::to_chars(end, text.data() + text.size(), latitude).ptr;
    std::size_t size = 0;
    for (const char *c = text.data(); c != end; ++c)
        out[size++] = static_cast<char16_t>(*c);
    return {out.data(), size};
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
    // The low 32 bits of the time.
    StoreLittleEndian(&message.body[0], static_cast<std::uint32_t>(clock()));
    StoreLittleEndian(&message.body[4], ScaleCoordinate(longitude));
    StoreLittleEndian(&message.body[8], ScaleCoordinate(latitude));
    StoreLittleEndian<std::uint32_t>(&message.body[12], 0x00C80112);
    StoreLittleEndian<std::uint16_t>(&message.body[16], 100);
    return message;
}

std::vector<std::uint8_t> BuildFrame(const TerminalMessage &message, const KeyText &keyText)
{
    return BuildFrame(
        message.msgType, message.param, message.body.data(), message.body.size(), keyText);
}

} // namespace protocol
