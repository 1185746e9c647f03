// The dissector's fields in one comparable form, from tshark's "-T fields" text and from what
// protocol/ decodes: numbers in decimal, bytes in lower-case hex, coordinates in millionths.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"

namespace dissectortest {

using FieldValues = std::map<std::string, std::vector<std::string>>;

// Brings dissector output and the project's own decoding to the same text, so the two can be
// compared as plain strings. Fields names what tshark is asked for and the kind of each value;
// Normalised uses that kind to rewrite tshark's text, while AppendExpected produces the matching
// values from a decoded stream item. Both sides end up in FieldValues, where each field's values
// stay in order of arrival, so items must be appended in stream order.
enum class FieldKind
{
    Number,
    Bytes,
    Bool,
    Degrees,
    Text
};

inline const std::vector<std::pair<std::string, FieldKind>> &Fields()
{
    // The order matters: TsharkFields requests the fields in this sequence and matches each output
    // column to its entry by index.
    static const std::vector<std::pair<std::string, FieldKind>> fields {
        {"brelvane.type", FieldKind::Number}, {"brelvane.length", FieldKind::Number},
        {"brelvane.reserved", FieldKind::Number}, {"brelvane.param", FieldKind::Number},
        {"brelvane.body", FieldKind::Bytes}, {"brelvane.check", FieldKind::Number},
        {"brelvane.check_ok", FieldKind::Bool}, {"brelvane.imei", FieldKind::Number},
        {"brelvane.status", FieldKind::Number}, {"brelvane.time", FieldKind::Number},
        {"brelvane.lon", FieldKind::Degrees}, {"brelvane.lat", FieldKind::Degrees},
        {"brelvane.unrecognised", FieldKind::Bytes}, {"_ws.expert.message", FieldKind::Text}};
    return fields;
}

inline std::string HexLower(const std::uint8_t *p, std::size_t n)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline std::string Normalised(FieldKind kind, const std::string &text)
{
    switch (kind) {
    case FieldKind::Number:
        // Base 0 accepts hex as well as decimal, so "0x2A" becomes "42". Unsigned parsing leaves
        // room for values above the signed 64-bit range.
        return text.starts_with('-') ? std::to_string(std::stoll(text))
                                     : std::to_string(std::stoull(text, nullptr, 0));
    case FieldKind::Bytes: {
        // Separators and case are dropped: "0A:FF" becomes "0aff", the form HexLower writes.
        std::string hex;
        for (char c : text) {
            if (c != ':')
                hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return hex;
    }
    case FieldKind::Bool:
        return text == "1" || text == "True" || text == "true" ? "1" : "0";
    case FieldKind::Degrees:
        // Rounding rather than truncating matters, because the product may land just below the
        // whole number. "37.617635" becomes "37617635".
        return std::to_string(std::llround(std::stod(text) * 1e6));
    case FieldKind::Text:
        break;
    }
    return text;
}

// What the dissector should show for one item the reader yields, field by field.
inline void AppendExpected(
    const protocol::StreamItem &item, const protocol::KeyText *key, FieldValues &out)
{
    if (item.kind == protocol::StreamItem::Kind::Unrecognised) {
        out["brelvane.unrecognised"].push_back(HexLower(item.bytes.data(), item.bytes.size()));
        out["_ws.expert.message"].push_back("Bytes that are not a frame");
        return;
    }
    // A frame that cannot be decoded adds no expected values at all.
    const auto d = protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), key);
    if (!d)
        return;
    out["brelvane.type"].push_back(std::to_string(d->header.msgType));
    out["brelvane.length"].push_back(std::to_string(d->header.bodyLength));
    out["brelvane.reserved"].push_back(std::to_string(d->header.reserved));
    out["brelvane.param"].push_back(std::to_string(d->header.param));
    // An empty body adds no entry, just as an empty tshark cell yields no value.
    if (!d->body.empty())
        out["brelvane.body"].push_back(HexLower(d->body.data(), d->body.size()));
    if (d->login)
        out["brelvane.imei"].push_back(std::to_string(d->login->imei));
    if (d->heartbeat)
        out["brelvane.status"].push_back(std::to_string(d->heartbeat->status));
    if (d->position) {
        out["brelvane.time"].push_back(std::to_string(d->position->time));
        out["brelvane.lon"].push_back(std::to_string(d->position->longitudeE6));
        out["brelvane.lat"].push_back(std::to_string(d->position->latitudeE6));
    }
    out["brelvane.check"].push_back(std::to_string(protocol::CheckValueForDisplay(d->check)));
    // When the check was not verified, neither a verdict nor a message is expected.
    if (d->checkVerified) {
        out["brelvane.check_ok"].push_back(d->checkOk ? "1" : "0");
        if (!d->checkOk) {
            // The longest text is 22 characters plus 8 hex digits and the terminator, 31 bytes in
            // all.
            char text[40];
            std::snprintf(text, sizeof text, "Wrong check, expected %08X",
                static_cast<unsigned>(protocol::CheckValueForDisplay(d->expectedCheck)));
            // TsharkFields keeps expert messages that start with "Wrong check", so this wording
            // and that filter must change together.
            out["_ws.expert.message"].push_back(text);
        }
    }
}

} // namespace dissectortest
