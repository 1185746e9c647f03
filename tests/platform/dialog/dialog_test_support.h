// Helpers for tests that drive a real dialog on Qt's offscreen platform: find a control by id,
// click it, type into it, read it, record the message boxes it shows, and wait (bounded) for
// queued work to land.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/dialog/dialog.h"
#include "platform/dialog/message_box.h"
#include "tests/support/wait_timeout.h"

class QWidget;

namespace dialogtest {

using testsupport::kWaitTimeout;

std::string Utf8(std::u16string_view text);

QWidget *Control(platform::CDialogEx &dialog, int id);
void Click(platform::CDialogEx &dialog, int id);
// Replaces the box's text by typing, as the operator does.
void Type(platform::CDialogEx &dialog, int id, const QString &text);
void PressKey(platform::CDialogEx &dialog, int id, int key);
std::u16string Text(platform::CDialogEx &dialog, int id);
bool Enabled(platform::CDialogEx &dialog, int id);

// Whether the dialog's window has been ended, and with what.
bool Ended(platform::CDialogEx &dialog);
int Result(platform::CDialogEx &dialog);

// Processes events until done() holds or the timeout passes; returns done().
bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = kWaitTimeout);

// Records the text of every message box shown while it lives; each box is dismissed with OK.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    // Runs while the box is up, before it is dismissed (for a test that acts inside it).
    void OnShown(std::function<void(const platform::ShownMessageBox &)> action);

    const std::vector<platform::ShownMessageBox> &Shown() const { return m_shown; }
    std::vector<std::string> Texts() const;

private:
    std::vector<platform::ShownMessageBox> m_shown;
    std::function<void(const platform::ShownMessageBox &)> m_action;
    platform::MessageBoxHook m_previous;
};

} // namespace dialogtest
