// Where the terminals connect from: lists and ranges of local addresses read in the order given,
// bad ones refused naming the item, and a run that would run out of one address's ephemeral
// ports refused with the number of addresses it needs.
#include <gtest/gtest.h>

#include "apps/load/runner/source_addresses.h"

namespace {

std::vector<std::string> Texts(const std::vector<asio::ip::address_v4> &addresses)
{
    std::vector<std::string> texts;
    for (const auto &a : addresses)
        texts.push_back(a.to_string());
    return texts;
}

TEST(SourceAddresses, ListsAndRangesAreReadInTheOrderGiven)
{
    struct Case
    {
        std::vector<std::string> items;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {{}, {}},
        {{"127.0.0.2"}, {"127.0.0.2"}},
        {{"127.0.0.2-127.0.0.4"}, {"127.0.0.2", "127.0.0.3", "127.0.0.4"}},
        {{"127.0.0.9-127.0.0.9"}, {"127.0.0.9"}},
        {{"127.0.0.5", "127.0.0.2-127.0.0.3"}, {"127.0.0.5", "127.0.0.2", "127.0.0.3"}},
        // Across the last byte: a range is of whole addresses, not of one byte.
        {{"127.0.0.254-127.0.1.1"}, {"127.0.0.254", "127.0.0.255", "127.0.1.0", "127.0.1.1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.items));
        const loadrun::SourceAddressesResult read = loadrun::ReadSourceAddresses(c.items);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(Texts(read.addresses), c.addresses);
    }
}

TEST(SourceAddresses, BadItemsAreRefusedByName)
{
    struct Case
    {
        std::vector<std::string> items;
        const char *error;
    };
    const Case cases[] = {
        {{"127.0.0.2", "x"}, "--source-addresses: x is not an IPv4 address"},
        {{"::1"}, "--source-addresses: ::1 is not an IPv4 address"},
        {{"127.0.0.3-127.0.0.2"}, "--source-addresses: 127.0.0.3-127.0.0.2 ends before it starts"},
        {{"127.0.0.2-"},
            "--source-addresses: 127.0.0.2- is not a range FIRST-LAST of IPv4 addresses"},
        {{"-127.0.0.2"},
            "--source-addresses: -127.0.0.2 is not a range FIRST-LAST of IPv4 addresses"},
        {{"127.0.0.2-127.0.0.3-127.0.0.4"},
            "--source-addresses: 127.0.0.2-127.0.0.3-127.0.0.4 is not a range FIRST-LAST of IPv4 "
            "addresses"},
        {{"127.0.0.0-127.1.0.0"}, "--source-addresses: more than 65536 addresses"},
        {{"127.0.0.0-127.0.255.255", "127.1.0.0"}, "--source-addresses: more than 65536 addresses"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.items));
        EXPECT_EQ(loadrun::ReadSourceAddresses(c.items).error, c.error);
    }
}

TEST(SourceAddresses, ARunNeedingMorePortsThanItsAddressesHoldIsRefusedWithTheCountItNeeds)
{
    const loadrun::PortRange defaultRange {32768, 60999}; // 28,232 ports, 14,116 of each parity
    struct Case
    {
        std::uint64_t terminals, addresses;
        const char *refusal; // empty: it fits
    };
    const Case cases[] = {
        {14116, 0, ""},
        {14116, 1, ""},
        {14117, 2, ""},
        {100000, 8, ""},
        {14117, 0,
            "14117 terminals need 2 local addresses (14116 each, half the ephemeral range "
            "32768-60999); give them with --source-addresses, e.g. 127.0.0.2-127.0.0.3"},
        {14117, 1,
            "--source-addresses: 14117 terminals need 2 local addresses (14116 each, half the "
            "ephemeral range 32768-60999), but 1 was given"},
        {100000, 7,
            "--source-addresses: 100000 terminals need 8 local addresses (14116 each, half the "
            "ephemeral range 32768-60999), but 7 were given"},
        {1000000, 0,
            "1000000 terminals need 71 local addresses (14116 each, half the ephemeral range "
            "32768-60999); give them with --source-addresses, e.g. 127.0.0.2-127.0.0.72"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.terminals) + " from " + std::to_string(c.addresses));
        EXPECT_EQ(loadrun::SourceAddressRefusal(c.terminals, c.addresses, defaultRange), c.refusal);
    }
    // A range of one port has no quick half: no refusal could say how many addresses it needs.
    EXPECT_EQ(loadrun::SourceAddressRefusal(100, 0, {40000, 40000}), "");
    // The system's own range, whatever it is, holds at least one port.
    EXPECT_GT(loadrun::EphemeralPorts().Ports(), 0u);
}

} // namespace
