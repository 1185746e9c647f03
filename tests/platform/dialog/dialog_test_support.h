// Helpers for tests that drive a real dialog, written once for both backends: find a control by id,
// click it, type into it, press the dialog manager's keys, read it, look at an edit box's selection
// and view, record the message boxes it shows, and wait (bounded) for queued work to land. On Qt
// they act on the offscreen platform's widgets as a person would; on Windows they send the controls
// the messages the system sends them (BM_CLICK, WM_SETTEXT, WM_KEYDOWN through the dialog manager),
// with no display at all.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/message_box.h"
#include "tests/support/wait_timeout.h"

namespace dialogtest {

using testsupport::kWaitTimeout;

std::string Utf8(std::u16string_view text);

// The keys the dialog manager gives a meaning to.
enum class Key
{
    Enter,
    KeypadEnter,
    Escape,
};

void Click(platform::CDialogEx &dialog, int id);
// Replaces the box's text as the operator does (by typing on Qt, which types ASCII only; by
// WM_SETTEXT on Windows).
void Type(platform::CDialogEx &dialog, int id, std::u16string_view text);
void PressKey(platform::CDialogEx &dialog, int id, Key key);
std::u16string Text(platform::CDialogEx &dialog, int id);
bool Enabled(platform::CDialogEx &dialog, int id);

// Whether the dialog's window has been ended, and with what.
bool Ended(platform::CDialogEx &dialog);
int Result(platform::CDialogEx &dialog);
// What the window's close box does.
void PressCloseBox(platform::CDialogEx &dialog);
// Whether the window carries an icon for its title bar.
bool HasIcon(platform::CDialogEx &dialog);

// An edit box's selection, in characters of its text as the box counts them ("\r\n" inside a
// line is not involved: tests select within the first line).
void Select(platform::CDialogEx &dialog, int id, int start, int end);
std::u16string SelectedText(platform::CDialogEx &dialog, int id);
// Ctrl+End in a box: the caret to the end of the text, the view to the bottom.
void PressCtrlEnd(platform::CDialogEx &dialog, int id);

// A multi-line box's vertical scrolling: where the view is and the furthest it can go, in the
// backend's own steps (pixels on Qt, lines on Windows); 0 is the top.
struct ScrollPosition
{
    int value = 0;
    int maximum = 0;
};
ScrollPosition VerticalScroll(platform::CDialogEx &dialog, int id);
void ScrollTo(platform::CDialogEx &dialog, int id, int value);

// The system menu's entries, in order, as texts; a separator is an empty text.
std::vector<std::u16string> SystemMenuTexts(platform::CDialogEx &dialog);
// Chooses the entry with this command, as the operator does from the menu.
void ChooseSystemMenuEntry(platform::CDialogEx &dialog, platform::UINT command);

// Processes what is pending for the window thread now.
void ProcessEvents();
// Processes events until done() holds or the timeout passes; returns done().
bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = kWaitTimeout);

// A window the test did not make (a modal one the application opened), by its handle.
std::u16string WindowTitle(platform::WindowHandle window);
void PressKeyIn(platform::WindowHandle window, Key key);
// The texts of its labels and buttons.
std::vector<std::u16string> ChildTexts(platform::WindowHandle window);
// Clicks its button of this text; returns whether there was one.
bool ClickButton(platform::WindowHandle window, std::u16string_view text);

// Whether the application shows the wait cursor now.
bool WaitCursorShown();

// Whether a message box is up over the application right now.
bool MessageBoxUp();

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
    // Every shown box's button texts, in order, as UTF-8.
    std::vector<std::string> ButtonTexts() const;

private:
    std::vector<platform::ShownMessageBox> m_shown;
    std::function<void(const platform::ShownMessageBox &)> m_action;
    platform::MessageBoxHook m_previous;
};

} // namespace dialogtest
