/*
 * Checks how the transmitter waveform setting of a fresh KvoConfig is read from and written to the
 * "Transmitter_Waveform" JSON section. Each test gets a new configuration in init and reaches the
 * waveform through it. Reading goes through readTxSettings with a ReadNotes collector, and writing
 * goes through writeTxSettings, whose "Shape" text is a name, a comma, then an amplitude with a
 * percent sign. The shape rows show which malformed parts keep the previous amplitude and which
 * reset the whole setting to its defaults.
 */
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/TxSettingWaveform.h"
#include "model/TxSettingsSection.h"

#include <QTest>

#include <memory>

using namespace kvo::model;

class tst_TxSettingWaveform : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void defaults();
    void shape_data();
    void shape();
    void writeType_data();
    void writeType();

private:
    QString writtenShape() const;

    std::unique_ptr<KvoConfig> m_config;

    ReadNotes m_notes; // of the steps called directly
    TxSettingWaveform *m_waveform = nullptr;
};

void tst_TxSettingWaveform::init()
{
    m_config = std::make_unique<KvoConfig>();
    // The waveform belongs to the configuration, as defaults checks through its parent, so this
    // pointer is only good until the next init replaces m_config.
    m_waveform = m_config->txWaveform();
}

QString tst_TxSettingWaveform::writtenShape() const
{
    QJsonObject content;
    // Writes the whole transmitter section and keeps only the shape text; a missing key gives an
    // empty string.
    writeTxSettings(*m_config, content);
    return content.value("Transmitter_Waveform")["Shape"].toString();
}

void tst_TxSettingWaveform::defaults()
{
    QCOMPARE(m_waveform->parent(), m_config.get());
    QCOMPARE(m_waveform->type, TxSettingWaveform::Sinusoid);
    QCOMPARE(m_waveform->amplitude, uint8_t(100));
    QJsonObject content;
    writeTxSettings(*m_config, content);
    QCOMPARE(content.value("Transmitter_Waveform").toObject(), (QJsonObject{{"Shape", "Sinusoid,100%"}}));
    QCOMPARE(TxSettingWaveform::waveformName.value(TxSettingWaveform::Sinusoid), QStringLiteral("Sinusoid"));
    // Two enum values share one display name, so the name alone cannot tell them apart when it is
    // read back.
    QCOMPARE(TxSettingWaveform::waveformName.value(TxSettingWaveform::TrapezSquare),
             QStringLiteral("Trapez/Square"));
    QCOMPARE(TxSettingWaveform::waveformName.value(TxSettingWaveform::Square),
             QStringLiteral("Trapez/Square"));
}

void tst_TxSettingWaveform::shape_data()
{
    QTest::addColumn<QJsonValue>("shape");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("amplitude");
    QTest::addColumn<QString>("written");
    QTest::newRow("trapezoid at 80%") << QJsonValue("Trapez/Square,80%") << 1 << 80 << "Trapez/Square,80%";
    QTest::newRow("sinusoid at 100%") << QJsonValue("Sinusoid,100%") << 0 << 100 << "Sinusoid,100%";
    // Name matching is case-sensitive. An unknown name falls back to Sinusoid rather than keeping
    // the preset TrapezSquare, while the amplitude part is still read.
    QTest::newRow("lower-case trapezoid is a sinusoid")
        << QJsonValue("trapez/square,80%") << 0 << 80 << "Sinusoid,80%";
    QTest::newRow("name with a suffix") << QJsonValue("Trapez/Square2,60%") << 1 << 60 << "Trapez/Square,60%";
    QTest::newRow("no amplitude part gives 100%")
        << QJsonValue("Trapez/Square") << 1 << 100 << "Trapez/Square,100%";
    // Rows expecting 55 show that the amplitude preset in shape() survives a bad or empty
    // amplitude part.
    QTest::newRow("bad amplitude keeps it") << QJsonValue("Sinusoid,abc") << 0 << 55 << "Sinusoid,55%";
    QTest::newRow("empty amplitude keeps it")
        << QJsonValue("Trapez/Square,") << 1 << 55 << "Trapez/Square,55%";
    // 300 does not fit a byte, so the amplitude becomes 300 mod 256 = 44.
    QTest::newRow("300% keeps low 8 bits") << QJsonValue("Sinusoid,300%") << 0 << 44 << "Sinusoid,44%";
    QTest::newRow("amplitude without unit") << QJsonValue("Sinusoid,70") << 0 << 70 << "Sinusoid,70%";
    QTest::newRow("only the second part counts")
        << QJsonValue("Sinusoid,70%,20%") << 0 << 70 << "Sinusoid,70%";
    QTest::newRow("unknown name") << QJsonValue("Sawtooth,90%") << 0 << 90 << "Sinusoid,90%";
    // A value that is not a string, or an empty text, resets both parts to the defaults of
    // Sinusoid at 100%, unlike a bad amplitude part.
    QTest::newRow("not a text") << QJsonValue(80) << 0 << 100 << "Sinusoid,100%";
    QTest::newRow("empty text") << QJsonValue("") << 0 << 100 << "Sinusoid,100%";
}

void tst_TxSettingWaveform::shape()
{
    QFETCH(QJsonValue, shape);
    QFETCH(int, type);
    QFETCH(int, amplitude);
    QFETCH(QString, written);
    // The presets differ from the defaults so that each row can tell a kept value from a reset
    // one.
    m_waveform->type = TxSettingWaveform::TrapezSquare;
    m_waveform->amplitude = 55;

    readTxSettings(QJsonObject{{"Transmitter_Waveform", QJsonObject{{"Shape", shape}}}}, *m_config, m_notes);
    QCOMPARE(int(m_waveform->type), type);
    QCOMPARE(int(m_waveform->amplitude), amplitude);
    QCOMPARE(writtenShape(), written);
}

void tst_TxSettingWaveform::writeType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("written");
    QTest::newRow("sinusoid") << 0 << "Sinusoid,42%";
    QTest::newRow("trapezoid") << 1 << "Trapez/Square,42%";
    // In these rows only value 1 writes the trapezoid name; any other value, 2 included, writes
    // Sinusoid.
    QTest::newRow("second trapezoid value") << 2 << "Sinusoid,42%";
    QTest::newRow("value without a name") << 200 << "Sinusoid,42%";
}

void tst_TxSettingWaveform::writeType()
{
    QFETCH(int, type);
    QFETCH(QString, written);
    m_waveform->type = TxSettingWaveform::Type(type);
    m_waveform->amplitude = 42;
    QCOMPARE(writtenShape(), written);
}

QTEST_GUILESS_MAIN(tst_TxSettingWaveform)
#include "tst_TxSettingWaveform.moc"
