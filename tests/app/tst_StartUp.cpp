/*
 * Runs the shell probe as a child process for each case and checks its exit code, its stderr, and
 * the lines it reports on stdout. Before each test, init makes a fresh temporary home.
 * storeSettings writes the probe's settings file into that home, and runProbe then starts the
 * probe with its config directory pointed there, so the settings must be stored before the run.
 * The data-driven commandLine test covers options, stored arguments and project paths. Two further
 * tests check that a debug file is appended to and that its lines stay whole when threads are
 * enabled.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The program's start-up and command line, run in a process of its own for each case: the probe
// starts the shell as the entry point does and reports what it made of its arguments.
class tst_StartUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void commandLine_data();
    void commandLine();
    void debugFileIsAppendedTo();
    void debugFileLinesStayWhole();

private:
    struct Run
    {
        // Stays -1 when the probe timed out or did not exit normally, so it never matches any
        // expected code in the table, which only uses 0 and 1.
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run runProbe(const QStringList &args, const QString &workingDir = QString(), bool threads = false);
    void storeSettings(const QStringList &storedArgs);

    // Replaced in every init, so each case starts with an empty config and working directory; the
    // previous QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_home;
};

namespace {

const QString HIP_LINE = QStringLiteral("12:03:07,045 COM3-TX 0x 02 1A FF");
const QString UPGRADE_FIXTURE = QStringLiteral(KVO_TEST_DATA_DIR "/upgrade-1.2.4.vltmox");

} // namespace

void tst_StartUp::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void tst_StartUp::storeSettings(const QStringList &storedArgs)
{
    // The probe's own settings store, in the format the store keeps on this system.
    QSettings settings(m_home->filePath(QStringLiteral("config/kvo-tests/shell_probe.conf")),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("Main/logWindowShown"),
                      true); // the log is on, so its lines reach the output
    // With no stored arguments the key is left out entirely rather than written as an empty list.
    if (!storedArgs.isEmpty())
        settings.setValue(QStringLiteral("Main/args"), storedArgs);
    // Syncing before reading the status makes a failed write show up here instead of passing
    // silently.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

tst_StartUp::Run tst_StartUp::runProbe(const QStringList &args, const QString &workingDir, bool threads)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The settings file storeSettings wrote under config/kvo-tests lies inside this folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // These are removed so the caller's logging rules or message pattern cannot change the stderr
    // lines that errHas and errLacks search.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    env.remove(QStringLiteral("KVO_VBOARD_REGISTRY"));
    // Only debugFileLinesStayWhole sets this.
    if (threads)
        env.insert(QStringLiteral("KVO_PROBE_THREADS"), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    // An empty workingDir falls back to the temporary home; commandLine's rows with an empty
    // directory stay empty after cleanPath, so they land here too.
    probe.setWorkingDirectory(workingDir.isEmpty() ? m_home->path() : workingDir);
    probe.start(QStringLiteral(SHELL_PROBE), args);
    Run run;
    // On a timeout the probe is killed and the default Run is returned, with exitCode -1 and empty
    // output, so the test fails on the exit code.
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        qWarning("the probe did not end");
        return run;
    }
    run.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    run.out = QString::fromUtf8(probe.readAllStandardOutput());
    run.err = QString::fromUtf8(probe.readAllStandardError());
    return run;
}

void tst_StartUp::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("errHas");
    QTest::addColumn<QStringList>("errLacks");
    QTest::addColumn<QStringList>("report");

    const QStringList none;
    const QString here;
    QTest::newRow("unknown option") << QStringList{"-x"} << none << here << 1
                                    << QStringList{"Unknown option 'x'"} << none << none;
    QTest::newRow("no help option") << QStringList{"--help"} << none << here << 1
                                    << QStringList{"Unknown option 'help'"} << none << none;
    // The unknown command-line option still ends the run with 1, even though a valid option is
    // stored.
    QTest::newRow("unknown option beats stored ones")
        << QStringList{"-x"} << QStringList{"--with-debug"} << here << 1 << QStringList{"Unknown option 'x'"}
        << none << none;
    // Each report entry must equal a whole stdout line, so "forcedDat=" means no file was forced.
    QTest::newRow("plain start silences debug")
        << none << none << here << 0 << QStringList{"probe: warning line"} << QStringList{"probe: debug line"}
        << QStringList{"forcedDat=",   "currentFile=", "unsaved=0",
                       "viewsBound=1", "fullScreen=0", "iconShared=1"};
    QTest::newRow("stored with-debug")
        << none << QStringList{"--with-debug"} << here << 0
        << QStringList{"probe: debug line", "Stored argument applied: --with-debug"} << none << none;
    QTest::newRow("stored unknown option ignored")
        << none << QStringList{"--bogus", "-w"} << here << 0
        << QStringList{"Stored argument ignored: --bogus", "Stored argument applied: -w", "probe: debug line"}
        << none << none;
    QTest::newRow("hip log alone is filtered")
        << QStringList{"-e"} << none << here << 0 << none << QStringList{HIP_LINE} << none;
    QTest::newRow("hip log with debug")
        << QStringList{"-e", "-w"} << none << here << 0 << QStringList{HIP_LINE} << none << none;
    QTest::newRow("forced dat file unchanged")
        << QStringList{"--use-dat", "C:\\boards\\my board.dat"} << none << here << 0 << none << none
        << QStringList{"forcedDat=C:\\boards\\my board.dat"};
    // The stored b.dat overrides a.dat from the command line, and stderr says so.
    QTest::newRow("stored value wins")
        << QStringList{"--use-dat", "a.dat"} << QStringList{"--use-dat", "b.dat"} << here << 0
        << QStringList{"Stored argument applied: --use-dat b.dat"} << none << QStringList{"forcedDat=b.dat"};
    QTest::newRow("project file after the default")
        << QStringList{UPGRADE_FIXTURE} << none << here << 0 << none << none
        << QStringList{"currentFile=" + UPGRADE_FIXTURE, "unsaved=1", "viewsBound=1",
                       "modal=Load file warning"};
    // The working directory resolves to the data directory's parent, so the relative path with
    // backslashes must reach the same fixture as the absolute one.
    QTest::newRow("relative project path with backslashes")
        << QStringList{"data\\upgrade-1.2.4.vltmox"} << none << QStringLiteral(KVO_TEST_DATA_DIR "/..") << 0
        << none << none
        << QStringList{"currentFile=" + UPGRADE_FIXTURE, "unsaved=1", "modal=Load file warning"};
    QTest::newRow("full screen") << QStringList{"-f"} << none << here << 0 << none << none
                                 << QStringList{"fullScreen=1"};
    // Failing to open the debug file is only a message: the exit code is still 0 and warnings keep
    // going to stderr.
    QTest::newRow("debug file that cannot be opened")
        << QStringList{"-o", "/nonexistent-folder/debug.log"} << none << here << 0
        << QStringList{"Can't open debug file", "probe: warning line"} << none << none;
}

void tst_StartUp::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, stored);
    QFETCH(QString, workingDir);
    QFETCH(int, exitCode);
    QFETCH(QStringList, errHas);
    QFETCH(QStringList, errLacks);
    QFETCH(QStringList, report);
    storeSettings(stored);

    // cleanPath resolves the "/.." of the backslash row; an empty string stays empty.
    const Run run = runProbe(args, QDir::cleanPath(workingDir));
    QCOMPARE(run.exitCode, exitCode);
    for (const QString &text : errHas)
        QVERIFY2(run.err.contains(text), qPrintable(text + " is missing from:\n" + run.err));
    for (const QString &text : errLacks)
        QVERIFY2(!run.err.contains(text), qPrintable(text + " is in:\n" + run.err));
    // Splitting on newlines makes report entries match whole lines, so "unsaved=0" would not match
    // a line "unsaved=01".
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    for (const QString &line : report)
        QVERIFY2(lines.contains(line), qPrintable(line + " is missing from:\n" + run.out));
    // When a row expects no modal line, any "modal=" in stdout fails the case.
    if (!report.join(QString()).contains(QLatin1String("modal=")))
        QVERIFY2(!run.out.contains(QLatin1String("modal=")), qPrintable(run.out)); // a start asks nothing
}

void tst_StartUp::debugFileIsAppendedTo()
{
    // This still turns the log window on, and writes no Main/args key.
    storeSettings({});
    const QString path = m_home->filePath(QStringLiteral("debug.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("line of an earlier run\n");
    file.close();

    const Run run = runProbe({QStringLiteral("-o"), path});
    QCOMPARE(run.exitCode, 0);
    // With -o, no "probe:" line may reach stderr; the debug and warning lines go only to the file.
    QVERIFY(!run.err.contains(QLatin1String("probe:")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The earlier run's line still being first proves the file was opened for appending, not
    // truncated.
    QVERIFY(text.startsWith(QLatin1String("line of an earlier run\n")));
    QVERIFY(text.contains(QLatin1String("probe: debug line\n")));
    QVERIFY(text.contains(QLatin1String("probe: warning line\n")));
}

void tst_StartUp::debugFileLinesStayWhole()
{
    storeSettings({});
    const QString path = m_home->filePath(QStringLiteral("debug.log"));
    const Run run = runProbe({QStringLiteral("-o"), path}, QString(), true);
    QCOMPARE(run.exitCode, 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A whole line is T0 to T3, a four-digit number, 200 x's and "-end".
    const QRegularExpression whole(QStringLiteral("^T[0-3]-\\d{4}-x{200}-end$"));
    int wholeLines = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (whole.match(text).hasMatch())
            ++wholeLines;
        else
            QVERIFY2(!text.contains(QLatin1String("-end")) && !text.contains(QLatin1String("xxxx")),
                     qPrintable("broken line: " + text.left(80)));
    }
    // Exactly 4000 lines must come through intact.
    QCOMPARE(wholeLines, 4000);
}

QTEST_GUILESS_MAIN(tst_StartUp)
#include "tst_StartUp.moc"
