// A small positioning server with one fault put in, for the probe to find. It answers as the
// reference server does (type | 0x80, the request's param, its check bytes as the body, signed
// with the key; frames with a wrong check unanswered) except where its fault says otherwise.
// Loopback only, on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "protocol/key_text.h"

namespace probetest {

enum class Fault
{
    None,
    CloseOnSplitFrame, // a read that ends inside a frame closes the connection
    TrustsLength, // waits for whatever body a header claims; one too large to allocate kills it
    SilentAfterJunk, // after any bytes that are no frame, it answers nobody
    WrongCheck, // signs its replies wrongly
    BurstOutOfOrder, // answers the frames of one read last first
    SilentOnReserved, // a signed frame with a non-zero reserved field stalls it for everyone
                      // until that connection closes
};

class FaultyServer
{
public:
    FaultyServer(Fault fault, const protocol::KeyText &key);
    FaultyServer(const FaultyServer &) = delete;
    FaultyServer &operator=(const FaultyServer &) = delete;
    ~FaultyServer();

    std::uint16_t Port() const { return m_port; }

    class Connection;

private:
    friend class Connection;
    void Accept();
    void Crash();

    Fault m_fault;
    protocol::KeyText m_key;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
    std::set<std::shared_ptr<Connection>> m_connections;
    bool m_silent = false; // SilentAfterJunk, once junk came
    const Connection *m_stalledBy = nullptr; // SilentOnReserved
    std::thread m_thread;
};

} // namespace probetest
