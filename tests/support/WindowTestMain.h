#pragma once

#include <QApplication>
#include <QTest>

// main() for a test program that creates the main window. The window reads the program's command
// line as files to open, so Qt Test's arguments (function names, options) go to Qt Test only: the
// application sees the program's name alone. Otherwise as QTEST_MAIN.
#define KVO_WINDOW_TEST_MAIN(TestObject)                                                                     \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        int appArgc = 1;                                                                                     \
        QApplication app(appArgc, argv);                                                                     \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
