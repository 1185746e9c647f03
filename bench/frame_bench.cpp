// Building a login frame from the IMEI and key texts and writing its display form: the work of
// one press of the login button, less the window.
#include <string>

#include <benchmark/benchmark.h>

#include "protocol/hex_text.h"
#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"

namespace {

void BM_BuildAndDisplayLoginFrame(benchmark::State &state)
{
    for (auto _ : state) {
        const protocol::KeyTextResult key = protocol::DeriveKeyText(u"pre-shared key");
        const protocol::TerminalMessage login = protocol::MakeLogin(u"860000000000001");
        const std::u16string text = protocol::HexDump(protocol::BuildFrame(login, key.keyText));
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_BuildAndDisplayLoginFrame);

} // namespace

BENCHMARK_MAIN();
