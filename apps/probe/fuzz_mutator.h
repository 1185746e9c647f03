// The fuzzer's mutations of valid frames: bit and byte flips, edits of one field (type, length,
// param, reserved, a body byte), truncation, duplication, splicing two frames, a body grown or cut
// with its length kept true, and lengths that lie. By default a mutation is re-signed with the key,
// as AFL's and libFuzzer's custom mutators fix a checksum, so it reaches the logic behind the
// server's check; a share is left as mutated, to exercise the check's own refusal.
//
// Deterministic for a seed on every system: the generator is mt19937_64 and every draw is taken
// from it by this file's own arithmetic, not by a library distribution.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "apps/probe/probe_frames.h"

namespace probe {

struct Mutation
{
    Bytes bytes;
    bool resigned = true; // false for the unsigned share, and for a piece too short for a check
    const char *kind = ""; // "bit-flip", "field-type"...
};

class Mutator
{
public:
    // seeds: valid frames to start from (at least one); unsignedPercent of the mutations are left
    // unsigned.
    Mutator(std::vector<Bytes> seeds, const protocol::KeyText &key, std::uint64_t seed,
        double unsignedPercent);

    Mutation Next();

private:
    std::uint64_t Below(std::uint64_t bound); // 0 .. bound-1; bound > 0
    std::uint32_t Interesting32();
    void Mutate(Bytes &frame, Mutation &m);

    std::vector<Bytes> m_seeds;
    protocol::KeyText m_key;
    std::mt19937_64 m_random;
    double m_unsignedPercent;
};

// Valid frames for a terminal: its login, a heartbeat, and positions around the world.
std::vector<Bytes> DefaultSeeds(std::int64_t imei, const protocol::KeyText &key);

} // namespace probe
