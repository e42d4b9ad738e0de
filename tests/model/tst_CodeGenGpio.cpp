/*
 * Checks the text generateInitCodeSnippet writes for a list of GPIO settings: one ConfigGPIO call
 * per pin, an extra WriteGPIO call for each output pin, and a blank line after every block. Each
 * test starts from a fresh KvoConfig built in init, whose eight pins are all inputs without flags.
 * A test then does one of three things: compares the text for the whole list, edits one pin
 * through the pin helper and compares its single block, or loads a project file through
 * loadCodeGenProject. The data rows each fix one rule: direction, level, input flags or driver
 * strength.
 */
#include "model/CodeGenGpio.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"

#include "model/CodeGenProject.h"

#include <QTest>

#include <memory>

using namespace kvo::model;

class tst_CodeGenGpio : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so a pin edited by one test never carries over to the next.
    void init();

    void newConfiguration();
    void project_data();
    void project();
    void emptyList();
    void pinBlock_data();
    void pinBlock();
    void blocksFollowListOrder();

private:
    // Turns a pin number counted from 1 into a list index counted from 0, so pin(1) is the first
    // entry. The number must be at least 1 and no larger than the list's size.
    GpioSetting *pin(int32_t number) const { return m_config->gpioSettings().at(number - 1); }

    // Owned here and replaced in init. The GpioSetting pointers that pin returns belong to this
    // configuration and stay valid only until the next init.
    std::unique_ptr<KvoConfig> m_config;
};

void tst_CodeGenGpio::init()
{
    m_config = std::make_unique<KvoConfig>();
}

void tst_CodeGenGpio::newConfiguration()
{
    // In a fresh configuration every pin is an input with no flags. So each block is a lone
    // ConfigGPIO line and a blank line, with no WriteGPIO line, and pins follow list order from 1
    // to 8.
    QCOMPARE(generateInitCodeSnippet(m_config->gpioSettings()),
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_1, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_2, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_3, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_5, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_7, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_8, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n");
}

void tst_CodeGenGpio::project_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    // The expected text comes from a fresh configuration, so the generic row passes only if that
    // project's GPIO part equals the constructors' defaults.
    KvoConfig fresh;
    QTest::newRow("generic default project")
        << kvo::test::GENERIC_DEFAULT_PROJECT << generateInitCodeSnippet(fresh.gpioSettings());
    // Strengths that name no table entry, as only a project file can hold them.
    QByteArray outOfTable = generateInitCodeSnippet(fresh.gpioSettings());
    // replace swaps exactly one matching line in place and leaves the blank lines and other pins
    // untouched. Pin 4 becomes an output driven high and pin 6 an output driven low, and both keep
    // GPIOFlags_None.
    outOfTable.replace(
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n",
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Output, kvo_MOX_GPIOFlags_None);\n"
        "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIOValue_High);\n");
    outOfTable.replace(
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n",
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIODir_Output, kvo_MOX_GPIOFlags_None);\n"
        "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIOValue_Low);\n");
    QTest::newRow("strengths outside the table") << kvo::test::OUT_OF_TABLE_PROJECT << outOfTable;
}

void tst_CodeGenGpio::project()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);

    // The result is null when loading fails, and QVERIFY ends the row before it is dereferenced.
    const auto config = kvo::test::loadCodeGenProject(path);
    QVERIFY(config);
    QCOMPARE(generateInitCodeSnippet(config->gpioSettings()), expected);
}

void tst_CodeGenGpio::emptyList()
{
    // An empty list gives an empty array, not even a lone blank line.
    QCOMPARE(generateInitCodeSnippet(QList<GpioSetting *>{}), QByteArray());
}

void tst_CodeGenGpio::pinBlock_data()
{
    QTest::addColumn<int32_t>("number");
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("pullUp");
    QTest::addColumn<bool>("glitchFilter");
    QTest::addColumn<int32_t>("strength");
    QTest::addColumn<QByteArray>("expected");

    // number, input, value, pullUp, glitchFilter, strength
    QTest::newRow("pin 2 output high, strength not selectable")
        << 2 << false << true << false << false << 3
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_2, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_None);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_2, kvo_MOX_GPIOValue_High);\n"
                      "\n");
    // Strengths 0 to 3 give the Weakest, Weak, Strong and Strongest flags on pins 4, 7, 6 and 8.
    // In the row above, strength 3 on pin 2 gives GPIOFlags_None, so that pin gets no strength
    // flag.
    QTest::newRow("pin 6 output low, strong")
        << 6 << false << false << false << false << 2
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_Strong_Driver_Strength);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIOValue_Low);\n"
                      "\n");
    // Pull-up and glitch filter are set, but only the strength flag appears because the pin is an
    // output. A value of false writes Low.
    QTest::newRow("pin 4 output, weakest")
        << 4 << false << false << true << true << 0
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_Weakest_Driver_Strength);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIOValue_Low);\n"
                      "\n");
    QTest::newRow("pin 7 output high, weak")
        << 7 << false << true << false << false << 1
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_7, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_Weak_Driver_Strength);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_7, kvo_MOX_GPIOValue_High);\n"
                      "\n");
    QTest::newRow("pin 8 output, strongest")
        << 8 << false << false << false << false << 3
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_8, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_Strongest_Driver_Strength);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_8, kvo_MOX_GPIOValue_Low);\n"
                      "\n");
    // For an input, both flags are joined with | in the order pull resistor, then glitch filter.
    // No WriteGPIO line follows, even though value is true.
    QTest::newRow("pin 5 input, both input flags, level ignored")
        << 5 << true << true << true << true << 2
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_5, kvo_MOX_GPIODir_Input, "
                      "kvo_MOX_GPIOFlags_Internal_Pull_Resistor | kvo_MOX_GPIOFlags_InputGlitchFilter);\n"
                      "\n");
    QTest::newRow("pin 3 input, pull-up only")
        << 3 << true << false << true << false << 0
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_3, kvo_MOX_GPIODir_Input, "
                      "kvo_MOX_GPIOFlags_Internal_Pull_Resistor);\n"
                      "\n");
    // The strength is dropped for an input; on this same pin as an output, strength 3 gives
    // Strongest.
    QTest::newRow("pin 8 input, glitch filter only, strength ignored")
        << 8 << true << false << false << true << 3
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_8, kvo_MOX_GPIODir_Input, "
                      "kvo_MOX_GPIOFlags_InputGlitchFilter);\n"
                      "\n");
    // Pin 1 gets no strength flag even for strength 0, which on pin 4 gives Weakest.
    QTest::newRow("pin 1 output, input flags ignored")
        << 1 << false << false << true << true << 0
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_1, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_None);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_1, kvo_MOX_GPIOValue_Low);\n"
                      "\n");
    // Only a project file holds such a strength; the board then gets no strength bit either.
    QTest::newRow("strength above the table")
        << 6 << false << true << false << false << 4
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_None);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIOValue_High);\n"
                      "\n");
    // -1 lies below the table and, like 4 above it, leaves GPIOFlags_None.
    QTest::newRow("negative strength")
        << 4 << false << true << false << false << -1
        << QByteArray("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Output, "
                      "kvo_MOX_GPIOFlags_None);\n"
                      "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIOValue_High);\n"
                      "\n");
}

void tst_CodeGenGpio::pinBlock()
{
    QFETCH(int32_t, number);
    QFETCH(bool, input);
    QFETCH(bool, value);
    QFETCH(bool, pullUp);
    QFETCH(bool, glitchFilter);
    QFETCH(int32_t, strength);
    QFETCH(QByteArray, expected);

    // The pin is edited in place inside the fresh configuration. Only this one pointer goes into
    // the list, so the expected text is a single block.
    GpioSetting *setting = pin(number);
    setting->input = input;
    setting->value = value;
    setting->pullUp = pullUp;
    setting->glitchFilter = glitchFilter;
    setting->strength = strength;
    QCOMPARE(generateInitCodeSnippet(QList<GpioSetting *>{setting}), expected);
}

void tst_CodeGenGpio::blocksFollowListOrder()
{
    // Pin 3 becomes an output at its default level and strength, which produce Low and
    // GPIOFlags_None. The list puts pin 3 before pin 1, and the text follows the list, not pin
    // numbers.
    pin(3)->input = false;
    QCOMPARE(generateInitCodeSnippet(QList<GpioSetting *>{pin(3), pin(1)}),
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_3, kvo_MOX_GPIODir_Output, kvo_MOX_GPIOFlags_None);\n"
             "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_3, kvo_MOX_GPIOValue_Low);\n"
             "\n"
             "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_1, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n"
             "\n");
}

// Builds a main that runs the slots under a QCoreApplication. The moc include is needed because
// this .cpp file declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(tst_CodeGenGpio)
#include "tst_CodeGenGpio.moc"
