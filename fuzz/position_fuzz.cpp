// Longitude/latitude text through the position message: an accepted body carries each coordinate
// times 1,000,000 truncated toward zero, or 0x80000000 when that is outside the 32-bit range or
// not a number, and the fixed fields never change.
#include <cmath>
#include <cstring>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/runtime/runtime_numbers.h"
#include "protocol/terminal_messages.h"

namespace {

std::int64_t FixedClock()
{
    return 0x1122334455;
}

std::uint32_t Le32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

std::uint32_t Expected(double degrees)
{
    const long double scaled = std::trunc(static_cast<long double>(degrees * 1000000.0));
    if (std::isnan(scaled) || scaled < -2147483648.0L || scaled > 2147483647.0L)
        return 0x80000000u;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string text = fuzz::TextFrom(data, size);
    const protocol::TerminalMessage position = protocol::MakePosition(text, &FixedClock);
    double longitude = 0.0;
    double latitude = 0.0;
    platform::ScanTwoDoubles(text, longitude, latitude);
    if (!position.refusal.empty()) {
        FUZZ_CHECK(position.body.empty());
        FUZZ_CHECK(longitude == 0.0 || latitude == 0.0);
        return 0;
    }
    static constexpr std::uint8_t kTail[] = {0x12, 0x01, 0xC8, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0};
    FUZZ_CHECK(position.body.size() == 24);
    FUZZ_CHECK(Le32(position.body.data()) == 0x22334455u);
    FUZZ_CHECK(Le32(position.body.data() + 4) == Expected(longitude));
    FUZZ_CHECK(Le32(position.body.data() + 8) == Expected(latitude));
    FUZZ_CHECK(std::memcmp(position.body.data() + 12, kTail, sizeof kTail) == 0);
    return 0;
}
