#include "apps/server/reference_server.h"

#include <algorithm>

#include "apps/server/server_connection.h"

namespace refserver {

namespace {

// The process or the system has no descriptor (or no memory) for the new connection. Other
// failures belong to the one connection that was being accepted, and the next accept may work.
bool OutOfResources(std::error_code code)
{
    return code == asio::error::no_descriptors || code == std::errc::too_many_files_open_in_system
        || code == asio::error::no_buffer_space || code == asio::error::no_memory;
}

std::unique_ptr<asio::io_context> &FirstContext(
    std::vector<std::unique_ptr<asio::io_context>> &contexts, unsigned threads)
{
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts.front();
}

} // namespace

ReferenceServer::ReferenceServer(const ServerConfig &config)
    : m_config(config), m_acceptor(*FirstContext(m_contexts, config.threads)),
      m_acceptPause(*m_contexts.front())
{
    for (const auto &context : m_contexts)
        m_work.push_back(asio::make_work_guard(*context));
}

ReferenceServer::~ReferenceServer()
{
    Stop();
    Join();
}

std::unique_ptr<ReferenceServer> ReferenceServer::Listen(
    const ServerConfig &config, std::string &error)
{
    std::unique_ptr<ReferenceServer> server(new ReferenceServer(config));
    std::error_code code;
    const asio::ip::address address = asio::ip::make_address(config.bindAddress, code);
    if (code) {
        error = "--bind: " + config.bindAddress + " is not an IP address";
        return nullptr;
    }
    const asio::ip::tcp::endpoint endpoint(address, config.port);
    asio::ip::tcp::acceptor &acceptor = server->m_acceptor;
    acceptor.open(endpoint.protocol(), code);
    if (!code)
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), code);
#ifdef SO_REUSEPORT
    if (!code && config.reusePort)
        acceptor.set_option(
            asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), code);
#endif
    if (!code)
        acceptor.bind(endpoint, code);
    if (!code)
        acceptor.listen(asio::socket_base::max_listen_connections, code);
    if (!code) {
        server->m_port = acceptor.local_endpoint().port();
        return server;
    }
    error = "cannot listen on " + config.bindAddress + ":" + std::to_string(config.port) + ": "
        + code.message();
    return nullptr;
}

void ReferenceServer::Start()
{
    Accept();
    for (const auto &context : m_contexts)
        m_threads.emplace_back([&io = *context] { io.run(); });
}

void ReferenceServer::Stop()
{
    for (const auto &context : m_contexts)
        context->stop();
}

void ReferenceServer::Join()
{
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void ReferenceServer::Accept()
{
    asio::io_context &target = *m_contexts[m_nextContext];
    m_nextContext = (m_nextContext + 1) % m_contexts.size();
    // Accepted onto the target context, the socket has that context's own executor type.
    m_acceptor.async_accept(target, [this](std::error_code code, ServerConnection::Socket socket) {
        if (code == asio::error::operation_aborted)
            return;
        if (!code) {
            m_counts.connections.fetch_add(1, std::memory_order_relaxed);
            std::make_shared<ServerConnection>(std::move(socket), m_config, m_counts)->Start();
        } else if (OutOfResources(code)) {
            // The connection stays in the backlog, so the listening socket stays readable:
            // trying again at once fails again at once. A pause lets a close free a descriptor.
            m_counts.acceptPauses.fetch_add(1, std::memory_order_relaxed);
            m_acceptPause.expires_after(kAcceptPause);
            m_acceptPause.async_wait([this](std::error_code waited) {
                if (!waited)
                    Accept();
            });
            return;
        }
        Accept();
    });
}

} // namespace refserver
