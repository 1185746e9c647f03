// One soak cycle.
#include "tests/soak/soak_cycle.h"

#include <gtest/gtest.h>

#include <QTest>

#include "protocol/frame.h"
#include "res/resource.h"
#include "tests/hostile/hostile_server.h"
#include "tests/hostile/reply_text.h"
#include "tests/hostile/window_driver.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/support/loopback_server.h"
#include "ui/main_dialog.h"

namespace soak {

namespace {

constexpr std::size_t kLoginSize = 44;
constexpr std::size_t kHeartbeatSize = 28;
constexpr std::size_t kPositionSize = 44;
constexpr std::size_t kSentPerCycle
    = kLoginSize + kHeartbeatsPerCycle * kHeartbeatSize + kPositionSize;

// The worker shows 1,000 bytes per 10 ms at best; this is many times what a cycle's reply needs.
constexpr std::chrono::milliseconds kReplyWait {10000};

std::uint16_t TypeAt(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset + 2] | bytes[offset + 3] << 8);
}

bool StartsAFrame(const std::vector<std::uint8_t> &bytes, std::size_t offset, std::uint16_t type)
{
    return bytes[offset] == 0xF9 && bytes[offset + 1] == 0x9F && TypeAt(bytes, offset) == type;
}

} // namespace

void PrepareWindow(CBrelvaneDlg &dlg, const testsupport::LoopbackServer &server)
{
    dialogtest::Type(dlg, IDC_HOST, u"127.0.0.1");
    dialogtest::Type(dlg, IDC_PORT, QString::number(server.Port()).toStdU16String());
    dialogtest::Type(dlg, IDC_IMEI, u"860000000000001");
    dialogtest::Type(dlg, IDC_PSK, u"soak key");
    dialogtest::Type(dlg, IDC_LONLAT, u"113.943,22.548");
}

bool RunCycle(CBrelvaneDlg &dlg, testsupport::LoopbackServer &server, std::size_t cycle,
    const std::function<void()> &whileConnected)
{
    dialogtest::Click(dlg, IDC_CONNECT);
    const std::unique_ptr<testsupport::LoopbackPeer> peer = server.Accept();
    EXPECT_NE(peer, nullptr) << "cycle " << cycle << ": no connection";
    if (peer == nullptr)
        return false;
    EXPECT_FALSE(dialogtest::Enabled(dlg, IDC_CONNECT));
    whileConnected();

    dialogtest::Click(dlg, IDC_LOGIN);
    for (int i = 0; i < kHeartbeatsPerCycle; ++i) {
        dialogtest::Click(dlg, IDC_HEARTBEAT);
        QTest::qWait(10);
    }
    dialogtest::Click(dlg, IDC_LOCATE);
    EXPECT_TRUE(peer->WaitForBytes(kSentPerCycle)) << "cycle " << cycle;
    const std::vector<std::uint8_t> &got = peer->Received();
    EXPECT_EQ(got.size(), kSentPerCycle) << "cycle " << cycle;
    if (got.size() != kSentPerCycle)
        return false;
    EXPECT_TRUE(StartsAFrame(got, 0, protocol::MSG_LOGIN)) << "cycle " << cycle;
    for (std::size_t i = 0; i < kHeartbeatsPerCycle; ++i)
        EXPECT_TRUE(StartsAFrame(got, kLoginSize + i * kHeartbeatSize, protocol::MSG_HEARTBEAT))
            << "cycle " << cycle << ", heartbeat " << i;
    EXPECT_TRUE(StartsAFrame(got, kSentPerCycle - kPositionSize, protocol::MSG_POSITION))
        << "cycle " << cycle;

    std::vector<std::uint8_t> reply(kReplyBytesPerCycle);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = hostile::PatternByte(cycle * kReplyBytesPerCycle + i);
    EXPECT_TRUE(peer->Send(reply)) << "cycle " << cycle;
    std::vector<std::uint8_t> shown;
    dialogtest::WaitUntil(
        [&] {
            shown = hostile::Joined(hostile::ReadReplyBox(dialogtest::Text(dlg, IDC_REPLY)));
            return shown.size() >= reply.size();
        },
        kReplyWait);
    EXPECT_EQ(hostile::Mismatch(shown, reply, false), "") << "cycle " << cycle;

    peer->Reset();
    EXPECT_TRUE(dialogtest::WaitUntil([&] { return dialogtest::Enabled(dlg, IDC_CONNECT); }))
        << "cycle " << cycle << ": Connect did not come back after the reset";
    // The box keeps every reply by design; the operator clears it between rounds.
    dialogtest::Click(dlg, IDC_CLEAR);
    return !::testing::Test::HasFailure();
}

} // namespace soak
