// A fuzzing finding handed back twice: as hex text, one frame a line, that brelvane-cli --send
// replays after its login, and as a pcapng capture of the same exchange for Wireshark and for
// brelvane-cli replay. The same hex text is what --corpus reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/probe/probe_frames.h"

namespace probe {

struct ReproducerFrame
{
    Bytes bytes;
    bool resigned = true;
};

struct Reproducer
{
    std::int64_t imei = 0;
    Bytes login; // sent first, on the same connection
    std::vector<ReproducerFrame> frames;
    std::uint64_t seed = 0;
    std::size_t minimisedFrom = 0; // frames sent since the canary last answered
    std::string note; // how far minimising got
    std::uint32_t serverAddress = 0x7F000001;
    std::uint16_t serverPort = 0;
};

std::string ReproducerHexText(const Reproducer &reproducer);
std::vector<std::uint8_t> ReproducerPcapng(const Reproducer &reproducer, std::int64_t startUs);

struct HexLines
{
    std::vector<Bytes> frames;
    std::string error; // "line 3: ..."; never shows the line itself
};

// Lines of hex (white space ignored); empty lines and lines starting with '#' are skipped.
HexLines ReadHexLines(std::string_view text);

} // namespace probe
