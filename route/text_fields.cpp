// Shared text helpers of the route readers.
#include "route/text_fields.h"

#include <charconv>
#include <cmath>

namespace route {

namespace {

// Trim and SplitFields copy nothing: what they return are views into the caller's text and live no
// longer than it does. ReadNumber trims its own input, so fields can go to it as SplitFields cut
// them. Quoted builds a new string, asking Utf8SequenceLength at each position whether to copy a
// character or escape a byte.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of the well-formed UTF-8 character text starts with, or 0 for a byte that starts
// none (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text)
{
    // The text must not be empty; Quoted calls this only while bytes remain.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be overlong, and ED followed by more than 9F a
        // surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitFields(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = text.find(separator);
        fields.push_back(text.substr(0, end));
        // The last field has no separator after it, so "a," gives "a" and then an empty field.
        if (end == std::string_view::npos)
            return fields;
        text.remove_prefix(end + 1);
    }
}

std::optional<double> ReadNumber(std::string_view text)
{
    text = Trim(text);
    // from_chars takes '-' but not '+'; a second sign after the '+' must still be refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use: "1,5" reads as 1 and stops at the
    // comma, so anything left over is refused. It also accepts "inf" and "nan", hence the finite
    // test.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text)
{
    constexpr std::size_t kMostBytes = 40;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    std::size_t i = 0;
    // The limit is tested only between characters, so a four-byte one starting at byte 39 is still
    // copied whole.
    while (i < text.size() && i < kMostBytes) {
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        const auto byte = static_cast<unsigned char>(text[i]);
        if (length == 1 && byte >= 0x20 && byte != 0x7F) {
            quoted += text[i];
        } else if (length > 1) {
            quoted += text.substr(i, length);
        } else {
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        }
        i += length == 0 ? 1 : length;
    }
    quoted += i < text.size() ? "...\"" : "\"";
    return quoted;
}

} // namespace route
