// Frames a terminal sends, built by the protocol layer, for the server tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"

namespace servertest {

inline protocol::KeyText KeyOf(std::u16string_view key)
{
    return protocol::DeriveKeyText(key).keyText;
}

inline std::vector<std::uint8_t> Frame(
    const protocol::TerminalMessage &message, const protocol::KeyText &key)
{
    return protocol::BuildFrame(
        message.msgType, message.param, message.body.data(), message.body.size(), key);
}

inline std::vector<std::uint8_t> Login(std::int64_t imei, const protocol::KeyText &key)
{
    const std::string digits = std::to_string(imei);
    return Frame(protocol::MakeLogin(std::u16string(digits.begin(), digits.end())), key);
}

inline std::vector<std::uint8_t> Heartbeat(const protocol::KeyText &key)
{
    return Frame(protocol::MakeHeartbeat(), key);
}

// A heartbeat whose param tells it apart, so its reply (which carries its check) does too.
inline std::vector<std::uint8_t> NumberedHeartbeat(
    std::uint32_t param, const protocol::KeyText &key)
{
    const protocol::TerminalMessage heartbeat = protocol::MakeHeartbeat();
    return protocol::BuildFrame(
        heartbeat.msgType, param, heartbeat.body.data(), heartbeat.body.size(), key);
}

// Only the 16 bytes of a header that claims bodyLength bytes to follow.
inline std::vector<std::uint8_t> HeaderClaiming(std::uint32_t bodyLength)
{
    std::vector<std::uint8_t> header = {0xF9, 0x9F, 0x03, 0x00};
    for (int i = 0; i < 4; ++i)
        header.push_back(static_cast<std::uint8_t>(bodyLength >> (8 * i)));
    header.resize(protocol::kFrameHeaderSize, 0);
    return header;
}

inline std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The size of every reply: header, the four check bytes as body, and the check.
inline constexpr std::size_t kReplySize
    = protocol::kFrameHeaderSize + 4 + protocol::kFrameCheckSize;

} // namespace servertest
