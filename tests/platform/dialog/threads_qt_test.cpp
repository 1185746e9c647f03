// A dialog destroyed with calls from a worker still queued: Qt's guarded pointer shows the box is
// gone before anything queued could reach it.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/dialog/qt/qt_widget.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

TEST(ControlThreads, CallsStillQueuedWhenTheDialogIsDestroyedNeverReachItsWidgets)
{
    auto dialog = std::make_unique<TestDialog>();
    ASSERT_TRUE(dialog->Create());
    std::thread worker([&dialog] {
        for (int i = 0; i < 100; ++i)
            dialog->m_editReadOnly.AppendText(u"late\r\n");
    });
    worker.join();
    QPointer<QPlainTextEdit> edit
        = qobject_cast<QPlainTextEdit *>(platform::QtWidget(dialog->m_editReadOnly));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->toPlainText().isEmpty()) << "the calls ran before the dialog went";
    dialog->EndDialog(platform::IDCANCEL);
    dialog.reset();
    EXPECT_TRUE(edit.isNull());
    QCoreApplication::processEvents(); // nothing left to run on freed widgets
}
