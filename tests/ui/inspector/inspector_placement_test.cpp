// Where 协议解析 opens: beside the main window, never over it while its screen has room, on the
// main window's screen. The rule on plain rectangles, then the real windows on the offscreen
// platform, with one screen and (in a run of their own, see CMakeLists.txt) with two.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/dialog/qt/qt_widget.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "ui/inspector/inspector.h"
#include "ui/inspector/inspector_window.h"
#include "ui/inspector/placement.h"
#include "ui/main_dialog.h"

using inspector::kPlacementGap;
using inspector::ScreenRect;

namespace {

class InspectedDialog : public CBrelvaneDlg
{
public:
    inspector::Inspector &Inspector() { return *m_inspector; }
};

TEST(InspectorPlacement, BesideTheMainWindowWhereTheScreenHasRoomElseWhereItHidesLeast)
{
    const ScreenRect screen {0, 0, 1920, 1080};
    struct Case
    {
        const char *name;
        ScreenRect main;
        int width, height;
        ScreenRect area;
        ScreenRect expected;
    };
    constexpr int g = kPlacementGap;
    const Case cases[] = {
        {"right of it", {100, 100, 400, 300}, 1000, 420, screen, {500 + g, 100, 1000, 420}},
        {"right of it, up as far as the screen's bottom asks", {100, 900, 400, 150}, 1000, 420,
            screen, {500 + g, 660, 1000, 420}},
        {"left of it when the right has no room", {1400, 100, 400, 300}, 1000, 420, screen,
            {400 - g, 100, 1000, 420}},
        {"just fits at the right", {100, 0, 400, 300}, 1420 - g, 420, screen,
            {500 + g, 0, 1420 - g, 420}},
        {"below it when neither side has room", {500, 100, 900, 300}, 1000, 420, screen,
            {500, 400 + g, 1000, 420}},
        {"above it when neither side nor below has room", {500, 600, 900, 300}, 1000, 420, screen,
            {500, 600 - g - 420, 1000, 420}},
        {"at the screen's edge, over it as little as may be", {300, 100, 1300, 900}, 1000, 420,
            screen, {920, 100, 1000, 420}},
        {"cut to a screen smaller than itself", {100, 100, 400, 300}, 3000, 2000, screen,
            {0, 0, 1920, 1080}},
        {"on the main window's screen right of the first", {2000, 50, 400, 300}, 600, 420,
            {1920, 0, 1280, 1024}, {2400 + g, 50, 600, 420}},
        {"on that screen, not back on the first", {2700, 50, 400, 300}, 600, 420,
            {1920, 0, 1280, 1024}, {2700 - g - 600, 50, 600, 420}},
        {"below it on that screen", {2000, 50, 1000, 300}, 1000, 420, {1920, 0, 1280, 1024},
            {2000, 350 + g, 1000, 420}},
        {"a screen that cannot say its size", {100, 100, 400, 300}, 1000, 420, {0, 0, 0, 0},
            {500 + g, 100, 1000, 420}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect placed = inspector::PlaceBeside(c.main, c.width, c.height, c.area);
        EXPECT_EQ(placed, c.expected)
            << placed.x << ',' << placed.y << ' ' << placed.width << 'x' << placed.height;
    }
}

bool Overlap(const QRect &a, const QRect &b)
{
    return a.intersects(b);
}

// The main window moved to `at` (frame position), then 协议解析 opened from it.
QWidget *OpenFrom(InspectedDialog &dlg, QPoint at)
{
    QWidget *main = platform::QtWidget(dlg);
    main->move(at);
    EXPECT_TRUE(dialogtest::WaitUntil([&] { return main->frameGeometry().topLeft() == at; }));
    dlg.Inspector().Show();
    QWidget *window = dlg.Inspector().Window();
    EXPECT_TRUE(dialogtest::WaitUntil([&] { return window->isVisible(); }));
    return window;
}

TEST(InspectorPlacement, OpensBesideTheRealMainWindowAndAgainEachTimeItOpens)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    QWidget *main = platform::QtWidget(dlg);
    const int room = area.width() - main->frameGeometry().width() - 2 * kPlacementGap;
    ASSERT_GT(room, 100) << "the screen leaves no room to test beside";

    // As made, the window is wider than the offscreen screen: cut to it, and kept off the main
    // window all the same.
    QWidget *window = OpenFrom(dlg, area.topLeft());
    EXPECT_TRUE(area.contains(window->frameGeometry())) << window->frameGeometry().x();
    EXPECT_FALSE(Overlap(window->frameGeometry(), main->frameGeometry()));
    // Once open it stays where it is when asked to show again.
    const QRect open = window->frameGeometry();
    main->move(area.topLeft() + QPoint(30, 30));
    dlg.Inspector().Show();
    EXPECT_EQ(window->frameGeometry(), open);

    // Closed and made smaller by the operator: each time it opens again it goes beside the main
    // window wherever that is now.
    struct Case
    {
        const char *name;
        QPoint mainAt;
        bool toTheRight;
    };
    const QSize small(room / 2 - 20, 200);
    const Case cases[] = {
        {"main at the left: to its right", area.topLeft(), true},
        {"main at the right: to its left",
            QPoint(area.right() + 1 - main->frameGeometry().width(), area.top() + 40), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->close();
        ASSERT_TRUE(dialogtest::WaitUntil([&] { return !window->isVisible(); }));
        window->resize(small);
        OpenFrom(dlg, c.mainAt);
        const QRect mainFrame = main->frameGeometry();
        const QRect placed = window->frameGeometry();
        EXPECT_TRUE(area.contains(placed));
        EXPECT_FALSE(Overlap(placed, mainFrame));
        if (c.toTheRight) {
            EXPECT_EQ(placed.left(), mainFrame.right() + 1 + kPlacementGap);
        } else {
            EXPECT_EQ(placed.right() + 1, mainFrame.left() - kPlacementGap);
        }
        EXPECT_EQ(placed.top(), mainFrame.top());
    }
    window->close();
}

// Run with two screens side by side (tests/ui/inspector/two_screens.json).
TEST(InspectorOnTwoScreens, OpensOnTheScreenOfTheMainWindow)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs the platform's two-screen configuration";
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    QWidget *main = platform::QtWidget(dlg);
    for (QScreen *screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        // At the screen's right edge, where the next screen would have room.
        const QPoint at(area.right() + 1 - main->frameGeometry().width() - 10, area.top() + 20);
        if (dlg.Inspector().Window() != nullptr)
            dlg.Inspector().Window()->close();
        QWidget *window = OpenFrom(dlg, at);
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->frameGeometry().x() << ',' << window->frameGeometry().y();
        EXPECT_FALSE(Overlap(window->frameGeometry(), main->frameGeometry()));
        window->close();
    }
}

} // namespace
