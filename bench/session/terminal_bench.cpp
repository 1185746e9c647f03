// How many events one session::Terminal handles a second: a heartbeat sent, its echo received
// (split, decoded, check verified, matched for a round trip), the next heartbeat sent from the
// observer, one frame in flight at a time. The reference is a bare Asio client writing the same
// 28 bytes and reading them back from the same echo server, so the ratio is the engine's cost over
// the socket round trip itself. Loopback only.
#include <array>
#include <asio/connect.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <benchmark/benchmark.h>
#include <functional>
#include <thread>

#include "protocol/terminal_messages.h"
#include "session/terminal.h"

namespace {

constexpr std::size_t kRoundTripsPerIteration = 1000;

// Echoes every byte back, one connection at a time, on a thread of its own.
class EchoServer
{
public:
    EchoServer() : m_acceptor(m_io, {asio::ip::make_address_v4("127.0.0.1"), 0}), m_socket(m_io)
    {
        m_acceptor.async_accept(m_socket, [this](std::error_code code) {
            if (!code) {
                m_socket.set_option(asio::ip::tcp::no_delay(true));
                Read();
            }
        });
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~EchoServer()
    {
        m_io.stop();
        m_thread.join();
    }
    std::uint16_t Port() const { return m_acceptor.local_endpoint().port(); }

private:
    void Read()
    {
        m_socket.async_read_some(
            asio::buffer(m_buffer), [this](std::error_code code, std::size_t n) {
                if (code)
                    return;
                asio::async_write(m_socket, asio::buffer(m_buffer.data(), n),
                    [this](std::error_code code, std::size_t) {
                        if (!code)
                            Read();
                    });
            });
    }

    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    asio::ip::tcp::socket m_socket;
    std::array<std::uint8_t, 4096> m_buffer {};
    std::thread m_thread;
};

// Sends the next heartbeat as soon as the echo of the last one is in.
class PingPong : public session::TerminalObserver
{
public:
    void OnReceived(session::Terminal &terminal, const session::ReceivedEvent &event) override
    {
        ++replies;
        if (!event.frame.checkOk || !event.answered || event.answered->late)
            ++faults;
        if (replies < target)
            terminal.SendHeartbeat();
    }
    void OnStopped(session::Terminal &) override { stopped = true; }

    std::size_t replies = 0;
    std::size_t target = 1; // the login's echo
    std::size_t faults = 0;
    bool stopped = false;
};

void BM_TerminalRoundTrip(benchmark::State &state)
{
    EchoServer server;
    asio::io_context io;
    PingPong observer;
    session::TerminalOptions options;
    options.host = "127.0.0.1";
    options.port = server.Port();
    options.imeiText = u"860000000000001";
    options.keyText = protocol::DeriveKeyText(u"secret").keyText;
    const auto terminal = session::Terminal::Create(io, std::move(options), observer);
    terminal->Start();
    while (observer.replies < 1)
        io.run_one();

    for (auto _ : state) {
        observer.target = observer.replies + kRoundTripsPerIteration;
        terminal->SendHeartbeat();
        while (observer.replies < observer.target)
            if (io.run_one() == 0) {
                state.SkipWithError("the terminal stopped");
                return;
            }
    }
    terminal->Stop();
    while (!observer.stopped)
        io.run_one();
    if (observer.faults != 0)
        state.SkipWithError("an echo was not matched or failed its check");
    const auto roundTrips = static_cast<double>(state.iterations() * kRoundTripsPerIteration);
    state.counters["round_trips/s"] = benchmark::Counter(roundTrips, benchmark::Counter::kIsRate);
    // A round trip is two events: sent and received.
    state.counters["events/s"] = benchmark::Counter(2 * roundTrips, benchmark::Counter::kIsRate);
}

void BM_AsioEchoRoundTrip(benchmark::State &state)
{
    EchoServer server;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), server.Port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    const auto frame = protocol::BuildFrame(
        protocol::MakeHeartbeat(), protocol::DeriveKeyText(u"secret").keyText);
    std::vector<std::uint8_t> echo(frame.size());
    // Between batches nothing is pending; without the guard the io_context would count itself done.
    const auto guard = asio::make_work_guard(io);
    std::size_t done = 0;
    std::size_t target = 0;
    std::function<void()> roundTrip = [&] {
        asio::async_write(socket, asio::buffer(frame), [&](std::error_code code, std::size_t) {
            if (code)
                return;
            asio::async_read(socket, asio::buffer(echo), [&](std::error_code code, std::size_t) {
                if (code)
                    return;
                if (++done < target)
                    roundTrip();
            });
        });
    };
    for (auto _ : state) {
        target = done + kRoundTripsPerIteration;
        roundTrip();
        while (done < target)
            if (io.run_one() == 0) {
                state.SkipWithError("the echo round trips stopped");
                return;
            }
    }
    const auto roundTrips = static_cast<double>(state.iterations() * kRoundTripsPerIteration);
    state.counters["round_trips/s"] = benchmark::Counter(roundTrips, benchmark::Counter::kIsRate);
    state.counters["events/s"] = benchmark::Counter(2 * roundTrips, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AsioEchoRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
