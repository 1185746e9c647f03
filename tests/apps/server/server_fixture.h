// The reference server started on loopback for a test, a wait on its counts, and a reply read and
// verified: the pieces every server test uses.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/server/reference_server.h"
#include "frame_client.h"
#include "protocol/frame_decode.h"
#include "server_frames.h"

namespace servertest {

inline std::unique_ptr<refserver::ReferenceServer> StartServer(refserver::ServerConfig config)
{
    std::string error;
    std::unique_ptr<refserver::ReferenceServer> server
        = refserver::ReferenceServer::Listen(config, error);
    EXPECT_TRUE(server) << error;
    if (server)
        server->Start();
    return server;
}

// Waits for a condition on the server's counts; the server works on its own threads.
template <typename Condition>
bool WaitFor(const refserver::ReferenceServer &server, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!condition(server.Counts().Snapshot())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The reply to request, decoded with key: its check must be right for that key, its type the
// request's | 0x80 and its body the request's four check bytes.
inline protocol::DecodedFrame ExpectReply(
    FrameClient &client, const protocol::KeyText &key, const std::vector<std::uint8_t> &request)
{
    const auto bytes = client.Read(kReplySize);
    EXPECT_TRUE(bytes) << "no reply";
    if (!bytes)
        return {};
    const auto reply = protocol::DecodeFrame(bytes->data(), bytes->size(), &key);
    EXPECT_TRUE(reply && reply->checkOk) << "reply's check wrong";
    if (!reply)
        return {};
    EXPECT_EQ(reply->header.msgType, (request[2] | request[3] << 8 | 0x80));
    EXPECT_TRUE(std::equal(request.end() - 4, request.end(), reply->body.begin()))
        << "reply to another frame";
    return *reply;
}

} // namespace servertest
