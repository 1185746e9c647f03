// A multi-line edit box as a dialog holds it: Tab moves on to the next control, and Enter is the
// dialog's (it ends the dialog) unless the box wants it for a new line (ES_WANTRETURN).
#pragma once

#include <QPlainTextEdit>

namespace platform {

class MultiLineEdit : public QPlainTextEdit
{
public:
    MultiLineEdit(bool wantReturn, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_wantReturn;
};

} // namespace platform
