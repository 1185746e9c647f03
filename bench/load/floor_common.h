// What the floor client and the floor server share: the frame's length from its header, the
// loopback rule for addresses, and the CPU the process has used. Linux only: the floor is measured
// on epoll, where brelvane-load and brelvane-server run in the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <sys/resource.h>

namespace floorbench {

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kCheckSize = 4;
inline constexpr std::size_t kReplySize = kHeaderSize + kCheckSize + kCheckSize; // 24
// A longer claimed body is a broken peer, not a frame to wait for.
inline constexpr std::uint32_t kMostBody = 1024;

inline std::uint32_t Load32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8U
        | static_cast<std::uint32_t>(p[2]) << 16U | static_cast<std::uint32_t>(p[3]) << 24U;
}

// The whole frame's length from its header (16 header bytes, the body, 4 check bytes).
inline std::size_t FrameLength(const std::uint8_t *header)
{
    return kHeaderSize + Load32(header + 4) + kCheckSize;
}

// Benchmarks stay on this machine: anything but 127.0.0.0/8 is refused.
inline bool LoopbackAddress(const std::string &text, in_addr &address)
{
    return inet_pton(AF_INET, text.c_str(), &address) == 1
        && (ntohl(address.s_addr) >> 24U) == 127U;
}

inline double CpuSeconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// "--name value" pairs; a missing or unknown one ends the program with status 2.
inline const char *OptionValue(int argc, char **argv, std::string_view name, const char *fallback)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (name == argv[i])
            return argv[i + 1];
    }
    return fallback;
}

[[noreturn]] inline void Usage(const char *usage)
{
    std::fprintf(stderr, "usage: %s\n", usage);
    std::exit(2);
}

} // namespace floorbench
