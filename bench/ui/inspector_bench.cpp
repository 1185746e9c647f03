// The 协议解析 window under a flood: how many rows a second it takes in while a server on 127.0.0.1
// sends as fast as the window reads, and how long a click on the main window then waits to be
// handled, beside the same click on an idle window (the reference, same run). Two floods: pseudo-
// random bytes as a hostile server sends them (few, long rows of other bytes) and whole 20-byte
// frames (the most rows the bytes can make). Each with the inspector's window open and closed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "bench/ui/reply_streamer.h"
#include "platform/dialog/qt/qt_widget.h"
#include "protocol/frame.h"
#include "res/resource.h"
#include "ui/inspector/inspector.h"
#include "ui/inspector/traffic_table_model.h"
#include "ui/inspector/inspector_window.h"
#include "ui/main_dialog.h"

namespace {

using std::chrono::milliseconds;

class InspectedDialog : public CBrelvaneDlg
{
public:
    inspector::Inspector &Inspector() { return *m_inspector; }
};

enum class Flood
{
    None,
    HostileBytes,
    WholeFrames
};

// The bytes a flood repeats. Pseudo-random ones come with a small send buffer, which keeps the
// flood close behind what the window has read.
std::unique_ptr<bench::ReplyStreamer> FloodServer(Flood flood)
{
    std::vector<std::uint8_t> bytes;
    if (flood == Flood::HostileBytes) {
        std::mt19937 random(8);
        bytes.resize(1 << 20);
        for (std::uint8_t &byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        return std::make_unique<bench::ReplyStreamer>(std::move(bytes), 16384);
    }
    const std::vector<std::uint8_t> one = protocol::BuildFrame(0x81, 1, nullptr, 0, {});
    while (bytes.size() < 4000)
        bytes.insert(bytes.end(), one.begin(), one.end());
    return std::make_unique<bench::ReplyStreamer>(std::move(bytes));
}

void ProcessEventsFor(milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Posts a click on 心跳 and processes events until its handler has shown the frame.
void PostedClick(InspectedDialog &dlg)
{
    QWidget *button = platform::QtWidget(*dlg.GetDlgItem(IDC_HEARTBEAT));
    platform::CWnd *frame = dlg.GetDlgItem(IDC_FRAME);
    frame->SetWindowText(u"");
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    QCoreApplication::postEvent(button,
        new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button,
        new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    while (frame->GetWindowText().empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Connect(InspectedDialog &dlg, std::uint16_t port)
{
    dlg.GetDlgItem(IDC_HOST)->SetWindowText(u"127.0.0.1");
    dlg.GetDlgItem(IDC_PORT)->SetWindowText(QString::number(port).toStdU16String());
    qobject_cast<QPushButton *>(platform::QtWidget(*dlg.GetDlgItem(IDC_CONNECT)))->click();
}

std::size_t RowsTaken(InspectedDialog &dlg)
{
    inspector::TrafficTableModel &model = dlg.Inspector().Model();
    return static_cast<std::size_t>(model.rowCount()) + model.Dropped();
}

void ClickWhileFlooded(benchmark::State &state, Flood flood, bool inspectorShown)
{
    InspectedDialog dlg;
    dlg.Create();
    if (inspectorShown)
        dlg.Inspector().Show();

    std::unique_ptr<bench::ReplyStreamer> server;
    if (flood != Flood::None) {
        server = FloodServer(flood);
        Connect(dlg, server->Port());
        if (!server->StartStreaming()) {
            state.SkipWithError("no connection");
            return;
        }
    }
    // Rows a second are counted from the flood's start: two seconds of the window left to itself,
    // then the clicks. (Not longer: every click reads the whole reply box, which the flood grows.)
    const auto started = std::chrono::steady_clock::now();
    if (flood != Flood::None)
        ProcessEventsFor(milliseconds(2000));
    for (auto _ : state)
        PostedClick(dlg);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.counters["rows/s"] = static_cast<double>(RowsTaken(dlg)) / elapsed.count();
    state.counters["rows kept"] = dlg.Inspector().Model().rowCount();
    // Each click reads the reply box whole, so its size is part of the click's figure.
    state.SetLabel(std::to_string(dlg.GetDlgItem(IDC_REPLY)->GetWindowText().size() / 1024)
        + " K chars in reply box");

    if (server)
        server->Stop();
}

// The argument: 1 with the inspector's window open, 0 with it closed (it records all the same).
void ClickIdle(benchmark::State &state)
{
    ClickWhileFlooded(state, Flood::None, state.range(0) != 0);
}

void ClickUnderHostileFlood(benchmark::State &state)
{
    ClickWhileFlooded(state, Flood::HostileBytes, state.range(0) != 0);
}

void ClickUnderFrameFlood(benchmark::State &state)
{
    ClickWhileFlooded(state, Flood::WholeFrames, state.range(0) != 0);
}

} // namespace

BENCHMARK(ClickIdle)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();
BENCHMARK(ClickUnderHostileFlood)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseRealTime();
BENCHMARK(ClickUnderFrameFlood)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseRealTime();

int main(int argc, char **argv)
{
    // Run by hand, possibly with no display: the offscreen platform paints all the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
