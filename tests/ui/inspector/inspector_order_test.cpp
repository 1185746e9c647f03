// The order of the inspector's reports. A frame is listed and captured before anything that came
// back for it, with a time no later than its reply's, even against a server that answers at once
// (the receive worker then hears the reply before the send returns); and a frame the socket took
// only in part is kept as the part that went.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/frame.h"
#include "protocol/frame_reader.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/support/loopback_server.h"
#include "ui/inspector/inspector.h"
#include "ui/inspector/traffic_inbox.h"
#include "ui/inspector/traffic_table_model.h"
#include "ui/main_dialog.h"

using namespace dialogtest;

namespace {

class InspectedDialog : public CBrelvaneDlg
{
public:
    inspector::Inspector &Inspector() { return *m_inspector; }
};

// A server that answers every whole frame the moment it has it, on a thread of its own: type with
// the high bit set, the request's check bytes in the body, as the reference server does.
class InstantReplier
{
public:
    explicit InstantReplier(const protocol::KeyText &key)
        : m_key(key), m_listener(testsupport::ListenOnLoopback(1, m_port)),
          m_thread([this] { Run(); })
    { }
    InstantReplier(const InstantReplier &) = delete;
    InstantReplier &operator=(const InstantReplier &) = delete;
    ~InstantReplier()
    {
        Stop();
        ::close(static_cast<int>(m_listener));
    }

    // Closes the connection in order and ends the thread.
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

    std::uint16_t Port() const { return m_port; }
    static constexpr std::size_t kReplySize = 16 + 6 + 4;

private:
    // Waits for fd to be readable, looking at the stop request every 20 ms; false once stopping.
    bool AwaitReadable(int fd)
    {
        while (!m_stop.load()) {
            pollfd entry {fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Run()
    {
        if (!AwaitReadable(static_cast<int>(m_listener)))
            return;
        const int fd = ::accept(static_cast<int>(m_listener), nullptr, nullptr);
        if (fd < 0)
            return;
        protocol::FrameReader reader;
        std::vector<protocol::StreamItem> items;
        std::uint8_t buffer[4096];
        while (AwaitReadable(fd)) {
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            items.clear();
            reader.Feed(buffer, static_cast<std::size_t>(n), items);
            for (const protocol::StreamItem &item : items) {
                if (item.kind != protocol::StreamItem::Kind::Frame)
                    continue;
                std::uint8_t body[6] = {0x00, 0x01};
                std::memcpy(body + 2, item.bytes.data() + item.bytes.size() - 4, 4);
                const std::uint16_t type
                    = static_cast<std::uint16_t>((item.bytes[2] | (item.bytes[3] << 8)) | 0x80);
                const std::vector<std::uint8_t> reply
                    = protocol::BuildFrame(type, 0, body, sizeof body, m_key);
                if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL)
                    != static_cast<ssize_t>(reply.size()))
                    break;
            }
        }
        ::close(fd);
    }

    protocol::KeyText m_key;
    std::uint16_t m_port = 0;
    std::intptr_t m_listener;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

struct CapturedPacket
{
    std::int64_t timeUs = 0;
    bool fromServer = false;
    std::size_t payload = 0;
};

std::uint32_t Load32(const QByteArray &bytes, qsizetype at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return value; // written in this machine's order, as its byte-order magic says
}

// The packets of a pcapng file of raw IPv4 (the writer's one interface), in file order.
std::vector<CapturedPacket> PacketsOf(const QByteArray &file, std::uint16_t serverPort)
{
    std::vector<CapturedPacket> packets;
    qsizetype at = 0;
    while (at + 12 <= file.size()) {
        const std::uint32_t type = Load32(file, at);
        const std::uint32_t length = Load32(file, at + 4);
        if (length < 12 || at + length > file.size())
            break;
        if (type == 6) {
            const auto *ip = reinterpret_cast<const std::uint8_t *>(file.constData() + at + 28);
            const std::size_t ipHeader = (ip[0] & 0x0Fu) * 4u;
            const std::size_t total = (std::size_t {ip[2]} << 8) | ip[3];
            const std::uint8_t *tcp = ip + ipHeader;
            const std::size_t tcpHeader = (tcp[12] >> 4) * 4u;
            CapturedPacket packet;
            packet.timeUs = static_cast<std::int64_t>(
                (std::uint64_t {Load32(file, at + 12)} << 32) | Load32(file, at + 16));
            packet.fromServer = ((tcp[0] << 8) | tcp[1]) == serverPort;
            packet.payload = total - ipHeader - tcpHeader;
            packets.push_back(packet);
        }
        at += length;
    }
    return packets;
}

TEST(InspectorOrder, EveryRequestIsListedAndCapturedBeforeItsInstantReply)
{
    const protocol::KeyText key = protocol::DeriveKeyText(u"secret").keyText;
    InstantReplier server(key);
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_PSK, u"secret");
    Type(dlg, IDC_HOST, u"127.0.0.1");
    Type(dlg, IDC_PORT, QString::number(server.Port()).toStdU16String());
    Click(dlg, IDC_CONNECT);
    ASSERT_FALSE(Enabled(dlg, IDC_CONNECT));

    // Each click sends at once; the replies race the clicks' own reports.
    constexpr int kSends = 60;
    const inspector::TrafficTableModel &model = dlg.Inspector().Model();
    for (int i = 0; i < kSends; ++i)
        Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() >= 2 * kSends; }));
    dlg.Inspector().TakeReports();
    ASSERT_EQ(model.rowCount(), 2 * kSends);

    int sent = 0;
    int answered = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const inspector::TrafficRow &row = model.Row(r);
        if (r > 0) {
            EXPECT_LE(model.Row(r - 1).at, row.at);
        }
        if (row.direction == inspector::RowDirection::Sent) {
            ++sent;
            continue;
        }
        ++answered;
        EXPECT_LE(answered, sent) << "a reply listed before its request";
        ASSERT_TRUE(row.requestAt);
        EXPECT_LE(*row.requestAt, row.at);
        ASSERT_TRUE(row.roundTrip);
        EXPECT_GE(row.roundTrip->count(), 0);
    }
    EXPECT_EQ(answered, kSends);

    // The saved file in its own order: no reply's bytes before its request's, times never going
    // back.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("order.pcapng"));
    ASSERT_EQ(dlg.Inspector().SaveCapture(path.toStdU16String()), u"");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::vector<CapturedPacket> packets = PacketsOf(saved.readAll(), server.Port());
    ASSERT_FALSE(packets.empty());
    constexpr std::size_t kHeartbeatSize = 16 + 8 + 4;
    std::size_t requestBytes = 0;
    std::size_t replyBytes = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_LE(packets[i - 1].timeUs, packets[i].timeUs);
        }
        (packets[i].fromServer ? replyBytes : requestBytes) += packets[i].payload;
        // Replies so far never outnumber the requests so far.
        EXPECT_LE(replyBytes * kHeartbeatSize, requestBytes * InstantReplier::kReplySize);
    }
    EXPECT_EQ(requestBytes, kSends * kHeartbeatSize);
    EXPECT_EQ(replyBytes, kSends * InstantReplier::kReplySize);

    server.Stop();
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dlg, IDC_CONNECT); }));
}

// A send the socket took only in part is reported whole before it goes and cut afterwards: the
// inbox keeps what went, and takes a frame that did not go at all back.
TEST(InspectorOrder, AFrameSentOnlyInPartIsKeptAsThePartThatWent)
{
    struct Case
    {
        const char *name;
        std::size_t taken;
        std::size_t keptBytes; // 0: no row for it at all
    };
    const Case cases[] = {
        {"part of it", 10, 10},
        {"nothing", 0, 0},
    };
    const net::TrafficClock::time_point at {std::chrono::seconds(1'800'000'000)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inspector::TrafficInbox inbox([] {});
        const std::vector<std::uint8_t> earlier(28, 1);
        const std::vector<std::uint8_t> frame(44, 2);
        const std::vector<std::uint8_t> block(5, 3);
        inbox.OnSent(at, earlier);
        inbox.OnSent(at, frame);
        inbox.OnReceived(at, block); // the worker's report may come between
        inbox.OnSendCut(c.taken);
        const std::vector<inspector::TrafficEvent> events = inbox.Take();
        std::vector<std::size_t> sizes;
        for (const inspector::TrafficEvent &event : events)
            sizes.push_back(event.bytes.size());
        const std::vector<std::size_t> expected = c.keptBytes == 0
            ? std::vector<std::size_t> {28, 5}
            : std::vector<std::size_t> {28, c.keptBytes, 5};
        EXPECT_EQ(sizes, expected);
    }
}

} // namespace
