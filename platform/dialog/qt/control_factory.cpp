// Template controls as Qt widgets.
#include "platform/dialog/qt/control_factory.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/dialog/qt/dialog_font.h"
#include "platform/dialog/qt/multi_line_edit.h"
#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"

namespace platform {
namespace {

// The size Windows draws an icon control at, whatever the template says (SS_ICON).
constexpr int kSystemIconSize = 32;

// A Windows check box or radio button takes a click anywhere in its rectangle; Qt's only on the
// mark and the text.
template <class Button> class WholeAreaButton : public Button
{
public:
    using Button::Button;

protected:
    bool hitButton(const QPoint &pos) const override { return this->rect().contains(pos); }
};

QWidget *CreateButton(
    const ControlTemplate &control, QWidget *parent, const std::function<void(int id)> &clicked)
{
    // A check box or radio button clicks as a push button does, and checks itself first.
    QAbstractButton *button = nullptr;
    const DWORD type = control.style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        button = new WholeAreaButton<QCheckBox>(ToQString(control.text), parent);
    } else if (type == BS_AUTORADIOBUTTON) {
        button = new WholeAreaButton<QRadioButton>(ToQString(control.text), parent);
    } else {
        auto *push = new QPushButton(ToQString(control.text), parent);
        // Enter belongs to the dialog: no button takes it over for itself.
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        button = push;
    }
    QObject::connect(
        button, &QAbstractButton::clicked, button, [clicked, id = control.id] { clicked(id); });
    return button;
}

QWidget *CreateEdit(const ControlTemplate &control, QWidget *parent)
{
    if ((control.style & ES_MULTILINE) == 0) {
        auto *line = new QLineEdit(parent);
        line->setFrame((control.style & WS_BORDER) != 0);
        line->setReadOnly((control.style & ES_READONLY) != 0);
        if (control.style & ES_PASSWORD)
            line->setEchoMode(QLineEdit::Password);
        return line;
    }
    auto *box = new MultiLineEdit((control.style & ES_WANTRETURN) != 0, parent);
    box->setFrameShape((control.style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    // ES_AUTOHSCROLL: long lines scroll rather than wrap.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(
        (control.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (control.style & ES_READONLY) {
        box->setReadOnly(true);
        // Read-only as a Windows edit box is: the text can still be selected and copied by
        // keyboard.
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Nobody undoes a read-only box; keeping history would hold a second copy of every reply.
        box->setUndoRedoEnabled(false);
    }
    return box;
}

QWidget *CreateIcon(const ControlTemplate &control, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(LoadIconResource({control.iconId}).pixmap(kSystemIconSize, kSystemIconSize));
    return label;
}

QWidget *CreateLabel(const ControlTemplate &control, QWidget *parent)
{
    auto *label = new QLabel(ToQString(control.text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

QWidget *CreateControl(const ControlTemplate &control, QWidget *parent, DialogBaseUnits units,
    const std::function<void(int id)> &clicked)
{
    QWidget *widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
        widget = CreateButton(control, parent, clicked);
        break;
    case ControlKind::Edit:
        widget = CreateEdit(control, parent);
        break;
    case ControlKind::Icon:
        widget = CreateIcon(control, parent);
        break;
    case ControlKind::Label:
        widget = CreateLabel(control, parent);
        break;
    }
    QRect rect = ToQRect(MapDialogRect(control.rect, units));
    if (control.kind == ControlKind::Icon)
        rect.setSize(QSize(kSystemIconSize, kSystemIconSize));
    widget->setGeometry(rect);
    widget->setFocusPolicy((control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    return widget;
}

} // namespace platform
