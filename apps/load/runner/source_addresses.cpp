#include "apps/load/runner/source_addresses.h"

#include <algorithm>
#include <fstream>

namespace loadrun {

namespace {

std::optional<asio::ip::address_v4> ReadAddress(std::string_view text)
{
    std::error_code code;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(std::string(text), code);
    if (code)
        return std::nullopt;
    return address;
}

} // namespace

SourceAddressesResult ReadSourceAddresses(const std::vector<std::string> &items)
{
    SourceAddressesResult result;
    for (const std::string &item : items) {
        const std::size_t dash = item.find('-');
        const std::optional<asio::ip::address_v4> first
            = ReadAddress(std::string_view(item).substr(0, dash));
        const std::optional<asio::ip::address_v4> last = dash == std::string::npos
            ? first
            : ReadAddress(std::string_view(item).substr(dash + 1));
        if (!first || !last) {
            result.error = "--source-addresses: " + item
                + (dash == std::string::npos ? " is not an IPv4 address"
                                             : " is not a range FIRST-LAST of IPv4 addresses");
            return result;
        }
        const std::uint32_t from = first->to_uint(), to = last->to_uint();
        if (from > to) {
            result.error = "--source-addresses: " + item + " ends before it starts";
            return result;
        }
        if (result.addresses.size() + (to - from + 1ULL) > kMostSourceAddresses) {
            result.error = "--source-addresses: more than " + std::to_string(kMostSourceAddresses)
                + " addresses";
            return result;
        }
        for (std::uint64_t a = from; a <= to; ++a)
            result.addresses.emplace_back(static_cast<std::uint32_t>(a));
    }
    return result;
}

PortRange EphemeralPorts()
{
    PortRange range {49152, 65535};
#ifdef __linux__
    std::ifstream file("/proc/sys/net/ipv4/ip_local_port_range");
    PortRange read;
    if (file >> read.first >> read.last && read.Ports() > 0)
        range = read;
#endif
    return range;
}

std::string SourceAddressRefusal(
    std::uint64_t terminals, std::uint64_t addressCount, const PortRange &ports)
{
    const std::uint64_t each = ports.QuickPorts();
    if (each == 0)
        return {};
    const std::uint64_t needed = (terminals + each - 1) / each;
    if (needed <= std::max<std::uint64_t>(1, addressCount))
        return {};
    const std::string range = std::to_string(ports.first) + "-" + std::to_string(ports.last);
    std::string message = std::to_string(terminals) + " terminals need " + std::to_string(needed)
        + " local addresses (" + std::to_string(each) + " each, half the ephemeral range " + range
        + ")";
    if (addressCount == 0)
        return message + "; give them with --source-addresses, e.g. 127.0.0.2-127.0.0."
            + std::to_string(1 + std::min<std::uint64_t>(needed, 254));
    return "--source-addresses: " + message + ", but " + std::to_string(addressCount)
        + (addressCount == 1 ? " was" : " were") + " given";
}

} // namespace loadrun
