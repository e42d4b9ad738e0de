// The peer of bench_shell_startup: the least a Qt Widgets program does to put a window on the
// screen, built with the same flags as the tool.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
