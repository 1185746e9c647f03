// Message boxes over QMessageBox.
#include "platform/dialog/message_box.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"
#include "platform/dialog/win_types.h"

namespace platform {
namespace {

MessageBoxHook &Hook()
{
    static MessageBoxHook hook;
    return hook;
}

int Show(QWidget *owner, std::u16string_view text, QMessageBox::Icon icon)
{
    const QString caption = ToQString(MessageBoxCaption());
    QMessageBox box(icon, caption, ToQString(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (Hook()) {
        QTimer::singleShot(0, &box, [&box, caption] {
            // Copied first: the hook may replace itself.
            const MessageBoxHook hook = Hook();
            if (hook) {
                ShownMessageBox shown {FromQString(box.text()), FromQString(caption),
                    static_cast<int>(box.buttons().size()), {}};
                for (const QAbstractButton *button : box.buttons())
                    shown.buttonTexts.push_back(FromQString(button->text()));
                hook(shown);
            }
            box.accept();
        });
    }
    box.exec();
    return IDOK;
}

} // namespace

MessageBoxHook SetMessageBoxHookForTest(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

// The executable's name unless the application says otherwise, as the Windows framework does.
std::u16string MessageBoxCaption()
{
    return FromQString(QCoreApplication::applicationName());
}

int ShowMessageBox(WindowHandle owner, std::u16string_view text)
{
    return Show(QtWidget(owner), text, QMessageBox::NoIcon);
}

// The application-level box carries the exclamation mark the framework adds to a plain OK box.
int AfxMessageBox(std::u16string_view text)
{
    return Show(nullptr, text, QMessageBox::Warning);
}

} // namespace platform
