// Any bytes read as a route give either points on the earth or one error naming the file, and the
// error stays valid UTF-8 whatever the file held, so the JSON output can carry it.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "route/playback.h"
#include "route/route.h"

namespace {

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1
            : lead < 0xC2                      ? 0
            : lead < 0xE0                      ? 2
            : lead < 0xF0                      ? 3
            : lead < 0xF5                      ? 4
                                               : 0;
        if (length == 0 || text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char *>(data), size);
    const route::RouteResult result = route::ReadRouteText(content, "fuzz.route");
    if (!result.error.empty()) {
        FUZZ_CHECK(result.route.points.empty() && result.route.warnings.empty());
        FUZZ_CHECK(result.error.starts_with("fuzz.route"));
        FUZZ_CHECK(IsValidUtf8(result.error));
        return 0;
    }
    FUZZ_CHECK(!result.route.points.empty());
    for (const route::Point &point : result.route.points) {
        FUZZ_CHECK(point.longitude >= -180 && point.longitude <= 180);
        FUZZ_CHECK(point.latitude >= -90 && point.latitude <= 90);
        FUZZ_CHECK(!point.time || std::isfinite(*point.time));
    }
    // One lap of a looping, time-following playback gives every point once, with no negative wait.
    route::Playback playback(result.route, {true, 3.0, true, size});
    for (std::size_t i = 0; i < result.route.points.size(); ++i) {
        const auto step = playback.Next();
        FUZZ_CHECK(step && step->secondsUntilNext >= 0 && std::isfinite(step->secondsUntilNext));
    }
    return 0;
}
