// The frame reader's throughput over a stream of mixed frames (the three terminal messages,
// replies of a few bytes to 4 KiB, a run of other bytes now and then), fed in blocks of 1 byte,
// 1,000 bytes and 64 KiB. Beside it, in the same run: a plain copy of the same bytes in the same
// blocks (the floor of any reader that hands bytes on) and our MD5 over them.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "protocol/frame.h"
#include "protocol/frame_reader.h"
#include "protocol/md5.h"

namespace {

constexpr std::size_t kStreamSize = 1 << 20;

const std::vector<std::uint8_t> &MixedStream()
{
    static const std::vector<std::uint8_t> stream = [] {
        const protocol::KeyText key {};
        std::vector<std::uint8_t> s;
        const std::size_t replySizes[] = {0, 4, 24, 200, 4096};
        for (std::size_t i = 0; s.size() < kStreamSize; ++i) {
            const std::vector<std::uint8_t> body(
                i % 3 == 2 ? replySizes[i % 5] : 24, static_cast<std::uint8_t>(i));
            const std::uint16_t type = i % 3 == 0 ? protocol::MSG_LOGIN
                : i % 3 == 1                      ? protocol::MSG_POSITION
                                                  : 0x81;
            const auto frame = protocol::BuildFrame(type, 0, body.data(), body.size(), key);
            s.insert(s.end(), frame.begin(), frame.end());
            if (i % 50 == 0)
                s.insert(s.end(), {'O', 'K', '\r', '\n'});
        }
        return s;
    }();
    return stream;
}

void SetThroughput(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MixedStream().size()));
}

void BM_FrameReader(benchmark::State &state)
{
    const auto &stream = MixedStream();
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<protocol::StreamItem> items;
    std::size_t frames = 0;
    for (auto _ : state) {
        protocol::FrameReader reader;
        for (std::size_t at = 0; at < stream.size(); at += block) {
            reader.Feed(stream.data() + at, std::min(block, stream.size() - at), items);
            frames += items.size();
            items.clear();
        }
        reader.Finish(items);
        items.clear();
    }
    benchmark::DoNotOptimize(frames);
    state.counters["items"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    SetThroughput(state);
}

void BM_CopyReference(benchmark::State &state)
{
    const auto &stream = MixedStream();
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> out(stream.size());
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += block) {
            std::memcpy(out.data() + at, stream.data() + at, std::min(block, stream.size() - at));
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(out.data());
    SetThroughput(state);
}

void BM_Md5Reference(benchmark::State &state)
{
    const auto &stream = MixedStream();
    std::uint8_t digest[16];
    for (auto _ : state) {
        protocol::Md5Digest(digest, stream.data(), static_cast<std::uint32_t>(stream.size()));
        benchmark::DoNotOptimize(digest);
    }
    SetThroughput(state);
}

BENCHMARK(BM_FrameReader)->Arg(1)->Arg(1000)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyReference)->Arg(1)->Arg(1000)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Reference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
