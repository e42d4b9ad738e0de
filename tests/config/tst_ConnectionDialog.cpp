/*
 * Tests ConnectionDialog with no board plugged in, so its logic only ever searches. Some tests
 * check the window as built; others use duringWizard to run a script inside exec's modal loop
 * while the logic is alive. Status messages are shown from the GUI thread and from a pool thread,
 * then compared with the cut text of the status label and the full tooltip. A ModalWatcher answers
 * the board choice by clicking one of its buttons or pressing Escape. The remaining tests check
 * that detectionDone accepts the window once, and that a rejected window leaves the logic idle.
 */
#include "WizardFixtures.h"
#include "support/BoardRegistry.h"

#include "config/ConnectionDialog.h"
#include "config/settingskeys.h"

#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace kvo::config;
using namespace kvo::ui;
using kvo::hip::ConnectedBoardPortInfo;

// The wizard window on its own: its frame, status bar, board choice and closing. No board is
// plugged, so the logic only searches.
class tst_ConnectionDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void window();
    void statusMessage_data();
    void statusMessage();
    void longMessageShowsWhole();
    void chooseBoard_data();
    void chooseBoard();
    void detectionDoneClosesOnce();
    void rejectEndsTheRun_data();
    void rejectEndsTheRun();

private:
    BoardRegistry m_registry; // empty: the machine's own ports carry no board
};

// The registry is checked once for all tests; each test builds its own dialog.
void tst_ConnectionDialog::initTestCase()
{
    isolateSettings();
    QVERIFY(m_registry.isValid());
}

void tst_ConnectionDialog::window()
{
    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connecting to board(s)..."));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    // No logic exists before exec; the running dialog has one.
    QVERIFY(!dialog.logic());
    QVERIFY(dialogButton(dialog, QDialogButtonBox::Abort)->isEnabled());
    QVERIFY(!dialogButton(dialog, QDialogButtonBox::Retry)->isEnabled());

    duringWizard([](ConnectionDialog &running) {
        QVERIFY(running.logic());
        QCOMPARE(labelText(running, "labelConnectPoller"),
                 QStringLiteral("Connecting KVO716K compatible evaluation board..."));
        QCOMPARE(labelText(running, "labelPollerFW"),
                 QStringLiteral("Verifying KVO716K evaluation board firmware..."));
        // The reader line shows only the two board rows.
        QVERIFY(!child<QWidget>(running, "verticalWidgetListener")->isVisible());
        QVERIFY(child<QWidget>(running, "labelPollerFW")->isVisible());
        QVERIFY(!dialogButton(running, QDialogButtonBox::Retry)->isEnabled());
    });
    // Rejected because duringWizard rejects a dialog that its script leaves open.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void tst_ConnectionDialog::statusMessage_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fromJob");
    QTest::addColumn<int>("shownLength"); // without the "..." that marks a cut

    for (const bool fromJob : {false, true}) {
        const char *where = fromJob ? "from a pool thread" : "on the GUI thread";
        QTest::addRow("empty, %s", where) << 0 << fromJob << 0;
        QTest::addRow("70 characters, %s", where) << 70 << fromJob << 70;
        // 71 characters cross the limit and show 70 plus "..."; 70 fit whole.
        QTest::addRow("71 characters, %s", where) << 71 << fromJob << 70;
        QTest::addRow("300 characters, %s", where) << 300 << fromJob << 70;
    }
}

void tst_ConnectionDialog::statusMessage()
{
    QFETCH(int, length);
    QFETCH(bool, fromJob);
    QFETCH(int, shownLength);

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    QStatusBar *bar = statusBar(dialog);
    QVERIFY(bar);
    QCOMPARE(bar->styleSheet(), QStringLiteral("QStatusBar{ font-weight: bold; color: red; }"));
    // A prior message makes the empty rows prove that an empty text clears the bar, instead of
    // passing on a label that was never set.
    dialog.showStatusMessage(QStringLiteral("an earlier message"));

    QString text;
    // Cycles a to z, so any length up to 300 is built.
    for (int i = 0; i < length; ++i)
        text.append(QChar(u'a' + i % 26));
    if (fromJob)
        QtConcurrent::run([&dialog, text] { dialog.showStatusMessage(text); }).waitForFinished();
    else
        dialog.showStatusMessage(text);

    const QString shown = shownLength == 0       ? QString()
                          : shownLength < length ? text.left(shownLength) + QStringLiteral("...")
                                                 : text;
    QTRY_COMPARE(statusText(dialog), shown);
    // The tooltip keeps the whole text even when the label cuts it.
    QCOMPARE(bar->toolTip(), text);
}

// The longest message the bar shows fits the window at its first size: it wraps, and the window
// gives it the lines it needs.
void tst_ConnectionDialog::longMessageShowsWhole()
{
    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The window's first size; the checks below hold only at this size.
    QCOMPARE(dialog.size(), QSize(482, 326));
    const QString text = QStringLiteral("The board on /dev/ttyACM0 reports silicon KVO799K, design step ZZ, "
                                        "which this tool cannot work with");
    dialog.showStatusMessage(text);
    const QString shown = text.left(ConnectionDialog::STATUS_TEXT_LIMIT) + QStringLiteral("...");
    QTRY_COMPARE(statusText(dialog), shown);

    auto *label = child<QLabel>(dialog, "labelStatusText");
    // Waits until the layout has given the label at least the height its wrapped text needs.
    QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
    const QFontMetrics metrics(label->font());
    // Guards the test itself: a text that fits one line would prove nothing about wrapping.
    QVERIFY2(metrics.horizontalAdvance(shown) > label->width(), "the text fits one line: nothing to show");
    QVERIFY(label->heightForWidth(label->width()) > metrics.height()); // more than one line
    const QRect onWindow(label->mapTo(&dialog, QPoint(0, 0)), label->size());
    QVERIFY(dialog.rect().contains(onWindow));
    // The label must also stay clear of the button box.
    QVERIFY(!onWindow.intersects(QRect(child<QWidget>(dialog, "buttonBox")->mapTo(&dialog, QPoint(0, 0)),
                                       child<QWidget>(dialog, "buttonBox")->size())));
    screenshot(dialog, QStringLiteral("wizard-long-message"));
}

void tst_ConnectionDialog::chooseBoard_data()
{
    QTest::addColumn<int>("click"); // the button clicked; -1: the choice is closed with Escape
    QTest::newRow("first") << 0;
    QTest::newRow("last") << 2;
    QTest::newRow("closed without a choice") << -1;
}

void tst_ConnectionDialog::chooseBoard()
{
    QFETCH(int, click);

    const std::vector<ConnectedBoardPortInfo> boards{
        {"1", "/dev/ttyACM0", "1.5.0", "KVO7XXKEB"},
        {"2", "/dev/ttyACM1", "1.4.2", "KVO716KIOTEB"},
        {"000003", "/dev/ttyACM2", "3.0.0", "KVO TQ9 BOOT v3"},
    };
    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    ModalWatcher watcher(QStringLiteral("Multiple boards connected"), [click](QDialog *choice) {
        if (click < 0) {
            QTest::keyClick(choice, Qt::Key_Escape);
            return;
        }
        // Buttons are found in layout order, so index 0 is the first board listed.
        choice->findChildren<QPushButton *>().at(click)->click();
    });

    // A value that matches no board, so an unchanged selection shows that closing without a choice
    // writes nothing.
    const ConnectedBoardPortInfo untouched{"x", "y", "z", "w"};
    ConnectedBoardPortInfo selected = untouched;
    const bool chosen = dialog.requestUserSelectBoard(boards, selected);

    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().front().parent, &dialog);
    // Each button reads "port: board name  [UID serial]", with the serial as given, leading zeros
    // kept.
    QCOMPARE(watcher.seen().front().buttons,
             QStringList({"/dev/ttyACM0: KVO7XXKEB  [UID 1]", "/dev/ttyACM1: KVO716KIOTEB  [UID 2]",
                          "/dev/ttyACM2: KVO TQ9 BOOT v3  [UID 000003]"}));
    QCOMPARE(chosen, click >= 0);
    QCOMPARE(selected, click >= 0 ? boards[size_t(click)] : untouched);
    // The choice dialog is deleted once answered, not merely hidden.
    QVERIFY(dialog.findChildren<QDialog *>().isEmpty()); // the choice is gone
}

void tst_ConnectionDialog::detectionDoneClosesOnce()
{
    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    QSignalSpy finished(&dialog, &QDialog::finished);
    duringWizard([](ConnectionDialog &running) {
        QElapsedTimer clock;
        clock.start();
        // Three calls in a row; the dialog must still be visible right after them and close only
        // after a delay of at least 90 ms.
        running.detectionDone();
        running.detectionDone();
        running.detectionDone();
        QVERIFY(running.isVisible());
        QTRY_VERIFY(!running.isVisible());
        QVERIFY(clock.elapsed() >= 90);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Leaves time for late closes from the extra calls to show up as a second finished signal.
    QTest::qWait(300);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toInt(), int(QDialog::Accepted));
}

void tst_ConnectionDialog::rejectEndsTheRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abort") << "abort";
    QTest::newRow("Escape") << "escape";
}

// Abort and Escape reject the window, and the logic takes no further step afterwards.
void tst_ConnectionDialog::rejectEndsTheRun()
{
    QFETCH(QString, how);

    ConnectionDialog dialog({DEVICE_NAME_EVALBOARD}, nullptr);
    duringWizard([how](ConnectionDialog &running) {
        // Searching: the connect row is bold and spinning, the firmware row untouched.
        QTRY_VERIFY(stateOf(running) == int(ScanState::Busy) ||
                    stateOf(running) == int(ScanState::EnumeratePoller));
        QCOMPARE(labelStyle(running, "labelConnectPoller"), QStringLiteral("QLabel{ font-weight: bold; }"));
        QCOMPARE(shown(icon(running, "progressConnectPoller")), QStringLiteral("pending"));
        QCOMPARE(shown(icon(running, "progressPollerFW")), QStringLiteral("none"));
        screenshot(running, QStringLiteral("wizard-searching"));
        if (how == QLatin1String("abort"))
            dialogButton(running, QDialogButtonBox::Abort)->click();
        else
            QTest::keyClick(&running, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));

    // Taken after exec returns; if the state is the same 400 ms later, the logic took no step
    // after the reject.
    const ScanState state = dialog.logic()->state();
    QTest::qWait(400);
    QCOMPARE(int(dialog.logic()->state()), int(state));
    // A rejected search stores no port.
    QCOMPARE(dialog.logic()->port(DEVICE_NAME_EVALBOARD), QString());
}

QTEST_MAIN(tst_ConnectionDialog)
#include "tst_ConnectionDialog.moc"
