// Our MD5 beside OpenSSL's, in the same run, at the sizes the program hashes: a key (64 B), the
// longest check input (a 500-byte frame less its check plus the 32-byte key text: 528 B, rounded
// up to 548 B as the worst case quoted for frames) and a large buffer for raw throughput.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "protocol/md5.h"

namespace {

std::vector<std::uint8_t> Input(std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

void BM_Md5Digest(benchmark::State &state)
{
    const auto data = Input(static_cast<std::size_t>(state.range(0)));
    std::uint8_t digest[16];
    for (auto _ : state) {
        protocol::Md5Digest(digest, data.data(), static_cast<std::uint32_t>(data.size()));
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_OpensslMd5(benchmark::State &state)
{
    const auto data = Input(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[16];
    unsigned size = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Md5Digest)->Arg(64)->Arg(548)->Arg(64 * 1024);
BENCHMARK(BM_OpensslMd5)->Arg(64)->Arg(548)->Arg(64 * 1024);

} // namespace

BENCHMARK_MAIN();
