/*
 * Runs a TCP server on a loopback port that answers frames but misbehaves in one chosen way. Bytes
 * read from a connection are held until Consume can cut whole frames out of them, check them and
 * build replies, which Write then sends from a queue. The connections share the server's fault,
 * key and silence state without a lock, because their handlers all run on the server's one thread.
 * Crash closes everything and ends that thread; the destructor goes the same way.
 */
#include "faulty_server.h"

#include <algorithm>
#include <deque>
#include <vector>

#include <asio/post.hpp>
#include <asio/write.hpp>

#include "protocol/frame.h"
#include "protocol/little_endian.h"

namespace probetest {

namespace {

// What the trusting server cannot allocate: the body of a lying header past it ends the process.
constexpr std::uint32_t kAllocatable = 16U << 20;
constexpr std::uint32_t kMostBody = 4096;

using Bytes = std::vector<std::uint8_t>;

bool CheckRight(const Bytes &frame, const protocol::KeyText &key)
{
    const std::size_t checked = frame.size() - protocol::kFrameCheckSize;
    const auto expected = protocol::FrameCheck(frame.data(), checked, key);
    return std::equal(expected.begin(), expected.end(), frame.begin() + static_cast<long>(checked));
}

} // namespace

class FaultyServer::Connection : public std::enable_shared_from_this<Connection>
{
public:
    Connection(FaultyServer &server, asio::ip::tcp::socket socket)
        : m_server(server), m_socket(std::move(socket))
    { }

    void Read()
    {
        // The handler holds a reference to the connection, which therefore stays alive after its
        // removal from m_connections.
        m_socket.async_read_some(asio::buffer(m_chunk),
            [self = shared_from_this()](const std::error_code &error, std::size_t size) {
                if (error) {
                    self->Close();
                    return;
                }
                self->m_held.insert(self->m_held.end(), self->m_chunk.begin(),
                    self->m_chunk.begin() + static_cast<long>(size));
                if (self->Consume())
                    self->Read();
            });
    }

    void Close()
    {
        std::error_code ignored;
        m_socket.close(ignored);
        // A stall ends with the connection that caused it; the others are then answered again.
        if (m_server.m_stalledBy == this)
            m_server.m_stalledBy = nullptr;
        m_server.m_connections.erase(shared_from_this());
    }

private:
    // Takes the frames out of what is held and answers them; false when the connection is gone.
    bool Consume()
    {
        const Fault fault = m_server.m_fault;
        std::vector<Bytes> replies;
        while (!m_held.empty()) {
            // Junk goes byte by byte until F9 9F leads: of F9 F9 9F the first byte is dropped and
            // the second starts a frame. A lone F9 is kept, as its partner may come with the next
            // read.
            if (m_held[0] != 0xF9 || (m_held.size() > 1 && m_held[1] != 0x9F)) {
                m_held.erase(m_held.begin());
                if (fault == Fault::SilentAfterJunk)
                    m_server.m_silent = true;
                continue;
            }
            if (m_held.size() < protocol::kFrameHeaderSize)
                break;
            const auto length = protocol::LoadLittleEndian<std::uint32_t>(&m_held[4]);
            if (fault == Fault::TrustsLength && length > kAllocatable) {
                m_server.Crash();
                return false;
            }
            // Just one byte is dropped, not the claimed body, so a real frame inside it is still
            // found.
            if (fault != Fault::TrustsLength && length > kMostBody) {
                m_held.erase(m_held.begin());
                if (fault == Fault::SilentAfterJunk)
                    m_server.m_silent = true;
                continue;
            }
            const std::size_t size
                = protocol::kFrameHeaderSize + length + protocol::kFrameCheckSize;
            if (m_held.size() < size)
                break;
            Bytes frame(m_held.begin(), m_held.begin() + static_cast<long>(size));
            m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(size));
            if (!CheckRight(frame, m_server.m_key))
                continue;
            if (fault == Fault::SilentOnReserved
                && protocol::LoadLittleEndian<std::uint32_t>(&frame[8]) != 0)
                m_server.m_stalledBy = this;
            // Type 0x0001 is answered with 0x0081 and the same param; the body is the last four
            // bytes of the request frame.
            const auto type = static_cast<std::uint16_t>(
                protocol::LoadLittleEndian<std::uint16_t>(&frame[2]) | 0x80);
            const auto param = protocol::LoadLittleEndian<std::uint32_t>(&frame[12]);
            Bytes reply = protocol::BuildFrame(type, param, &frame[size - 4], 4, m_server.m_key);
            if (fault == Fault::WrongCheck)
                reply.back() ^= 0x5A;
            replies.push_back(std::move(reply));
        }
        // Bytes left over mean that the read ended inside a frame. Closing comes before queueing,
        // so replies to whole frames from the same read are lost too.
        if (fault == Fault::CloseOnSplitFrame && !m_held.empty()) {
            Close();
            return false;
        }
        if (fault == Fault::BurstOutOfOrder)
            std::reverse(replies.begin(), replies.end());
        // The replies are discarded, not postponed, while the connection stays open and reading
        // goes on.
        if (m_server.m_silent || m_server.m_stalledBy != nullptr)
            return true;
        for (auto &reply : replies)
            m_out.push_back(std::move(reply));
        Write();
        return true;
    }

    void Write()
    {
        // One write at a time keeps replies from mixing on the stream. The buffer points into
        // m_out.front(), which stays in place while others are appended and is removed once the
        // write has ended.
        if (m_writing || m_out.empty())
            return;
        m_writing = true;
        asio::async_write(m_socket, asio::buffer(m_out.front()),
            [self = shared_from_this()](const std::error_code &error, std::size_t) {
                self->m_writing = false;
                self->m_out.pop_front();
                if (!error)
                    self->Write();
            });
    }

    FaultyServer &m_server;
    asio::ip::tcp::socket m_socket;
    std::array<std::uint8_t, 4096> m_chunk {};
    Bytes m_held;
    std::deque<Bytes> m_out;
    bool m_writing = false;
};

FaultyServer::FaultyServer(Fault fault, const protocol::KeyText &key)
    : m_fault(fault), m_key(key),
      m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0))
{
    m_port = m_acceptor.local_endpoint().port();
    // An accept must be pending before the thread starts, or run() would find no work and return.
    Accept();
    m_thread = std::thread([this] { m_io.run(); });
}

FaultyServer::~FaultyServer()
{
    // Posted so that Crash cannot race with the handlers. After an earlier crash the context is
    // already stopped, run() returns without this call and the join still ends.
    asio::post(m_io, [this] { Crash(); });
    m_thread.join();
}

void FaultyServer::Accept()
{
    m_acceptor.async_accept([this](const std::error_code &error, asio::ip::tcp::socket socket) {
        if (error)
            return;
        auto connection = std::make_shared<Connection>(*this, std::move(socket));
        m_connections.insert(connection);
        connection->Read();
        Accept();
    });
}

void FaultyServer::Crash()
{
    std::error_code ignored;
    m_acceptor.close(ignored);
    // Close erases from m_connections, which would invalidate the iterator of a loop over the set
    // itself; the copy also keeps each connection alive through its Close.
    const auto connections = m_connections;
    for (const auto &connection : connections)
        connection->Close();
    m_io.stop();
}

} // namespace probetest
