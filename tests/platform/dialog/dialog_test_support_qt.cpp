// Driving dialogs in tests on Qt's offscreen platform, as a person would with mouse and keyboard.
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/qt_controls.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"

namespace dialogtest {
namespace {

// Finds a dialog's widgets by control id, feeds them mouse and key events through QTest, and reads
// their state back as plain values. Helpers that take a dialog and an id go through Control, or
// through Box when they need the multi-line editor. Those that take a window handle work on that
// widget or search its children. Nothing is kept between calls, and the id has to name a control
// the dialog really has.
struct QtKeyPress
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Qt tells the two Enter keys apart: the main one is Key_Return, the keypad's is Key_Enter with
// KeypadModifier. Escape leaves the switch for the last return.
QtKeyPress QtKeyOf(Key key)
{
    switch (key) {
    case Key::Enter:
        return {Qt::Key_Return, Qt::NoModifier};
    case Key::KeypadEnter:
        return {Qt::Key_Enter, Qt::KeypadModifier};
    case Key::Escape:
        break;
    }
    return {Qt::Key_Escape, Qt::NoModifier};
}

// Null when the control is no QPlainTextEdit, for instance a one-line QLineEdit, so the selection
// and scroll helpers need the id of a multi-line box.
QPlainTextEdit *Box(platform::CDialogEx &dialog, int id)
{
    return qobject_cast<QPlainTextEdit *>(Control(dialog, id));
}

} // namespace

QWidget *Control(platform::CDialogEx &dialog, int id)
{
    platform::CWnd *item = dialog.GetDlgItem(id);
    return item != nullptr ? platform::QtWidget(*item) : nullptr;
}

void Click(platform::CDialogEx &dialog, int id)
{
    QTest::mouseClick(Control(dialog, id), Qt::LeftButton);
}

// Replaces the text instead of adding to it: the box is emptied first, then gets one key click per
// character. The two casts are needed because QWidget itself has no clear().
void Type(platform::CDialogEx &dialog, int id, std::u16string_view text)
{
    QWidget *widget = Control(dialog, id);
    widget->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->clear();
    else if (auto *box = qobject_cast<QPlainTextEdit *>(widget))
        box->clear();
    QTest::keyClicks(widget, platform::ToQString(text));
}

// A key the widget leaves unhandled travels up to its parents, which is how Enter in a one-line
// box can reach the dialog.
void PressKey(platform::CDialogEx &dialog, int id, Key key)
{
    QWidget *widget = Control(dialog, id);
    widget->setFocus();
    const QtKeyPress press = QtKeyOf(key);
    QTest::keyClick(widget, press.key, press.modifiers);
}

// Hidden counts as ended, so this is also true of a dialog that has not been shown yet.
bool Ended(platform::CDialogEx &dialog)
{
    return !platform::QtWidget(dialog)->isVisible();
}

// The cast is unchecked: the dialog's widget must be a QDialog.
int Result(platform::CDialogEx &dialog)
{
    return static_cast<QDialog *>(platform::QtWidget(dialog))->result();
}

void PressCloseBox(platform::CDialogEx &dialog)
{
    platform::QtWidget(dialog)->close();
}

bool HasIcon(platform::CDialogEx &dialog)
{
    return !platform::QtWidget(dialog)->windowIcon().isNull();
}

void Select(platform::CDialogEx &dialog, int id, int start, int end)
{
    QPlainTextEdit *box = Box(dialog, id);
    QTextCursor selection = box->textCursor();
    // This moves anchor and caret together; the next call moves the caret alone, so 2 and 2 select
    // nothing and put the caret after the second character.
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the box changes only here.
    box->setTextCursor(selection);
}

std::u16string SelectedText(platform::CDialogEx &dialog, int id)
{
    // Qt puts U+2029, not a newline, where the selection crosses a line break.
    return Box(dialog, id)->textCursor().selectedText().toStdU16String();
}

void PressCtrlEnd(platform::CDialogEx &dialog, int id)
{
    QPlainTextEdit *box = Box(dialog, id);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
}

ScrollPosition VerticalScroll(platform::CDialogEx &dialog, int id)
{
    const QScrollBar *bar = Box(dialog, id)->verticalScrollBar();
    return {bar->value(), bar->maximum()};
}

void ScrollTo(platform::CDialogEx &dialog, int id, int value)
{
    Box(dialog, id)->verticalScrollBar()->setValue(value);
}

std::vector<std::u16string> SystemMenuTexts(platform::CDialogEx &dialog)
{
    std::vector<std::u16string> texts;
    if (platform::CMenu *menu = dialog.GetSystemMenu(platform::FALSE)) {
        // A separator gives an empty string, so indexes in the result match the menu's entries.
        for (const QAction *action : platform::QtMenu(*menu)->actions())
            texts.push_back(
                action->isSeparator() ? std::u16string() : action->text().toStdU16String());
    }
    return texts;
}

void ChooseSystemMenuEntry(platform::CDialogEx &dialog, platform::UINT command)
{
    platform::CMenu *menu = dialog.GetSystemMenu(platform::FALSE);
    for (QAction *action : platform::QtMenu(*menu)->actions()) {
        if (action->data().toUInt() == command) {
            action->trigger();
            // Stops at the first match, as the triggered command may end the dialog. A command
            // that no entry carries does nothing.
            return;
        }
    }
}

void ProcessEvents()
{
    QCoreApplication::processEvents();
}

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

std::u16string WindowTitle(platform::WindowHandle window)
{
    return platform::QtWidget(window)->windowTitle().toStdU16String();
}

void PressKeyIn(platform::WindowHandle window, Key key)
{
    const QtKeyPress press = QtKeyOf(key);
    QTest::keyClick(platform::QtWidget(window), press.key, press.modifiers);
}

// Labels come first and buttons after them, whatever their order on screen.
std::vector<std::u16string> ChildTexts(platform::WindowHandle window)
{
    std::vector<std::u16string> texts;
    for (const QLabel *label : platform::QtWidget(window)->findChildren<QLabel *>())
        texts.push_back(label->text().toStdU16String());
    for (const QPushButton *button : platform::QtWidget(window)->findChildren<QPushButton *>())
        texts.push_back(button->text().toStdU16String());
    return texts;
}

bool ClickButton(platform::WindowHandle window, std::u16string_view text)
{
    for (QPushButton *button : platform::QtWidget(window)->findChildren<QPushButton *>()) {
        if (button->text() == platform::ToQString(text)) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Leaves the loop at once, since the click may close the window and take its buttons
            // with it.
            return true;
        }
    }
    return false;
}

bool WaitCursorShown()
{
    // Null when no override is set; a cursor set on a single widget is not seen here.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

bool MessageBoxUp()
{
    // True for whatever modal widget is active, a modal dialog included.
    return QApplication::activeModalWidget() != nullptr;
}

} // namespace dialogtest
