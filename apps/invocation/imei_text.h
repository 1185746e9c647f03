// An IMEI typed on a tool's command line. The window reads its IMEI box as the C runtime does
// (a sign, digits up to the first other character, a value past 64 bits clamped), so "-5" and
// "99999999999999999999999" pass there; a script's IMEI is held to what can be one: digits only,
// a whole number from 1 to the largest a login's 64 bits carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace invocation {

std::optional<std::int64_t> ReadImei(std::string_view text);

// "--imei: 请输入IMEI号 (a whole number from 1 to 9223372036854775807)": the window's own text,
// then the rule it does not say.
std::string ImeiRefusal(std::string_view option);

} // namespace invocation
