// Small text helpers the route readers share: trimming, splitting into fields, reading
// numbers the same way whatever the process's locale, and quoting a piece of a file in a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace route {

// Without spaces, tabs, CRs and LFs on either side.
std::string_view Trim(std::string_view text);

// Splits at every separator; "a,,b" gives three fields, "" gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view text, char separator);

// A finite decimal number with optional white space around it and an optional sign ('+' too);
// nullopt for anything else ("", "1,5", "nan", "inf", "0x10", "1 2"). Never uses the locale.
std::optional<double> ReadNumber(std::string_view text);

// The text in double quotes for a message: cut after about 40 bytes so a binary file gives a short
// line, control characters and bytes that are not UTF-8 written as \xNN, so the message stays
// valid UTF-8 for JSON output.
std::string Quoted(std::string_view text);

} // namespace route
