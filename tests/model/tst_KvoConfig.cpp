/*
 * Tests KvoConfig's defaults and change signals and the setSetting() idiom used by settings
 * objects beneath it. init() gives every test a fresh configuration that owns one ProbeSettings
 * child, and record() logs the signals of both into m_events so their order can be checked. A
 * setSetting() call that alters a value marks a parent configuration updated, which is announced
 * once through updatedChanged. It then emits correctSettings and settingsUpdated on the settings
 * object, and an unchanged value emits nothing. SettableEntity's setter signals only the entity,
 * not the configuration.
 */
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/settingsutils.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kvo::model;

namespace {

// A settings object as every settings class is built: the two signals, fields set through
// setSetting().
class ProbeSettings : public QObject
{
    Q_OBJECT
public:
    // The parent decides whether setSetting() has a configuration to mark;
    // setterWithoutConfiguration uses other parents.
    explicit ProbeSettings(QObject *parent)
        : QObject(parent)
    {}

    // Dispatches on the field name. Any name other than the first three falls through to the bool
    // field.
    void set(const QString &field, const QVariant &value)
    {
        if (field == QLatin1String("number"))
            setSetting(this, number, value.toInt());
        else if (field == QLatin1String("text"))
            setSetting(this, text, value.toString());
        else if (field == QLatin1String("level"))
            setSetting(this, level, value.toDouble());
        else
            setSetting(this, flag, value.toBool());
    }

    // These initial values equal the "current" column of setterIdiom_data, so setting them again
    // must stay silent.
    int32_t number = 0;
    QString text = QStringLiteral("standard");
    double level = 0.0;
    bool flag = false;

signals:
    // setSetting() emits correctSettings before settingsUpdated on each real change, as
    // setterIdiom checks.
    void settingsUpdated();
    void correctSettings();
};

} // namespace

class tst_KvoConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void freshConfiguration();
    void propertySetters_data();
    void propertySetters();
    void setterIdiom_data();
    void setterIdiom();
    void setterWithoutConfiguration();
    void settableEntity();

private:
    // Records the names of the signals of the configuration and its probe in emission order.
    void record(ProbeSettings *probe);

    // m_config owns m_probe through QObject parenthood, so m_probe is never deleted on its own.
    std::unique_ptr<KvoConfig> m_config;
    ProbeSettings *m_probe = nullptr;
    // The names logged by record(), cleared by init() and between steps of a test.
    QStringList m_events;
};

void tst_KvoConfig::init()
{
    // Replacing the unique_ptr destroys the previous test's configuration and its probe before the
    // new probe is made.
    m_config = std::make_unique<KvoConfig>();
    m_probe = new ProbeSettings(m_config.get());
    m_events.clear();
}

void tst_KvoConfig::record(ProbeSettings *probe)
{
    // Each call adds connections, but init() makes new objects per test, so they do not pile up
    // across tests.
    connect(m_config.get(), &KvoConfig::updatedChanged, this,
            [this](bool up) { m_events << QStringLiteral("updatedChanged(%1)").arg(up ? "true" : "false"); });
    connect(probe, &ProbeSettings::correctSettings, this,
            [this] { m_events << QStringLiteral("correctSettings"); });
    connect(probe, &ProbeSettings::settingsUpdated, this,
            [this] { m_events << QStringLiteral("settingsUpdated"); });
}

void tst_KvoConfig::freshConfiguration()
{
    // A new configuration starts at version 41 with the build's product name, is not updated and
    // has no parent.
    QCOMPARE(m_config->version(), 41);
    QCOMPARE(m_config->product(), QStringLiteral("KVO7xxK MOX Config Tool"));
    QCOMPARE(m_config->updated(), false);
    QCOMPARE(m_config->parent(), nullptr);
    QCOMPARE(QByteArray(m_config->metaObject()->className()), QByteArray("kvo::model::KvoConfig"));

    // The stack child's destructor unlinks it from m_config at the end of the test, so m_config
    // does not delete it a second time.
    KvoConfig child(m_config.get());
    QCOMPARE(child.parent(), m_config.get());
}

void tst_KvoConfig::propertySetters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("version") << QByteArray("version") << QVariant(40);
    QTest::newRow("product") << QByteArray("product") << QVariant(QStringLiteral("Other Tool"));
    QTest::newRow("updated") << QByteArray("updated") << QVariant(true);
}

// Through the property system, as the settings objects reach their configuration: a new value
// is stored and announced once, the same value again is not announced.
void tst_KvoConfig::propertySetters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    // indexOfProperty() returns -1 for an unknown name, which gives an invalid QMetaProperty that
    // the next check catches.
    const QMetaProperty meta =
        m_config->metaObject()->property(m_config->metaObject()->indexOfProperty(property));
    QVERIFY(meta.isValid());
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy changed(m_config.get(), meta.notifySignal());
    const QVariant initial = m_config->property(property);

    // Writing back the value just read must not notify, so the setter compares before it stores.
    QVERIFY(m_config->setProperty(property, initial));
    QCOMPARE(changed.count(), 0);

    QVERIFY(m_config->setProperty(property, value));
    QCOMPARE(m_config->property(property), value);
    QCOMPARE(changed.count(), 1);
    // The notify signal carries the new value as its first argument.
    QCOMPARE(changed.at(0).at(0), value);

    QVERIFY(m_config->setProperty(property, value));
    QCOMPARE(changed.count(), 1);
}

void tst_KvoConfig::setterIdiom_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    // "first" and "second" differ from "current" and from each other. For bool, "second" is the
    // initial false again, still a change from "first".
    QTest::newRow("integer") << "number" << QVariant(0) << QVariant(-6) << QVariant(12);
    QTest::newRow("text") << "text" << QVariant(QStringLiteral("standard"))
                          << QVariant(QStringLiteral("high")) << QVariant(QStringLiteral("low"));
    QTest::newRow("double") << "level" << QVariant(0.0) << QVariant(45.5) << QVariant(45.25);
    QTest::newRow("bool") << "flag" << QVariant(false) << QVariant(true) << QVariant(false);
}

void tst_KvoConfig::setterIdiom()
{
    QFETCH(QString, field);
    QFETCH(QVariant, current);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    record(m_probe);
    QSignalSpy updated(m_config.get(), &KvoConfig::updatedChanged);
    QSignalSpy corrected(m_probe, &ProbeSettings::correctSettings);
    QSignalSpy settings(m_probe, &ProbeSettings::settingsUpdated);

    // The value equals what is stored, so nothing is emitted and the configuration stays not
    // updated.
    m_probe->set(field, current);
    QVERIFY(m_events.isEmpty());
    QCOMPARE(m_config->updated(), false);

    m_probe->set(field, first);
    // On the first real change the configuration is marked before the probe's own two signals go
    // out.
    QCOMPARE(m_events, QStringList({"updatedChanged(true)", "correctSettings", "settingsUpdated"}));
    QCOMPARE(m_config->updated(), true);

    m_events.clear();
    m_probe->set(field, second);
    // The configuration is already updated, so updatedChanged is not emitted again and only the
    // probe's signals appear.
    QCOMPARE(m_events, QStringList({"correctSettings", "settingsUpdated"}));

    m_events.clear();
    m_probe->set(field, second);
    QVERIFY(m_events.isEmpty());
    // Totals over the four calls: one mark of the configuration, and two changes announced by the
    // probe.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(corrected.count(), 2);
    QCOMPARE(settings.count(), 2);
}

// A settings object outside a configuration still announces its changes; one under another
// kind of parent marks nothing there.
void tst_KvoConfig::setterWithoutConfiguration()
{
    // Without any parent, setSetting() still stores the value and emits settingsUpdated.
    ProbeSettings orphan(nullptr);
    QSignalSpy orphanSettings(&orphan, &ProbeSettings::settingsUpdated);
    orphan.set(QStringLiteral("number"), 3);
    QCOMPARE(orphan.number, 3);
    QCOMPARE(orphanSettings.count(), 1);

    QObject holder;
    ProbeSettings nested(&holder);
    QSignalSpy nestedCorrect(&nested, &ProbeSettings::correctSettings);
    nested.set(QStringLiteral("flag"), true);
    QCOMPARE(nestedCorrect.count(), 1);
    // A plain QObject parent gets no "updated" dynamic property, so reading it gives an invalid
    // QVariant.
    QVERIFY(!holder.property("updated").isValid());
}

void tst_KvoConfig::settableEntity()
{
    // Built without a value, the entity starts at SettableEntity::OFF.
    SettableEntity off(m_config.get());
    QCOMPARE(off.value, 2.2250738585072014e-308);
    QCOMPARE(SettableEntity::OFF, 2.2250738585072014e-308);
    SettableEntity level(m_config.get(), 0.0);
    QCOMPARE(level.value, 0.0);

    QSignalSpy changed(&level, &SettableEntity::valueChanged);
    QSignalSpy updated(m_config.get(), &KvoConfig::updatedChanged);
    // Setting the stored value is silent. 80.0 and then OFF are two changes, and the repeated OFF
    // adds none.
    level.setValue(0.0);
    QCOMPARE(changed.count(), 0);
    level.setValue(80.0);
    level.setValue(SettableEntity::OFF);
    level.setValue(SettableEntity::OFF);
    QCOMPARE(changed.count(), 2);
    // valueChanged passes the entity itself as a const pointer.
    QCOMPARE(changed.at(1).at(0).value<const SettableEntity *>(), &level);
    QCOMPARE(level.value, SettableEntity::OFF);
    // The entity's owner marks the configuration, not the entity.
    QCOMPARE(updated.count(), 0);
    QCOMPARE(m_config->updated(), false);
}

QTEST_GUILESS_MAIN(tst_KvoConfig)
#include "tst_KvoConfig.moc"
