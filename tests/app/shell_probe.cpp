// Starts the shell as the program's entry point does, with the command line it is given, then
// reports on stdout what the start-up made of it ("key=value" lines) and ends.
// With KVO_PROBE_THREADS set it also logs 1,000 lines from each of four threads.

#include "app/MainWindow.h"
#include "app/startup.h"
#include "hip/CommNotifier.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "ui/KvoWidget.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextStream>
#include <QTime>
#include <QTimer>

#include <thread>
#include <vector>

namespace {

constexpr int THREADS = 4;
constexpr int LINES_PER_THREAD = 1000;

void logFromThreads()
{
    const QByteArray payload(200, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < LINES_PER_THREAD; ++i)
                qInfo("T%d-%04d-%s-end", t, i, payload.constData());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

// Titles of the modal boxes the start-up showed, each answered as its default button would be.
QStringList modals;

void answerModals()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    modals.append(modal->windowTitle());
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->accept();
    else
        modal->close();
}

void report(const kvo::ui::MainWindow &window)
{
    kvo::model::KvoConfig *config = kvo::model::AppModel::instance()->configuration();
    bool viewsBound = true;
    for (const kvo::ui::KvoWidget *view : window.findChildren<kvo::ui::KvoWidget *>())
        viewsBound = viewsBound && view->config() == config;
    QTextStream out(stdout);
    out << "forcedDat=" << kvo::ui::KvoWidget::forcedExternalDatFile() << '\n'
        << "currentFile=" << window.currentFile() << '\n'
        << "unsaved=" << int(config->updated()) << '\n'
        << "viewsBound=" << int(viewsBound) << '\n'
        << "fullScreen=" << int(window.isFullScreen())
        << '\n'
        // The window shows the application's icon, decoded once at start, not a copy of its own.
        << "iconShared="
        << int(!window.windowIcon().isNull() &&
               window.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey())
        << '\n';
    for (const QString &title : std::as_const(modals))
        out << "modal=" << title << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName(QStringLiteral("kvo-tests"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("shell_probe"));
    app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
    QTimer modalAnswers;
    QObject::connect(&modalAnswers, &QTimer::timeout, &answerModals);
    modalAnswers.start(5);
    const QPointer<kvo::ui::MainWindow> window = kvo::ui::startMainWindow();

    QTimer::singleShot(0, &app, [&window] {
        qDebug("probe: debug line");
        qWarning("probe: warning line");
        kvo::hip::CommNotifier::getNotifier()->logMessage(QTime(12, 3, 7, 45), QStringLiteral("COM3-TX"),
                                                          QStringLiteral("0x 02 1A FF "), 3);
        if (qEnvironmentVariableIsSet("KVO_PROBE_THREADS"))
            logFromThreads();
        // Queued behind the log line, which the window handles first.
        QTimer::singleShot(0, qApp, [&window] {
            if (window)
                report(*window);
            QCoreApplication::exit(0);
        });
    });
    const int code = app.exec();
    delete window.data();
    return code;
}
