// The operator's side of the hostile-server tests.
#include "tests/hostile/window_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QString>

#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"
#include "res/resource.h"
#include "tests/hostile/watchdog.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "ui/main_dialog.h"

namespace hostile {

namespace {

// Destroying the window waits for its worker; anything near this is a hang, not a slow machine.
constexpr std::chrono::seconds kCloseLimit {20};

} // namespace

long SecondsFromEnvironment(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    char *end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && seconds > 0 ? seconds : fallback;
}

bool LongRun()
{
    return std::getenv("BRELVANE_HOSTILE_SECONDS") != nullptr;
}

std::chrono::milliseconds RunLength()
{
    return std::chrono::seconds(SecondsFromEnvironment("BRELVANE_HOSTILE_SECONDS", 3));
}

void ConnectWindow(CBrelvaneDlg &dlg, std::uint16_t port)
{
    dialogtest::Type(dlg, IDC_HOST, u"127.0.0.1");
    dialogtest::Type(dlg, IDC_PORT, QString::number(port).toStdU16String());
    dialogtest::Click(dlg, IDC_CONNECT);
}

std::chrono::milliseconds TimedClick(CBrelvaneDlg &dlg, int id)
{
    const auto start = std::chrono::steady_clock::now();
    dialogtest::Click(dlg, id);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
}

std::vector<std::uint8_t> HeartbeatFrame()
{
    return protocol::BuildFrame(protocol::MakeHeartbeat(), protocol::DeriveKeyText(u"").keyText);
}

bool CloseWindow(std::unique_ptr<CBrelvaneDlg> &dlg)
{
    dialogtest::PressKey(*dlg, IDC_HOST, dialogtest::Key::Escape);
    const bool ended = dialogtest::Ended(*dlg);
    DestroyWindow(dlg);
    return ended;
}

void DestroyWindow(std::unique_ptr<CBrelvaneDlg> &dlg)
{
    {
        const Watchdog bound(kCloseLimit, AbortNaming("destroying the window"));
        dlg.reset();
    }
    QCoreApplication::processEvents();
}

std::string Mismatch(
    const std::vector<std::uint8_t> &shown, const std::vector<std::uint8_t> &sent, bool prefixOnly)
{
    const auto [inShown, inSent]
        = std::mismatch(shown.begin(), shown.end(), sent.begin(), sent.end());
    const bool shownIsPrefix = inShown == shown.end();
    if (shownIsPrefix && (prefixOnly || inSent == sent.end()))
        return "";
    std::string text
        = "shown " + std::to_string(shown.size()) + " bytes, sent " + std::to_string(sent.size());
    if (!shownIsPrefix && inSent != sent.end())
        text += "; first difference at offset " + std::to_string(inShown - shown.begin());
    return text;
}

void Report(const std::string &line)
{
    std::printf("[ figures  ] %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace hostile
