/*
 * Tests the table of supported set-ups and getConfiguredSerialPort, which looks up a device's
 * stored port under "UART/devicePort/<device>". initTestCase isolates the settings, loads the data
 * bundle and plugs two virtual boards. It keeps one board and unplugs the other, so the test has
 * one port name that is present and one that is gone. init clears the "UART" group before every
 * row. configuredPort stores the row's value and answers the message boxes through ModalWatcher.
 * It then checks the returned port, which dialogs appeared, and that the stored value is
 * unchanged.
 */
#include "WizardFixtures.h"
#include "support/BoardRegistry.h"

#include "config/boardsetups.h"
#include "config/portsettings.h"
#include "config/settingskeys.h"
#include "hip/DeviceType.h"
#include "model/databundle.h"
#include "model/version.h"

#include <QFile>
#include <QTest>

using namespace kvo::config;

// The set-up table and the lookup of a device's stored serial port.
class tst_PortSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void setupRow_data();
    void setupRow();
    void configuredPort_data();
    void configuredPort();

private:
    // Supplies the options for plugging virtual boards, and must be valid before any board is
    // plugged.
    BoardRegistry m_registry;
    // Kept for the whole test, so its port stays present in every row.
    std::unique_ptr<kvo::vboard::VirtualBoard> m_present;
    QString m_presentPort;
    // The name of a port whose board was unplugged during set-up.
    QString m_gonePort;
};

void tst_PortSettings::initTestCase()
{
    // Called before anything else here touches QSettings.
    isolateSettings();
    kvo::model::initDataBundle();
    QVERIFY(m_registry.isValid());
    m_present = BoardRegistry::plug(m_registry.options());
    QVERIFY(m_present);
    m_presentPort = BoardRegistry::portName(*m_present);
    // The second board's port name is captured before unplugging, so m_gonePort names a port that
    // no longer exists.
    const auto gone = BoardRegistry::plug(m_registry.options());
    QVERIFY(gone);
    m_gonePort = BoardRegistry::portName(*gone);
    gone->unplug();
}

void tst_PortSettings::init()
{
    // Clearing the group stops a value stored by one row from leaking into the next.
    QSettings().remove(QStringLiteral("UART"));
}

void tst_PortSettings::setupRow_data()
{
    QTest::addColumn<int>("row");
    // Creates one row per set-up, named by its display text.
    for (int row = 0; row < int(supportedSetups().size()); ++row)
        QTest::addRow("%s", qPrintable(supportedSetups()[row].first)) << row;
}

// Each set-up names a built-in default project and a board that identifies itself as a reader.
void tst_PortSettings::setupRow()
{
    QFETCH(int, row);
    // The count is fixed at six, so adding or removing a set-up means changing this test.
    QCOMPARE(supportedSetups().size(), size_t(6));
    const auto &[display, setup] = supportedSetups()[row];
    QVERIFY(setup);
    // Both the diversity name and the set-up are lower-cased, so a diversity "X" with set-up "Y"
    // gives ":/data/app_default_values_x_y.json".
    const QString project =
        QStringLiteral(":/data/app_default_values_%1_%2.json")
            .arg(version::DiversityNames.value(version::THIS_DIVERSITY).toLower(), QString(setup).toLower());
    QVERIFY2(QFile::exists(project), qPrintable(project));
    QVERIFY(kvo::hip::getIdent(kvo::hip::DeviceType::Reader).contains(setup.board));
    // The display text must begin with the board, a space, the chip and another space.
    QVERIFY(display.startsWith(setup.board + QLatin1Char(' ') + setup.chip + QLatin1Char(' ')));
}

void tst_PortSettings::configuredPort_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key; "present"/"gone": that board's port
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("reportErrors");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("box"); // "", "warning" or "critical"

    const QVariant none;
    // Every case runs twice: silent rows expect no box, and reported rows expect one.
    for (const bool report : {false, true}) {
        const char *how = report ? "reported" : "silent";
        // A missing or empty value leads to the warning box, while a stored port that cannot be
        // matched leads to the critical box.
        const QString missing = report ? QStringLiteral("warning") : QString();
        const QString portError = report ? QStringLiteral("critical") : QString();
        QTest::addRow("nothing stored, %s", how) << none << "" << report << false << missing;
        QTest::addRow("<none> stored, %s", how) << QVariant("<none>") << "" << report << false << missing;
        QTest::addRow("empty value, %s", how) << QVariant("") << "" << report << false << missing;
        QTest::addRow("port unplugged, %s", how) << QVariant("gone") << "" << report << false << portError;
        QTest::addRow("port present, %s", how) << QVariant("present") << "" << report << true << "";
        QTest::addRow("port present, named device, %s", how)
            << QVariant("present") << "Evalboard" << report << true << "";
        // An upper-cased copy of a present port name is not found, so the lookup compares port
        // names with case sensitivity.
        QTest::addRow("name differs in case, %s", how)
            << QVariant("present in upper case") << "" << report << false << portError;
        // Nothing is stored for this device, so the warning must name "Poller" instead of the
        // default device.
        QTest::addRow("other device, nothing stored, %s", how)
            << none << "Poller" << report << false << missing;
    }
}

void tst_PortSettings::configuredPort()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, device);
    QFETCH(bool, reportErrors);
    QFETCH(bool, found);
    QFETCH(QString, box);

    // An empty device name uses the "Evalboard" key, which is why the "present" rows with and
    // without a named device give the same result.
    const QString key =
        QStringLiteral("UART/devicePort/") + (device.isEmpty() ? QStringLiteral("Evalboard") : device);
    QVariant value = stored;
    // The placeholders are replaced by real port names that are known only at run time.
    if (stored == QVariant("present"))
        value = m_presentPort;
    else if (stored == QVariant("present in upper case"))
        value = m_presentPort.toUpper();
    else if (stored == QVariant("gone"))
        value = m_gonePort;
    // An invalid value writes no key at all, unlike "", which stores an empty value.
    if (value.isValid())
        QSettings().setValue(key, value);

    QWidget parent;
    // Each watcher clicks OK on boxes with its title, so the modal lookup can return, and records
    // what it saw.
    ModalWatcher warnings(QStringLiteral("No serial port configured"), &ModalWatcher::clickOk);
    ModalWatcher portErrors(QStringLiteral("Port error"), &ModalWatcher::clickOk);
    const QString port = getConfiguredSerialPort(&parent, device, reportErrors);

    QCOMPARE(port, found ? m_presentPort : QString());
    QCOMPARE(warnings.seen().size(), box == QLatin1String("warning") ? 1 : 0);
    QCOMPARE(portErrors.seen().size(), box == QLatin1String("critical") ? 1 : 0);
    if (box == QLatin1String("warning")) {
        const SeenDialog &seen = warnings.seen().front();
        const QString name = device.isEmpty() ? QStringLiteral("Evalboard") : device;
        QCOMPARE(seen.text,
                 QStringLiteral(
                     "To configure the port, use the Connection Wizard in the toolbar for the %1 device!")
                     .arg(name));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        // The warning box is parented to the widget passed in, while the port error box has no
        // parent.
        QCOMPARE(seen.parent, &parent);
        QCOMPARE(seen.buttons.size(), 1);
        QCOMPARE(seen.standardButtons, QMessageBox::Ok);
    }
    if (box == QLatin1String("critical")) {
        const SeenDialog &seen = portErrors.seen().front();
        QCOMPARE(seen.text, QStringLiteral("Board not connected.\nMake sure the device is plugged in."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.parent, nullptr);
        QCOMPARE(seen.buttons.size(), 1);
        QCOMPARE(seen.standardButtons, QMessageBox::Ok);
    }
    // A lookup never writes the store.
    QCOMPARE(QSettings().value(key), value);
}

QTEST_MAIN(tst_PortSettings)
#include "tst_PortSettings.moc"
