// Where the terminals connect from. Each connection from one local address takes one of that
// address's ephemeral ports, so one address holds at most as many terminals as the system's
// ephemeral range has ports (28,232 on most Linux systems). Linux hands out half of them quickly:
// connect() takes ports of one parity and bind() of the other, and once that half is used up each
// new connection scans the whole half under a lock before it tries the rest. A run of 19,000
// terminals from one address stalled for good at about 14,000 (seconds of system time, no frame
// sent), one of 10,000 did not: so a run is planned at half the range per address. A run that needs
// more addresses than it was given is refused before anything connects, with the count it needs,
// instead of stalling part-way with thousands of connections open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/ip/address_v4.hpp>

namespace loadrun {

// The most addresses a run spreads over: far more than any run on one machine needs.
inline constexpr std::uint64_t kMostSourceAddresses = 65536;

struct SourceAddressesResult
{
    std::vector<asio::ip::address_v4> addresses;
    std::string error; // "--source-addresses: ...", empty when read
};

// Items as given, each an IPv4 address or a range "FIRST-LAST" (both ends included, FIRST not
// after LAST), in the order given.
SourceAddressesResult ReadSourceAddresses(const std::vector<std::string> &items);

struct PortRange
{
    std::uint32_t first = 0, last = 0;
    std::uint64_t Ports() const { return last >= first ? last - first + 1ULL : 0; }
    // The ports of one parity: what one address holds before connects slow to a crawl.
    std::uint64_t QuickPorts() const { return Ports() / 2; }
};

// The system's ephemeral range: /proc/sys/net/ipv4/ip_local_port_range on Linux, the default
// dynamic range (49152-65535) elsewhere.
PortRange EphemeralPorts();

// Empty when terminals fit the quick ports of addressCount local addresses (0: the one the system
// picks); otherwise a refusal saying how many addresses the run needs.
std::string SourceAddressRefusal(
    std::uint64_t terminals, std::uint64_t addressCount, const PortRange &ports);

} // namespace loadrun
