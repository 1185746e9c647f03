#include "apps/probe/fuzz_mutator.h"

#include "protocol/frame.h"
#include "protocol/little_endian.h"

namespace probe {

namespace {

constexpr std::uint32_t kInteresting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
    0x10000, 1000, 4096, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

constexpr std::uint16_t kKnownTypes[]
    = {protocol::MSG_LOGIN, protocol::MSG_HEARTBEAT, protocol::MSG_POSITION};

void Store32(Bytes &frame, std::size_t at, std::uint32_t value)
{
    if (frame.size() >= at + 4)
        protocol::StoreLittleEndian(&frame[at], value);
}

void Store16(Bytes &frame, std::size_t at, std::uint16_t value)
{
    if (frame.size() >= at + 2)
        protocol::StoreLittleEndian(&frame[at], value);
}

} // namespace

Mutator::Mutator(std::vector<Bytes> seeds, const protocol::KeyText &key, std::uint64_t seed,
    double unsignedPercent)
    : m_seeds(std::move(seeds)), m_key(key), m_random(seed), m_unsignedPercent(unsignedPercent)
{ }

std::uint64_t Mutator::Below(std::uint64_t bound)
{
    return m_random() % bound;
}

std::uint32_t Mutator::Interesting32()
{
    if (Below(4) == 0)
        return static_cast<std::uint32_t>(m_random());
    return kInteresting[Below(std::size(kInteresting))];
}

void Mutator::Mutate(Bytes &frame, Mutation &m)
{
    const std::size_t bodyEnd = frame.size() - protocol::kFrameCheckSize;
    switch (Below(12)) {
    case 0:
        m.kind = "bit-flip";
        frame[Below(bodyEnd)] ^= static_cast<std::uint8_t>(1U << Below(8));
        break;
    case 1:
        m.kind = "byte";
        frame[Below(bodyEnd)] = static_cast<std::uint8_t>(Interesting32());
        break;
    case 2:
        m.kind = "field-type";
        Store16(frame, 2, static_cast<std::uint16_t>(Interesting32()));
        break;
    case 3:
        m.kind = "field-param";
        Store32(frame, 12, Interesting32());
        break;
    case 4:
        m.kind = "field-reserved";
        Store32(frame, 8, Interesting32());
        break;
    case 5:
        m.kind = "body-byte";
        if (bodyEnd > protocol::kFrameHeaderSize) {
            frame[protocol::kFrameHeaderSize + Below(bodyEnd - protocol::kFrameHeaderSize)]
                = static_cast<std::uint8_t>(m_random());
        }
        break;
    case 6:
        m.kind = "length-lie";
        Store32(frame, 4, Interesting32());
        break;
    case 7: {
        m.kind = "body-resize";
        const std::size_t body = bodyEnd - protocol::kFrameHeaderSize;
        const std::size_t newBody = Below(2) == 0 ? Below(body + 1) : body + 1 + Below(64);
        Bytes resized(frame.begin(), frame.begin() + protocol::kFrameHeaderSize);
        for (std::size_t i = 0; i < newBody; ++i)
            resized.push_back(
                i < body ? frame[protocol::kFrameHeaderSize + i] : std::uint8_t(m_random()));
        resized.resize(resized.size() + protocol::kFrameCheckSize);
        Store32(resized, 4, static_cast<std::uint32_t>(newBody));
        frame = std::move(resized);
        break;
    }
    case 8:
        m.kind = "truncate";
        frame.resize(1 + Below(frame.size() - 1));
        break;
    case 9: {
        m.kind = "duplicate";
        const Bytes copy = frame;
        frame.insert(frame.end(), copy.begin(), copy.end());
        break;
    }
    case 10: {
        m.kind = "splice";
        const Bytes &other = m_seeds[Below(m_seeds.size())];
        const std::size_t cut = Below(std::min(frame.size(), other.size()));
        Bytes spliced(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
        spliced.insert(
            spliced.end(), other.begin() + static_cast<std::ptrdiff_t>(cut), other.end());
        frame = std::move(spliced);
        break;
    }
    default:
        m.kind = "field-type-known";
        // A type the server knows with a param it may not: past the type's own dispatch.
        Store16(frame, 2, kKnownTypes[Below(std::size(kKnownTypes))]);
        Store32(frame, 12, Interesting32());
        break;
    }
}

Mutation Mutator::Next()
{
    Mutation m;
    m.bytes = m_seeds[Below(m_seeds.size())];
    if (m.bytes.size() < protocol::kFrameHeaderSize + protocol::kFrameCheckSize) {
        m.kind = "corpus";
    } else {
        Mutate(m.bytes, m);
        // A second mutation now and then: bugs hide where two odd values meet.
        if (Below(4) == 0
            && m.bytes.size() >= protocol::kFrameHeaderSize + protocol::kFrameCheckSize)
            Mutate(m.bytes, m);
    }
    // A piece shorter than a check has none to fix.
    m.resigned = static_cast<double>(Below(10000)) >= m_unsignedPercent * 100
        && m.bytes.size() >= protocol::kFrameCheckSize;
    if (m.resigned)
        Resign(m.bytes, m_key);
    return m;
}

std::vector<Bytes> DefaultSeeds(std::int64_t imei, const protocol::KeyText &key)
{
    return {LoginFrame(imei, key), HeartbeatFrame(key),
        PositionFrame(116.397128, 39.916527, 1'700'000'000, key),
        PositionFrame(-73.985, 40.748, 1'700'000'060, key),
        PositionFrame(151.2153, -33.8568, 1'700'000'120, key)};
}

} // namespace probe
