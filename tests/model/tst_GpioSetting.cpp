/*
 * Checks the eight GPIO pins a KvoConfig holds: their defaults, the flag byte each pin packs from
 * its settings, and how readGpioSettings and writeGpioSettings map pins to a "Gpio" object keyed
 * by pin number. A fresh config is made before each test, and pins are set directly through
 * apply(). Reads start from NOT_DEFAULT so that every key taken from the file shows. Expected
 * bytes and keys differ by pin, since some pins report extra options and others do not.
 */
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace kvo::model;

class tst_GpioSetting : public QObject
{
    Q_OBJECT
private slots:
    // Qt calls this before each test, so every test starts from pins at their defaults rather than
    // from the changes made by the test before.
    void init();

    void pinsOfConfiguration();
    void getFlagByte_data();
    void getFlagByte();
    void readPin_data();
    void readPin();
    void readLeavesOtherPins();
    void writePin_data();
    void writePin();

private:
    // Pin numbers run from 1 to 8 and map to list indices 0 to 7.
    GpioSetting *pin(int32_t number) const { return m_config->gpioSettings().at(number - 1); }

    std::unique_ptr<KvoConfig> m_config;

    ReadNotes m_notes; // of the steps called directly
};

namespace {

// The five pin fields that apply() writes, in the order of the data columns.
struct PinState
{
    bool input;
    bool value;
    bool pullUp;
    bool glitchFilter;
    int32_t strength;
};

// Every field away from its default, so that a key read with its default shows.
constexpr PinState NOT_DEFAULT{false, true, true, true, 3};

void apply(GpioSetting *pin, const PinState &state)
{
    pin->input = state.input;
    pin->value = state.value;
    pin->pullUp = state.pullUp;
    pin->glitchFilter = state.glitchFilter;
    pin->strength = state.strength;
}

// Wraps one pin's object as {"Gpio": {"<number>": object}}, the shape that readGpioSettings is
// given here.
QJsonObject gpioSection(int32_t pin, const QJsonObject &object)
{
    return QJsonObject{{"Gpio", QJsonObject{{QString::number(pin), object}}}};
}

} // namespace

void tst_GpioSetting::init()
{
    m_config = std::make_unique<KvoConfig>();
}

void tst_GpioSetting::pinsOfConfiguration()
{
    const QList<GpioSetting *> &pins = m_config->gpioSettings();
    // Pins come in order, numbered 1 to 8, and each one is parented to the config, is an input and
    // has a zero flag byte.
    QCOMPARE(pins.size(), 8);
    for (int32_t i = 0; i < pins.size(); ++i) {
        QCOMPARE(pins.at(i)->pinNumber, i + 1);
        QCOMPARE(pins.at(i)->parent(), m_config.get());
        QCOMPARE(pins.at(i)->input, true);
        QCOMPARE(pins.at(i)->getFlagByte(), 0);
    }
    // Pin 4 reports extra options and pin 5 does not. The rows below show the effect: pin 5
    // neither reads nor writes pull-up, glitch filter or strength.
    QCOMPARE(pin(4)->hasExtraOptions(), true);
    QCOMPARE(pin(5)->hasExtraOptions(), false);
}

void tst_GpioSetting::getFlagByte_data()
{
    QTest::addColumn<int32_t>("number");
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("pullUp");
    QTest::addColumn<bool>("glitchFilter");
    QTest::addColumn<int32_t>("strength");
    QTest::addColumn<int>("flags");
    // The byte depends on the pin as well as its fields. The same input options give 0x01 on pin 3
    // and 0x03 on pin 6, and a glitch filter alone gives 0x02 on pin 4 but nothing on pin 5.
    QTest::newRow("pin 3 input, pull-up and glitch filter") << 3 << true << true << true << 0 << 0x01;
    QTest::newRow("pin 5 input, glitch filter only") << 5 << true << false << true << 0 << 0x00;
    QTest::newRow("pin 6 input, pull-up and glitch filter") << 6 << true << true << true << 0 << 0x03;
    QTest::newRow("pin 4 input, glitch filter only") << 4 << true << false << true << 0 << 0x02;
    QTest::newRow("pin 8 input, strength ignored") << 8 << true << false << false << 3 << 0x00;
    // For outputs, each step of strength doubles the byte: 0x20, 0x40 and 0x80 for strengths 1, 2
    // and 3. Pin 2 gives 0 for a strength that yields 0x40 on pin 8.
    QTest::newRow("pin 7 output strength 1") << 7 << false << false << false << 1 << 0x20;
    QTest::newRow("pin 8 output strength 2") << 8 << false << false << false << 2 << 0x40;
    QTest::newRow("pin 6 output strength 3") << 6 << false << false << false << 3 << 0x80;
    QTest::newRow("pin 4 output strength 0") << 4 << false << false << false << 0 << 0x00;
    QTest::newRow("pin 2 output strength 2") << 2 << false << false << false << 2 << 0x00;
    QTest::newRow("pin 4 output, pull-up ignored") << 4 << false << true << true << 0 << 0x00;
    // Only a project file brings these.
    QTest::newRow("strength 4") << 8 << false << false << false << 4 << 0x00;
    QTest::newRow("strength 100") << 8 << false << false << false << 100 << 0x00;
    QTest::newRow("strength -1") << 8 << false << false << false << -1 << 0x00;
    QTest::newRow("strength max") << 8 << false << false << false << std::numeric_limits<int32_t>::max()
                                  << 0x00;
    QTest::newRow("strength min") << 8 << false << false << false << std::numeric_limits<int32_t>::min()
                                  << 0x00;
}

void tst_GpioSetting::getFlagByte()
{
    QFETCH(int32_t, number);
    QFETCH(bool, input);
    QFETCH(bool, pullUp);
    QFETCH(bool, glitchFilter);
    QFETCH(int32_t, strength);
    QFETCH(int, flags);
    // The level never enters the byte.
    for (const bool value : {false, true}) {
        // The pin is rewritten from the row on each pass, once for each level.
        apply(pin(number), PinState{input, value, pullUp, glitchFilter, strength});
        QCOMPARE(pin(number)->getFlagByte(), flags);
    }
}

void tst_GpioSetting::readPin_data()
{
    QTest::addColumn<int32_t>("number");
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("pullUp");
    QTest::addColumn<bool>("glitchFilter");
    QTest::addColumn<int32_t>("strength");
    // With only Input given, every other field is read as its default, which overwrites
    // NOT_DEFAULT.
    QTest::newRow("missing keys give their defaults")
        << 4 << QJsonObject{{"Input", false}} << false << false << false << false << 0;
    // Input defaults to true when the key is absent.
    QTest::newRow("no Input makes an input")
        << 2 << QJsonObject{{"Value", true}} << true << true << false << false << 0;
    QTest::newRow("every key") << 6
                               << QJsonObject{{"Input", false},
                                              {"Value", true},
                                              {"PullUp", true},
                                              {"GlitchFilter", true},
                                              {"Strength", 2}}
                               << false << true << true << true << 2;
    // An empty object changes nothing, so the pin keeps NOT_DEFAULT.
    QTest::newRow("empty pin object is skipped") << 4 << QJsonObject() << false << true << true << true << 3;
    // Pin 5 ignores pull-up, glitch filter and strength in the file, and ends with false, false
    // and 0.
    QTest::newRow("a pin without options keeps none")
        << 5 << QJsonObject{{"Input", true}, {"PullUp", true}, {"GlitchFilter", true}, {"Strength", 2}}
        << true << false << false << false << 0;
    // Strength is not range-checked on reading, so 9 stays 9.
    QTest::newRow("strength outside 0..3 is kept")
        << 8 << QJsonObject{{"Input", false}, {"Strength", 9}} << false << false << false << false << 9;
    // Texts are not taken as booleans or numbers, so each field falls back to its default.
    QTest::newRow("texts are not JSON values")
        << 7 << QJsonObject{{"Input", "false"}, {"Value", "true"}, {"Strength", "2"}} << true << false
        << false << false << 0;
    // 1.5 is not taken as an integer and leaves strength at 0.
    QTest::newRow("fractional strength")
        << 7 << QJsonObject{{"Input", false}, {"Strength", 1.5}} << false << false << false << false << 0;
}

void tst_GpioSetting::readPin()
{
    QFETCH(int32_t, number);
    QFETCH(QJsonObject, object);
    QFETCH(bool, input);
    QFETCH(bool, value);
    QFETCH(bool, pullUp);
    QFETCH(bool, glitchFilter);
    QFETCH(int32_t, strength);
    // Starts from the opposite of every default, so a key read as its default can be told apart
    // from a field left alone.
    apply(pin(number), NOT_DEFAULT);

    readGpioSettings(gpioSection(number, object), *m_config, m_notes);
    QCOMPARE(pin(number)->input, input);
    QCOMPARE(pin(number)->value, value);
    QCOMPARE(pin(number)->pullUp, pullUp);
    QCOMPARE(pin(number)->glitchFilter, glitchFilter);
    QCOMPARE(pin(number)->strength, strength);
}

// A pin without an object in the file, and members that name no pin, change nothing.
void tst_GpioSetting::readLeavesOtherPins()
{
    for (GpioSetting *setting : m_config->gpioSettings())
        apply(setting, NOT_DEFAULT);
    QSignalSpy pin3(pin(3), &GpioSetting::settingsUpdated);
    QSignalSpy pin5(pin(5), &GpioSetting::settingsUpdated);
    // "9" and "0" lie outside 1 to 8, and "05" is not read as pin 5, so only pin 3 changes.
    const QJsonObject section{{"Gpio", QJsonObject{{"3", QJsonObject{{"Input", true}}},
                                                   {"9", QJsonObject{{"Input", true}}},
                                                   {"0", QJsonObject{{"Input", true}}},
                                                   {"05", QJsonObject{{"Input", true}}}}}};

    readGpioSettings(section, *m_config, m_notes);
    // Input, value, pull-up and glitch filter of pin 3 change; its strength is set to 0.
    QCOMPARE(pin3.count(), 5);
    QCOMPARE(pin(3)->input, true);
    // No settingsUpdated signal reaches pin 5, despite the "05" member.
    QCOMPARE(pin5.count(), 0);
    for (int32_t number : {1, 2, 4, 5, 6, 7, 8})
        QCOMPARE(pin(number)->input, false);
    // Reading the section marks the config as updated.
    QCOMPARE(m_config->updated(), true);
}

void tst_GpioSetting::writePin_data()
{
    QTest::addColumn<int32_t>("number");
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("pullUp");
    QTest::addColumn<QJsonObject>("object");
    QTest::newRow("pin 2 output high")
        << 2 << false << true << false << QJsonObject{{"Input", false}, {"Value", true}};
    // An input writes no Value, and pin 5, having no extra options, writes only Input.
    QTest::newRow("pin 5 input: no extra keys, no level")
        << 5 << true << true << true << QJsonObject{{"Input", true}};
    QTest::newRow("pin 6 input: extra keys, no level")
        << 6 << true << true << true
        << QJsonObject{{"GlitchFilter", true}, {"Input", true}, {"PullUp", true}, {"Strength", 3}};
    // An output pin with extra options writes all five keys.
    QTest::newRow("pin 4 output low") << 4 << false << false << false
                                      << QJsonObject{{"GlitchFilter", true},
                                                     {"Input", false},
                                                     {"PullUp", false},
                                                     {"Strength", 3},
                                                     {"Value", false}};
}

void tst_GpioSetting::writePin()
{
    QFETCH(int32_t, number);
    QFETCH(bool, input);
    QFETCH(bool, value);
    QFETCH(bool, pullUp);
    QFETCH(QJsonObject, object);
    // Every row sets the glitch filter on and strength to 3, so pins with extra options write
    // these keys with visible values.
    apply(pin(number), PinState{input, value, pullUp, true, 3});

    QJsonObject content;
    writeGpioSettings(*m_config, content);
    // writeGpioSettings adds only the "Gpio" key to content.
    QCOMPARE(content.keys(), QStringList{"Gpio"});
    const QJsonObject gpio = content.value("Gpio").toObject();
    // All eight pins are written even though only one was set. keys() returns them sorted, which
    // for single digits is also pin order.
    QCOMPARE(gpio.keys(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    QCOMPARE(gpio.value(QString::number(number)).toObject(), object);
}

QTEST_GUILESS_MAIN(tst_GpioSetting)
#include "tst_GpioSetting.moc"
