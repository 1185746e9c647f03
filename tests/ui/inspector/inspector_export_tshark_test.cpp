// The inspector's export of a live session, read by tshark with our dissector: every field it
// prints must equal what protocol/ decodes from the bytes the window sent and received.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTemporaryDir>

#include "platform/dialog/qt/window_text.h"
#include "protocol/frame.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/contrib/tshark_fields.h"
#include "tests/support/loopback_server.h"
#include "tests/support/tshark_runner.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/inspector/inspector.h"
#include "ui/main_dialog.h"

using namespace dialogtest;

namespace {

class InspectedDialog : public CBrelvaneDlg
{
public:
    inspector::Inspector &Inspector() { return *m_inspector; }
};

// A test key, handed to tshark through the environment as an operator would.
constexpr char16_t kKey[] = u"inspector-test-key";

} // namespace

TEST(InspectorExport, TsharkWithTheDissectorShowsTheFieldsProtocolDecodes)
{
    if (testsupport::FindTshark().empty())
        GTEST_SKIP() << "no tshark on this machine";
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, u"127.0.0.1");
    Type(dlg, IDC_PORT, uitest::PortText(server.Port()));
    Type(dlg, IDC_IMEI, u"868120123456789");
    Type(dlg, IDC_PSK, kKey);
    Type(dlg, IDC_LONLAT, u"116.397128,39.916527");
    Click(dlg, IDC_CONNECT);
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    const auto &conversations = dlg.Inspector().Capture().Conversations();
    ASSERT_TRUE(WaitUntil([&] { return !conversations.empty(); }));

    // Each reply answers a frame; one has a check made with another key, one comes in two parts.
    const protocol::KeyText key = protocol::DeriveKeyText(kKey).keyText;
    const protocol::KeyText otherKey = protocol::DeriveKeyText(u"another key").keyText;
    const std::uint8_t body[] = {0x01, 0x02, 0x03, 0x04};
    const std::vector<std::uint8_t> reply = protocol::BuildFrame(0x81, 7, body, sizeof body, key);
    const std::vector<std::uint8_t> wrong = protocol::BuildFrame(0x83, 0, body, 2, otherKey);
    const auto receivedBlocks = [&] {
        const auto &segments = conversations.back().segments;
        return std::count_if(segments.begin(), segments.end(), [](const capture::TcpSegment &s) {
            return s.direction == capture::Direction::ServerToClient;
        });
    };
    std::size_t sent = 0;
    const auto exchange = [&](int button, std::size_t frameSize,
                              const std::vector<std::vector<std::uint8_t>> &answers) {
        Click(dlg, button);
        sent += frameSize;
        ASSERT_TRUE(peer->WaitForBytes(sent));
        // One receive per answer, so the parts of a split frame stay apart on the wire.
        for (const auto &answer : answers) {
            const auto before = receivedBlocks();
            ASSERT_TRUE(peer->Send(answer));
            ASSERT_TRUE(WaitUntil([&] { return receivedBlocks() > before; }));
        }
    };
    exchange(IDC_LOGIN, 44, {reply});
    exchange(IDC_HEARTBEAT, 28, {wrong});
    exchange(
        IDC_LOCATE, 44, {{reply.begin(), reply.begin() + 9}, {reply.begin() + 9, reply.end()}});
    peer->Reset();
    ASSERT_TRUE(WaitUntil([&] { return conversations.back().closed; }));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("session.pcapng")).toStdString();
    ASSERT_EQ(
        dlg.Inspector().SaveCapture(platform::FromQString(QString::fromStdString(path))), u"");

    ASSERT_EQ(conversations.size(), 1u);
    const capture::TcpConversation &session = conversations.back();
    const dissectortest::FieldValues expected = dissectortest::ExpectedFields(session, &key);
    const dissectortest::FieldValues shown = dissectortest::TsharkFields(BRELVANE_DISSECTOR, path,
        {"-o", "brelvane.tcp_port:" + std::to_string(server.Port())},
        {"BRELVANE_KEY=" + QString::fromUtf16(kKey).toStdString()});
    ASSERT_EQ(expected.at("brelvane.type").size(), 6u); // three frames each way
    const std::vector<std::string> &checks = expected.at("brelvane.check_ok");
    EXPECT_EQ(std::count(checks.begin(), checks.end(), "0"), 1); // the reply with another key
    dissectortest::ExpectSameFields(shown, expected);
    EXPECT_TRUE(boxes.Shown().empty());
}
