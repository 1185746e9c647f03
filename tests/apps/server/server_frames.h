// Frames a terminal sends, built by the protocol layer, for the server tests.
#pragma once

#include <cstdint>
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

// The size of every reply: header, the four check bytes as body, and the check.
inline constexpr std::size_t kReplySize
    = protocol::kFrameHeaderSize + 4 + protocol::kFrameCheckSize;

} // namespace servertest
