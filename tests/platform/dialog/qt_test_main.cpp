// main for the window tests: a real QApplication (on whatever platform QT_QPA_PLATFORM names, the
// offscreen one under CTest) around the GoogleTest run. Listing the tests needs no display.
#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!GTEST_FLAG_GET(list_tests))
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
