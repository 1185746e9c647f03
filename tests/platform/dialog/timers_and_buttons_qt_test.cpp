// SetTimer/KillTimer/OnTimer, check boxes and radio buttons with their data exchange, and moving a
// window, on a dialog of their own. On Qt alone for now: the waits run Qt's event loop and the
// buttons are looked at as Qt's check boxes and radio buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QWidget>

#include "platform/dialog/qt/qt_widget.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/qt_controls.h"

using namespace dialogtest;
using namespace platform;

namespace {

enum : int
{
    kLoop = 30,
    kFirstRadio = 31,
    kSecondRadio = 32,
    kThirdRadio = 33,
    kOtherGroupRadio = 34,
    kOtherGroupSecond = 35,
};

constexpr ControlTemplate kControls[] = {
    {ControlKind::PushButton, kLoop, u"循环", {5, 5, 60, 10}, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::PushButton, kFirstRadio, u"甲", {5, 20, 60, 10},
        BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::PushButton, kSecondRadio, u"乙", {5, 32, 60, 10}, BS_AUTORADIOBUTTON},
    {ControlKind::PushButton, kThirdRadio, u"丙", {5, 44, 60, 10}, BS_AUTORADIOBUTTON},
    {ControlKind::PushButton, kOtherGroupRadio, u"丁", {80, 20, 60, 10},
        BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::PushButton, kOtherGroupSecond, u"戊", {80, 32, 60, 10}, BS_AUTORADIOBUTTON},
};

constexpr DialogTemplate kTemplate {
    .id = 2,
    .caption = u"计时",
    .fontName = u"MS Shell Dlg",
    .fontPointSize = 9,
    .cx = 150,
    .cy = 60,
    .style = DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    .exStyle = 0,
    .controls = kControls,
};

class TimerDialog : public CDialogEx
{
public:
    TimerDialog() : CDialogEx(kTemplate) { }

    std::vector<UINT_PTR> m_fired;
    int m_loop = BST_UNCHECKED;
    int m_choice = -1;
    int m_otherChoice = -1;
    // Called from inside OnTimer, as a handler that kills or resets timers would.
    std::function<void(UINT_PTR)> m_onTimer;

    using CDialogEx::OnCancel;

protected:
    void DoDataExchange(CDataExchange *pDX) override
    {
        DDX_Check(pDX, kLoop, m_loop);
        DDX_Radio(pDX, kFirstRadio, m_choice);
        DDX_Radio(pDX, kOtherGroupRadio, m_otherChoice);
    }
    std::span<const MessageMapEntry> GetMessageMap() const override;
    void OnTimer(UINT_PTR nIDEvent)
    {
        m_fired.push_back(nIDEvent);
        if (m_onTimer)
            m_onTimer(nIDEvent);
    }

private:
    static const MessageMapEntry messageMap[];
};

const MessageMapEntry TimerDialog::messageMap[] = {
    OnWmTimer(&TimerDialog::OnTimer),
};

std::span<const MessageMapEntry> TimerDialog::GetMessageMap() const
{
    return messageMap;
}

std::size_t Count(const std::vector<UINT_PTR> &fired, UINT_PTR id)
{
    return static_cast<std::size_t>(std::count(fired.begin(), fired.end(), id));
}

// Lets the event loop run for a while, with nothing to wait for.
void RunEventsFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

TEST(DialogTimers, ATimerCallsOnTimerWithItsIdUntilKilled)
{
    TimerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_EQ(dialog.SetTimer(7, 20), 7u);
    ASSERT_EQ(dialog.SetTimer(9, 30), 9u);
    ASSERT_TRUE(
        WaitUntil([&] { return Count(dialog.m_fired, 7) >= 3 && Count(dialog.m_fired, 9) >= 2; }));

    EXPECT_EQ(dialog.KillTimer(7), TRUE);
    EXPECT_EQ(dialog.KillTimer(7), FALSE); // no longer running
    const std::size_t sevens = Count(dialog.m_fired, 7);
    const std::size_t nines = Count(dialog.m_fired, 9);
    ASSERT_TRUE(WaitUntil([&] { return Count(dialog.m_fired, 9) >= nines + 2; }));
    EXPECT_EQ(Count(dialog.m_fired, 7), sevens);
    EXPECT_EQ(dialog.KillTimer(9), TRUE);
}

TEST(DialogTimers, AreRefusedWithoutAWindowOrWithIdZero)
{
    TimerDialog dialog;
    EXPECT_EQ(dialog.SetTimer(1, 10), 0u);
    EXPECT_EQ(dialog.KillTimer(1), FALSE);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.SetTimer(0, 10), 0u);
}

// A handler that kills its own timer, or sets it again with another period, gets no call of the
// old timer afterwards: a one-shot timer is exactly that.
TEST(DialogTimers, AHandlerMayKillOrResetItsOwnTimer)
{
    TimerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_onTimer = [&](UINT_PTR id) {
        if (id == 1)
            dialog.KillTimer(1);
        if (id == 2 && Count(dialog.m_fired, 2) == 1)
            dialog.SetTimer(2, 5000);
    };
    dialog.SetTimer(1, 10);
    dialog.SetTimer(2, 10);
    dialog.SetTimer(3, 10);
    ASSERT_TRUE(WaitUntil([&] { return Count(dialog.m_fired, 3) >= 10; }));
    EXPECT_EQ(Count(dialog.m_fired, 1), 1u);
    EXPECT_EQ(Count(dialog.m_fired, 2), 1u);
}

TEST(DialogTimers, EndDialogStopsEveryTimer)
{
    TimerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(1, 10);
    dialog.SetTimer(2, 15);
    ASSERT_TRUE(WaitUntil([&] { return Count(dialog.m_fired, 1) >= 1; }));
    dialog.OnCancel();
    const std::size_t fired = dialog.m_fired.size();
    RunEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(dialog.m_fired.size(), fired);
    EXPECT_EQ(dialog.KillTimer(1), FALSE);
}

TEST(DialogTimers, ADialogDestroyedWithTimersRunningLeavesNothingBehind)
{
    auto dialog = std::make_unique<TimerDialog>();
    ASSERT_TRUE(dialog->Create());
    dialog->SetTimer(1, 1);
    dialog->SetTimer(2, 1);
    RunEventsFor(std::chrono::milliseconds(20));
    dialog.reset();
    RunEventsFor(std::chrono::milliseconds(20)); // a late timer event would reach freed memory
}

TEST(DialogButtons, CheckBoxesAndRadioGroupsExchangeTheirState)
{
    TimerDialog dialog;
    dialog.m_loop = BST_CHECKED;
    dialog.m_choice = 2;
    dialog.m_otherChoice = -1;
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(qobject_cast<QCheckBox *>(Control(dialog, kLoop))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton *>(Control(dialog, kThirdRadio))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton *>(Control(dialog, kFirstRadio))->isChecked());

    // Clicks as the operator makes them: a radio button unchecks the others of its group only.
    Click(dialog, kLoop);
    Click(dialog, kSecondRadio);
    Click(dialog, kOtherGroupSecond);
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_loop, BST_UNCHECKED);
    EXPECT_EQ(dialog.m_choice, 1);
    EXPECT_EQ(dialog.m_otherChoice, 1);
    Click(dialog, kOtherGroupRadio);
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_choice, 1);
    EXPECT_EQ(dialog.m_otherChoice, 0);

    CButton loop;
    CDataExchange bind {&dialog, TRUE};
    DDX_Control(&bind, kLoop, loop);
    loop.SetCheck(BST_CHECKED);
    EXPECT_EQ(loop.GetCheck(), BST_CHECKED);
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_loop, BST_CHECKED);
}

TEST(DialogWindows, SetWindowPosMovesAndSizesByTheFrame)
{
    TimerDialog dialog;
    ASSERT_TRUE(dialog.Create());
    CRect before;
    dialog.GetWindowRect(&before);
    dialog.SetWindowPos(nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect moved;
    dialog.GetWindowRect(&moved);
    EXPECT_EQ(moved.left, 40);
    EXPECT_EQ(moved.top, 50);
    EXPECT_EQ(moved.Width(), before.Width());
    EXPECT_EQ(moved.Height(), before.Height());
}
