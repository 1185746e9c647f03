// Driving dialogs in tests.
#include "tests/platform/dialog/dialog_test_support.h"
#include "platform/dialog/qt/qt_widget.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/dialog/qt/window_text.h"

namespace dialogtest {

std::string Utf8(std::u16string_view text)
{
    return platform::ToQString(text).toStdString();
}

QWidget *Control(platform::CDialogEx &dialog, int id)
{
    platform::CWnd *item = dialog.GetDlgItem(id);
    return item != nullptr ? platform::QtWidget(*item) : nullptr;
}

void Click(platform::CDialogEx &dialog, int id)
{
    QTest::mouseClick(Control(dialog, id), Qt::LeftButton);
}

void Type(platform::CDialogEx &dialog, int id, const QString &text)
{
    QWidget *widget = Control(dialog, id);
    widget->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->clear();
    else if (auto *box = qobject_cast<QPlainTextEdit *>(widget))
        box->clear();
    QTest::keyClicks(widget, text);
}

void PressKey(platform::CDialogEx &dialog, int id, int key)
{
    QWidget *widget = Control(dialog, id);
    widget->setFocus();
    QTest::keyClick(widget, static_cast<Qt::Key>(key));
}

std::u16string Text(platform::CDialogEx &dialog, int id)
{
    return dialog.GetDlgItem(id)->GetWindowText();
}

bool Enabled(platform::CDialogEx &dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() != platform::FALSE;
}

bool Ended(platform::CDialogEx &dialog)
{
    return !platform::QtWidget(dialog)->isVisible();
}

int Result(platform::CDialogEx &dialog)
{
    return static_cast<QDialog *>(platform::QtWidget(dialog))->result();
}

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = platform::SetMessageBoxHookForTest([this](const platform::ShownMessageBox &box) {
        m_shown.push_back(box);
        if (m_action)
            m_action(box);
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    platform::SetMessageBoxHookForTest(std::move(m_previous));
}

void MessageBoxRecorder::OnShown(std::function<void(const platform::ShownMessageBox &)> action)
{
    m_action = std::move(action);
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const auto &box : m_shown)
        texts.push_back(Utf8(box.text));
    return texts;
}

} // namespace dialogtest
