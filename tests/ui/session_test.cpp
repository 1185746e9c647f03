// The main window against a real server on 127.0.0.1: connect, frames on the wire exactly as the
// frame box shows them, replies in the reply box, the server's reset, reconnecting, a corrected
// hand-built frame, and closing the window while the connection is up.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "protocol/frame.h"
#include "protocol/hand_built_frame.h"
#include "protocol/hex_text.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

namespace {

std::vector<std::uint8_t> Slice(
    const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t count)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
        bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

} // namespace

TEST(Session, LoginRepliesResetAndReconnect)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_IMEI, u"860000000000001");
    Type(dlg, IDC_PSK, u"secret");

    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    EXPECT_FALSE(Enabled(dlg, IDC_CONNECT));

    // Login goes out once, exactly as shown; the heartbeat right after it proves nothing came
    // twice.
    Click(dlg, IDC_LOGIN);
    const std::u16string loginText = Text(dlg, IDC_FRAME);
    Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(peer->WaitForBytes(44 + 28));
    ASSERT_EQ(peer->Received().size(), 44u + 28u);
    const std::vector<std::uint8_t> login = Slice(peer->Received(), 0, 44);
    EXPECT_EQ(Utf8(loginText), Utf8(protocol::HexDump(login)));
    EXPECT_EQ(Slice(peer->Received(), 44, 4), (std::vector<std::uint8_t> {0xF9, 0x9F, 0x03, 0x00}));

    // Each receive's block on lines of sixteen, closed by a line break.
    std::vector<std::uint8_t> reply(20);
    std::iota(reply.begin(), reply.end(), std::uint8_t {0});
    ASSERT_TRUE(peer->Send(reply));
    const std::u16string replyText
        = u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 11 12 13 \r\n";
    EXPECT_TRUE(WaitUntil([&] { return Text(dlg, IDC_REPLY) == replyText; }))
        << Utf8(Text(dlg, IDC_REPLY));

    // The server's reset gives Connect back and leaves the replies in place.
    peer->Reset();
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dlg, IDC_CONNECT); }));
    EXPECT_EQ(Text(dlg, IDC_REPLY), replyText);

    auto again = Connect(dlg, server);
    ASSERT_NE(again, nullptr);
    Click(dlg, IDC_LOGIN);
    ASSERT_TRUE(again->WaitForBytes(44));
    EXPECT_EQ(again->Received(), login);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().front();
}

TEST(Session, CustomAfterAKeyChangeShowsTheCorrectionAndSendsTheCorrectedFrame)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_IMEI, u"860000000000001");
    Type(dlg, IDC_PSK, u"old key");
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);

    Click(dlg, IDC_LOGIN);
    ASSERT_TRUE(peer->WaitForBytes(44));
    const std::vector<std::uint8_t> login = peer->Received();

    Type(dlg, IDC_PSK, u"new key");
    Click(dlg, IDC_CUSTOM);
    ASSERT_TRUE(peer->WaitForBytes(88));

    const protocol::KeyTextResult newKey = protocol::DeriveKeyText(u"new key");
    const protocol::FrameCheckValue newCheck
        = protocol::FrameCheck(login.data(), 40, newKey.keyText);
    const protocol::FrameCheckValue oldCheck {login[40], login[41], login[42], login[43]};
    const std::u16string notice = protocol::CheckCorrectedNotice(
        protocol::CheckValueForDisplay(oldCheck), protocol::CheckValueForDisplay(newCheck));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {Utf8(notice)});

    std::vector<std::uint8_t> corrected = login;
    std::copy(newCheck.begin(), newCheck.end(), corrected.begin() + 40);
    EXPECT_EQ(Slice(peer->Received(), 44, 44), corrected);
    EXPECT_EQ(Utf8(Text(dlg, IDC_FRAME)), Utf8(protocol::HexDump(corrected)));
}

TEST(Session, ClosingTheWindowWhileConnectedEndsCleanly)
{
    testsupport::LoopbackServer server;
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    auto peer = Connect(*dlg, server);
    ASSERT_NE(peer, nullptr);
    const std::vector<std::uint8_t> reply = {0xAA, 0xBB};
    ASSERT_TRUE(peer->Send(reply));
    ASSERT_TRUE(WaitUntil([&] { return Text(*dlg, IDC_REPLY) == u"AA BB \r\n"; }));

    // The server keeps talking while the window goes away.
    ASSERT_TRUE(peer->Send(reply));
    PressKey(*dlg, IDC_HOST, Key::Escape);
    EXPECT_TRUE(Ended(*dlg));
    ASSERT_TRUE(peer->Send(reply));
    dlg.reset();
    ProcessEvents();

    // Closing the window never closed the connection: the server can still send, and sees no close.
    EXPECT_TRUE(peer->Send(reply));
    EXPECT_FALSE(peer->WaitForClientClose(std::chrono::milliseconds(200)));
}
