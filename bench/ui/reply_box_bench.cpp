// The reply box grows with everything the server sends, so showing one more block must cost the
// block, not the box. Measures one 1,000-byte block (its hex text, about 3 KB) added to a reply box
// already holding 10 KB and 3 MB, painted, in two ways in the same run:
//   Append        - what the window does: an insertion at the end of the box;
//   TakeAndSetAll - the reference: take the box's whole text, append, set it all back.
// And the window's responsiveness: how long a click posted to the window waits to be handled while
// a server on 127.0.0.1 streams replies as fast as the worker takes them, beside the same click on
// an idle window.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "bench/ui/reply_streamer.h"
#include "platform/dialog/qt/qt_widget.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "ui/main_dialog.h"

namespace {

std::u16string BlockText()
{
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return protocol::HexDump(bytes) + u"\r\n";
}

// Reply-box text of about size characters, made of whole blocks as the worker would leave it.
std::u16string BoxText(std::size_t size)
{
    const std::u16string block = BlockText();
    std::u16string text;
    while (text.size() + block.size() <= size)
        text += block;
    text.append(block, 0, size - text.size());
    return text;
}

QPlainTextEdit *ReplyBox(CBrelvaneDlg &dlg)
{
    return qobject_cast<QPlainTextEdit *>(platform::QtWidget(*dlg.GetDlgItem(IDC_REPLY)));
}

void Append(benchmark::State &state)
{
    CBrelvaneDlg dlg;
    dlg.Create();
    const std::u16string block = BlockText();
    dlg.AppendReply(BoxText(static_cast<std::size_t>(state.range(0))));
    QCoreApplication::processEvents();
    QPlainTextEdit *box = ReplyBox(dlg);
    const int startLength = box->document()->characterCount();
    for (auto _ : state) {
        dlg.AppendReply(block);
        QCoreApplication::processEvents();

        // Back to the starting size, so every block meets the same box.
        state.PauseTiming();
        QTextCursor added(box->document());
        added.setPosition(startLength - 1);
        added.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        added.removeSelectedText();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (box->document()->characterCount() != startLength)
        state.SkipWithError("the box did not return to its starting size");
}

void TakeAndSetAll(benchmark::State &state)
{
    CBrelvaneDlg dlg;
    dlg.Create();
    const std::u16string block = BlockText();
    const std::u16string start = BoxText(static_cast<std::size_t>(state.range(0)));
    platform::CWnd *box = dlg.GetDlgItem(IDC_REPLY);
    box->SetWindowText(start);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        std::u16string text = box->GetWindowText();
        text += block;
        box->SetWindowText(text);
        QCoreApplication::processEvents();

        state.PauseTiming();
        box->SetWindowText(start);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Posts a click on 心跳 and processes events until its handler has shown the frame.
void PostedClick(benchmark::State &state, bool streaming)
{
    bench::ReplyStreamer server;
    CBrelvaneDlg dlg;
    dlg.Create();
    dlg.GetDlgItem(IDC_HOST)->SetWindowText(u"127.0.0.1");
    dlg.GetDlgItem(IDC_PORT)->SetWindowText(QString::number(server.Port()).toStdU16String());

    if (streaming) {
        qobject_cast<QPushButton *>(platform::QtWidget(*dlg.GetDlgItem(IDC_CONNECT)))->click();
        if (!server.StartStreaming()) {
            state.SkipWithError("no connection");
            return;
        }
        // Let the reply box fill for a while first.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QWidget *button = platform::QtWidget(*dlg.GetDlgItem(IDC_HEARTBEAT));
    platform::CWnd *frame = dlg.GetDlgItem(IDC_FRAME);
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    for (auto _ : state) {
        state.PauseTiming();
        frame->SetWindowText(u"");
        state.ResumeTiming();
        QCoreApplication::postEvent(button,
            new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button,
            new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        while (frame->GetWindowText().empty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (streaming) {
        state.SetLabel(
            std::to_string(ReplyBox(dlg)->document()->characterCount() / 1024) + " K chars in box");
        server.Stop();
    }
}

void ClickIdle(benchmark::State &state)
{
    PostedClick(state, false);
}

void ClickWhileStreaming(benchmark::State &state)
{
    PostedClick(state, true);
}

} // namespace

BENCHMARK(Append)->Arg(10 * 1024)->Arg(3 * 1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(TakeAndSetAll)->Arg(10 * 1024)->Arg(3 * 1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClickIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClickWhileStreaming)->Unit(benchmark::kMicrosecond)->Iterations(200);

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
