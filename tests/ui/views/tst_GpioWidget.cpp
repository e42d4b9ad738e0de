/*
 * Tests the GPIO view with synthetic values, with no board running. Each test builds a fresh
 * QMainWindow with the view as its central widget and a new KvoConfig of eight pins, which
 * setConfig binds to the view. The view's grid is read by row and pin number: column 0 holds the
 * row labels, and rows 1 to 6 hold the input, glitch filter, pull-up, strength, high and low
 * controls. Tests change pins either through these controls or straight through setSetting, then
 * compare the GpioSetting fields, the project's updated flag, the controls' states and the
 * generated code text. cleanup resets the window, config, override cursors and the app model's
 * running measurement, so nothing carries over to the next test.
 */
#include "support/BoardRegistry.h"
#include "support/DefaultProject.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/PortSetting.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"

#include "model/EditedProject.h"

#include "apps/Cache.h"
#include "model/AppModel.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/settingsutils.h"
#include "ui/views/GpioWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using kvo::model::GpioSetting;
using kvo::model::KvoConfig;
using kvo::ui::GpioWidget;
using PortPair = std::pair<QString, QString>;

using PinSetup = std::function<void(KvoConfig &)>;
// Lets a row carry a lambda that sets pin fields in the project before the view is bound.
Q_DECLARE_METATYPE(PinSetup)
class tst_GpioWidget;
using ViewEdit = std::function<void(tst_GpioWidget &)>;
// A ViewEdit takes the test object itself, so a row's edit can reach the private control helpers;
// this is why the class is declared ahead.
Q_DECLARE_METATYPE(ViewEdit)

// The GPIO view driven through its controls and slots with synthetic values: what each pin's
// controls allow, what an edit writes into the project, the levels a board reports, the code
// snippet, and the run states. Runs against the board are in the end-to-end test.
class tst_GpioWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshViewShowsInputsLow();
    void pinControls_data();
    void pinControls();
    void editsWriteProject_data();
    void editsWriteProject();
    void strengthSteps();
    void strengthFromFileOutsideSteps_data();
    void strengthFromFileOutsideSteps();
    void levelPressIgnoredOnInput();
    void inputLevelReport_data();
    void inputLevelReport();
    void inputLevelsReadAtAGlance();
    void copyGivesExactSnippet();
    void newConfigurationRebinds();
    void runStateSlots();
    void startWithoutPort_data();
    void startWithoutPort();

private:
    // Pins are numbered from 1, as in the grid's columns, so pin n is entry n - 1.
    GpioSetting &pin(int number) { return *m_config->gpioSettings().at(number - 1); }
    // Gives null when the cell is empty or holds a widget of another type.
    template <typename T> T *control(int row, int number) const
    {
        QLayoutItem *item = m_grid->itemAtPosition(row, number);
        return item ? qobject_cast<T *>(item->widget()) : nullptr;
    }
    QCheckBox *inputBox(int number) const { return control<QCheckBox>(1, number); }
    QCheckBox *glitchBox(int number) const { return control<QCheckBox>(2, number); }
    QCheckBox *pullUpBox(int number) const { return control<QCheckBox>(3, number); }
    QPushButton *strengthButton(int number) const { return control<QPushButton>(4, number); }
    QRadioButton *highButton(int number) const { return control<QRadioButton>(5, number); }
    QRadioButton *lowButton(int number) const { return control<QRadioButton>(6, number); }
    // The code snippet as the view's text browser shows it; the copy button puts the same text on
    // the clipboard.
    QString code() const { return child<QTextBrowser>(m_view, "code")->toPlainText(); }

    BoardRegistry m_registry;
    QString m_gonePort; // a board's port that went away
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<KvoConfig> m_config;
    // The window deletes the view, so this pointer is only good until cleanup resets m_window.
    GpioWidget *m_view = nullptr; // owned by m_window
    QGridLayout *m_grid = nullptr;
};

namespace {

// The direction goes first, so the level is written to a pin that is already an output.
void makeOutput(GpioSetting &pin, bool high = false)
{
    kvo::model::setSetting(&pin, pin.input, false);
    kvo::model::setSetting(&pin, pin.value, high);
}

} // namespace

void tst_GpioWidget::initTestCase()
{
    // Comes before anything stores settings, such as storeConfiguredPort in startWithoutPort.
    isolateSettings();
    QVERIFY(m_registry.isValid());
    // The board is plugged only within this function; its port name is kept for the "not present"
    // row of startWithoutPort.
    const auto gone = BoardRegistry::plug(m_registry.options());
    QVERIFY(gone);
    m_gonePort = BoardRegistry::portName(*gone);
}

void tst_GpioWidget::init()
{
    // Clears any port pair cached by an earlier test, which startWithoutPort checks for.
    kvo::apps::Cache::instance()->clear();
    m_window = std::make_unique<QMainWindow>();
    // Named before the view is created; runStateSlots reads the view's messages from this status
    // bar.
    m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
    m_view = new GpioWidget(m_window.get());
    m_window->setCentralWidget(m_view);
    m_grid = child<QGridLayout>(m_view, "gridGpio");
    // Without the grid none of the control helpers work, so init fails the test at once.
    QVERIFY(m_grid);
    m_config = std::make_unique<KvoConfig>();
}

void tst_GpioWidget::cleanup()
{
    // The window, and with it the view, goes before the config the view is bound to.
    m_window.reset();
    m_config.reset();
    clearOverrideCursors();
    // runStateSlots marks the view as the running measurement; this clears that for the next test.
    kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
}

void tst_GpioWidget::freshViewShowsInputsLow()
{
    QCOMPARE(m_view->name(), QStringLiteral("GPIO"));
    QVERIFY(child<QPushButton>(m_view, "startButton")->isEnabled());
    QVERIFY(!child<QPushButton>(m_view, "stopButton")->isEnabled());
    // A fresh view shows all eight pins as low inputs, with the level and strength controls
    // disabled.
    for (int number = 1; number <= 8; ++number) {
        QCOMPARE(control<QLabel>(0, number)->text(), QString::number(number));
        QVERIFY(inputBox(number)->isChecked());
        QVERIFY(lowButton(number)->isChecked());
        QVERIFY(!highButton(number)->isEnabled());
        QVERIFY(!strengthButton(number)->isEnabled());
    }
    QCOMPARE(control<QLabel>(1, 0)->toolTip(),
             QStringLiteral("The GPIO is configured as input with the respective checkbox set checked."));
    QVERIFY(code().isEmpty());
}

void tst_GpioWidget::pinControls_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("output");     // set through the view's Input/Output box
    QTest::addColumn<PinSetup>("stored"); // other fields, set in the project before
    QTest::addColumn<bool>("pullUpEnabled");
    QTest::addColumn<bool>("pullUpChecked");
    QTest::addColumn<bool>("glitchEnabled");
    QTest::addColumn<bool>("glitchChecked");
    QTest::addColumn<bool>("strengthEnabled");
    QTest::addColumn<bool>("levelEnabled");

    const PinSetup flagsSet([](KvoConfig &c) {
        for (GpioSetting *pin : c.gpioSettings()) {
            kvo::model::setSetting(pin, pin->pullUp, true);
            kvo::model::setSetting(pin, pin->glitchFilter, true);
        }
    });
    const PinSetup pullUpOnly([](KvoConfig &c) {
        for (GpioSetting *pin : c.gpioSettings())
            kvo::model::setSetting(pin, pin->pullUp, true);
    });
    // The rows show that pins differ: pins 1 and 5 keep pull-up and glitch unchecked and disabled
    // even with the flags stored. Pin 6 as an output shows both checked but disabled and has a
    // strength button, while pin 4 as an input offers both flags.
    QTest::newRow("pin 5 output") << 5 << true << flagsSet << false << false << false << false << false
                                  << true;
    QTest::newRow("pin 5 input") << 5 << false << flagsSet << false << false << false << false << false
                                 << false;
    QTest::newRow("pin 6 input") << 6 << false << pullUpOnly << true << true << true << false << false
                                 << false;
    QTest::newRow("pin 6 output") << 6 << true << flagsSet << false << true << false << true << true << true;
    QTest::newRow("pin 4 input") << 4 << false << flagsSet << true << true << true << true << false << false;
    QTest::newRow("pin 1 output") << 1 << true << flagsSet << false << false << false << false << false
                                  << true;
}

void tst_GpioWidget::pinControls()
{
    QFETCH(int, number);
    QFETCH(bool, output);
    QFETCH(PinSetup, stored);
    QFETCH(bool, pullUpEnabled);
    QFETCH(bool, pullUpChecked);
    QFETCH(bool, glitchEnabled);
    QFETCH(bool, glitchChecked);
    QFETCH(bool, strengthEnabled);
    QFETCH(bool, levelEnabled);

    stored(*m_config);
    // Start from the other direction, so the box's click is a change.
    kvo::model::setSetting(&pin(number), pin(number).input, output);
    m_view->setConfig(m_config.get());
    inputBox(number)->click();
    QCOMPARE(pin(number).input, !output);

    QCOMPARE(pullUpBox(number)->isEnabled(), pullUpEnabled);
    QCOMPARE(pullUpBox(number)->isChecked(), pullUpChecked);
    QCOMPARE(glitchBox(number)->isEnabled(), glitchEnabled);
    QCOMPARE(glitchBox(number)->isChecked(), glitchChecked);
    QCOMPARE(strengthButton(number)->isEnabled(), strengthEnabled);
    QCOMPARE(highButton(number)->isEnabled(), levelEnabled);
    QCOMPARE(lowButton(number)->isEnabled(), levelEnabled);
    // The refresh wrote nothing back: the stored flags are still there for a later change.
    QVERIFY(pin(number).pullUp);
}

// Every edit marks the project as changed and shows in the code; an unchanged value does neither.
void tst_GpioWidget::editsWriteProject_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<ViewEdit>("edit");
    QTest::addColumn<QString>("codeLine"); // a line the code holds after the edit

    // Clicking pin 3's box turns the input into an output, which changes its ConfigGPIO line.
    QTest::newRow("input box") << 3 << ViewEdit([](tst_GpioWidget &t) { t.inputBox(3)->click(); })
                               << "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_3, kvo_MOX_GPIODir_Output, "
                                  "kvo_MOX_GPIOFlags_None);";
    QTest::newRow("pull-up box") << 8 << ViewEdit([](tst_GpioWidget &t) { t.pullUpBox(8)->click(); })
                                 << "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_8, kvo_MOX_GPIODir_Input, "
                                    "kvo_MOX_GPIOFlags_Internal_Pull_Resistor);";
    QTest::newRow("glitch box") << 4 << ViewEdit([](tst_GpioWidget &t) { t.glitchBox(4)->click(); })
                                << "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Input, "
                                   "kvo_MOX_GPIOFlags_InputGlitchFilter);";
    // The pin is first made an output, and the flag is reset, so that only the High press is
    // judged.
    QTest::newRow("high of an output") << 2 << ViewEdit([](tst_GpioWidget &t) {
        t.inputBox(2)->click();
        t.m_config->setUpdated(false);
        t.highButton(2)->click();
    }) << "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_2, kvo_MOX_GPIOValue_High);";
}

void tst_GpioWidget::editsWriteProject()
{
    QFETCH(int, number);
    QFETCH(ViewEdit, edit);
    QFETCH(QString, codeLine);

    m_view->setConfig(m_config.get());
    m_config->setUpdated(false);
    QSignalSpy updated(&pin(number), &GpioSetting::settingsUpdated);
    // Every settingsUpdated the edit causes must come paired with a correctSettings.
    QSignalSpy corrected(&pin(number), &GpioSetting::correctSettings);
    const QString before = code();
    // The line must be absent before the edit, so that finding it afterwards proves the edit
    // produced it.
    QVERIFY(!before.contains(codeLine));
    edit(*this);
    QVERIFY(m_config->updated());
    QVERIFY(!updated.isEmpty());
    QCOMPARE(corrected.size(), updated.size());
    QVERIFY2(code().split(QLatin1Char('\n')).contains(codeLine), qPrintable(code()));
    // Only that pin's lines changed.
    for (int other = 1; other <= 8; ++other) {
        if (other == number)
            continue;
        // Counts the other pins' lines before and after the edit; equal counts mean the edit left
        // them alone.
        const QString line = QStringLiteral("kvo_MOX_GPIONbr_%1,").arg(other);
        QCOMPARE(code().count(line), before.count(line));
    }
}

// One bar for strength 0 up to four for 3; a press steps it round.
void tst_GpioWidget::strengthSteps()
{
    // Only an output has an enabled strength button; a new output starts at strength 0, shown as
    // one bar.
    makeOutput(pin(7));
    m_view->setConfig(m_config.get());
    QVERIFY(strengthButton(7)->isEnabled());
    QCOMPARE(strengthButton(7)->text(), QStringLiteral("|"));
    const QStringList bars{"||", "|||", "||||", "|"};
    // The press order is 0→1, 1→2, 2→3, then 3 wraps back to 0.
    const QList<int> strengths{1, 2, 3, 0};
    for (int press = 0; press < 4; ++press) {
        QTest::mouseClick(strengthButton(7), Qt::LeftButton);
        QCOMPARE(strengthButton(7)->text(), bars[press]);
        QCOMPARE(pin(7).strength, strengths[press]);
    }
    QVERIFY(m_config->updated());
}

void tst_GpioWidget::strengthFromFileOutsideSteps_data()
{
    QTest::addColumn<int>("number");   // of an output pin
    QTest::addColumn<int>("strength"); // as the project file holds it
    QTest::addColumn<QString>("bars");
    QTest::addColumn<QString>("flag"); // the code's
    QTest::addColumn<QString>("barsAfterPress");
    const int32_t largest = std::numeric_limits<int32_t>::max();
    const int32_t smallest = std::numeric_limits<int32_t>::min();
    // A value above 3 is held to 3 and shown as four bars, so the next press wraps to one bar. A
    // value below 0 is held to 0, so the next press gives two bars.
    QTest::newRow("above the steps") << 7 << 7 << "||||"
                                     << "Strongest_Driver_Strength"
                                     << "|";
    QTest::newRow("far above") << 7 << 100000000 << "||||"
                               << "Strongest_Driver_Strength"
                               << "|";
    QTest::newRow("the largest number") << 7 << largest << "||||"
                                        << "Strongest_Driver_Strength"
                                        << "|";
    QTest::newRow("below the steps") << 7 << -5 << "|"
                                     << "Weakest_Driver_Strength"
                                     << "||";
    QTest::newRow("the smallest number") << 7 << smallest << "|"
                                         << "Weakest_Driver_Strength"
                                         << "||";
    // The button of a pin without a drive strength is disabled: a press changes nothing.
    QTest::newRow("a pin without one") << 2 << 3 << ""
                                       << "None"
                                       << "";
}

// A project file's strength outside 0..3 is held at load to the steps' nearest end, and one on a pin
// without a drive strength is not kept: the button shows as many bars as the code names and the
// board gets, and a press steps on from there.
void tst_GpioWidget::strengthFromFileOutsideSteps()
{
    QFETCH(int, number);
    QFETCH(int, strength);
    QFETCH(QString, bars);
    QFETCH(QString, flag);
    QFETCH(QString, barsAfterPress);
    const QTemporaryDir folder;
    kvo::model::AppModel model;
    QString warning;
    // The edited file makes the pin an output with the given strength; loading reports the changed
    // value in warning.
    QVERIFY(loadEdited(model, folder.filePath("strength.vltmox"),
                       {{QStringLiteral("AppConfig/Gpio/%1").arg(number),
                         QJsonObject{{"Input", false}, {"Strength", strength}}}},
                       warning));
    QVERIFY2(
        warning.contains(
            QStringLiteral("/kvo-config/AppConfig/Gpio/%1/Strength: %2 is now ").arg(number).arg(strength)),
        qPrintable(warning));

    m_view->setConfig(model.configuration());
    // The bar count follows the held value, not the one in the file.
    QCOMPARE(strengthButton(number)->text(), bars);
    const QString configLine =
        QStringLiteral("kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_%1, kvo_MOX_GPIODir_Output, "
                       "kvo_MOX_GPIOFlags_%2);")
            .arg(number)
            .arg(flag);
    QVERIFY2(code().split('\n').contains(configLine), qPrintable(code()));
    // The press steps on from the held value: from 3 it wraps to one bar, and from 0 it goes to
    // two bars.
    QTest::mouseClick(strengthButton(number), Qt::LeftButton);
    QCOMPARE(strengthButton(number)->text(), barsAfterPress);
}

// An input's radio buttons show the last reported level; a press on them changes nothing.
void tst_GpioWidget::levelPressIgnoredOnInput()
{
    m_view->setConfig(m_config.get());
    m_config->setUpdated(false);
    // The group's signal is emitted directly, because an input's level buttons are disabled and
    // would not take a click. Pin 2 is an input by default.
    emit highButton(2)->group()->buttonPressed(highButton(2));
    QVERIFY(!pin(2).value);
    QVERIFY(!m_config->updated());
}

void tst_GpioWidget::inputLevelReport_data()
{
    QTest::addColumn<std::vector<bool>>("levels");
    QTest::addColumn<QList<bool>>("values"); // of pins 1..8 afterwards
    QTest::addColumn<bool>("updated");

    // Pins 1 and 2 are outputs at low level.
    QTest::newRow("inputs take their levels")
        << std::vector<bool>{false, false, true, false, false, false, false, true}
        << QList<bool>{false, false, true, false, false, false, false, true} << true;
    // Pins 1 and 2 are outputs here, so their reported levels are dropped, nothing changes and the
    // project stays unchanged.
    QTest::newRow("outputs ignore theirs")
        << std::vector<bool>{true, true, false, false, false, false, false, false}
        << QList<bool>{false, false, false, false, false, false, false, false} << false;
    // A ninth entry has no pin and is ignored.
    QTest::newRow("entries past the eighth ignored")
        << std::vector<bool>{false, false, false, false, false, false, false, false, true}
        << QList<bool>{false, false, false, false, false, false, false, false} << false;
    // Only the three pins listed are reported; pins 4 to 8 keep their low level.
    QTest::newRow("fewer entries") << std::vector<bool>{false, false, true}
                                   << QList<bool>{false, false, true, false, false, false, false, false}
                                   << true;
}

void tst_GpioWidget::inputLevelReport()
{
    QFETCH(std::vector<bool>, levels);
    QFETCH(QList<bool>, values);
    QFETCH(bool, updated);

    makeOutput(pin(1));
    makeOutput(pin(2));
    m_view->setConfig(m_config.get());
    m_config->setUpdated(false);
    // For inputs, the reported levels are written into the pins and shown on the radio buttons; a
    // change marks the project as updated.
    m_view->inputLevelChanged(levels);
    for (int number = 1; number <= 8; ++number) {
        QCOMPARE(pin(number).value, values[number - 1]);
        QCOMPARE(highButton(number)->isChecked(), values[number - 1]);
        QCOMPARE(lowButton(number)->isChecked(), !values[number - 1]);
    }
    QCOMPARE(m_config->updated(), updated);
}

namespace {

// How light the middle of a radio button's indicator shows on screen, 0 to 255.
int indicatorLightness(QRadioButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    // The style gives the indicator's rectangle in widget coordinates.
    const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    const QImage shown = button->grab().toImage();
    // On a high-DPI screen the grabbed image is larger than the widget, so the centre point is
    // scaled by the device pixel ratio before the pixel is read.
    const qreal scale = shown.devicePixelRatio();
    return shown.pixelColor(QPointF(indicator.center()).toPoint() * scale).lightness();
}

} // namespace

// The levels the board reports for inputs: High and Low plainly apart, as for an output, though
// the user cannot change them.
void tst_GpioWidget::inputLevelsReadAtAGlance()
{
    // Pin 5 is an output at high, the reference the inputs are compared with.
    makeOutput(pin(5), true);
    m_view->setConfig(m_config.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view->inputLevelChanged({false, false, true, false, false, false, false, false});
    QVERIFY(pin(3).input && pin(3).value);
    QVERIFY(pin(4).input && !pin(4).value);

    // The selected button's middle is dark, the other's light, for an input as for the output.
    for (const int number : {3, 4, 5}) {
        QRadioButton *on = pin(number).value ? highButton(number) : lowButton(number);
        QRadioButton *off = pin(number).value ? lowButton(number) : highButton(number);
        QVERIFY(on->isChecked());
        const int contrast = indicatorLightness(off) - indicatorLightness(on);
        // Lightness runs from 0 to 255, so a gap above 150 means the chosen button is plainly
        // darker than the other one.
        QVERIFY2(contrast > 150, qPrintable(QStringLiteral("pin %1: %2").arg(number).arg(contrast)));
    }
    QVERIFY(!highButton(3)->isEnabled() && !lowButton(3)->isEnabled());
    QVERIFY(highButton(5)->isEnabled());
    // An input made an output takes the view's own colours again.
    makeOutput(pin(3));
    QVERIFY(highButton(3)->isEnabled());
    QCOMPARE(highButton(3)->palette(), m_view->palette());
}

void tst_GpioWidget::copyGivesExactSnippet()
{
    // The pin values are chosen to show each case in the snippet: an output at high with strength
    // 1, an input with both flags, and an output at low.
    makeOutput(pin(7), true);
    kvo::model::setSetting(&pin(7), pin(7).strength, 1);
    kvo::model::setSetting(&pin(4), pin(4).pullUp, true);
    kvo::model::setSetting(&pin(4), pin(4).glitchFilter, true);
    makeOutput(pin(1));
    m_view->setConfig(m_config.get());
    // Cleared, so that only the copy button can fill the clipboard.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(child<QPushButton>(m_view, "pbCopy"), Qt::LeftButton);

    // Each pin gets a ConfigGPIO line and outputs add a WriteGPIO line, with a blank line after
    // each pin. Strength 1 is named Weak_Driver_Strength, and pin 4's two flags are joined with "
    // | ".
    const QString expected = QStringLiteral(
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_1, kvo_MOX_GPIODir_Output, kvo_MOX_GPIOFlags_None);\n"
        "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_1, kvo_MOX_GPIOValue_Low);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_2, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_3, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_4, kvo_MOX_GPIODir_Input, "
        "kvo_MOX_GPIOFlags_Internal_Pull_Resistor | kvo_MOX_GPIOFlags_InputGlitchFilter);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_5, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_6, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_7, kvo_MOX_GPIODir_Output, "
        "kvo_MOX_GPIOFlags_Weak_Driver_Strength);\n"
        "kvo_MOX_WriteGPIO(&mox, kvo_MOX_GPIONbr_7, kvo_MOX_GPIOValue_High);\n\n"
        "kvo_MOX_ConfigGPIO(&mox, kvo_MOX_GPIONbr_8, kvo_MOX_GPIODir_Input, kvo_MOX_GPIOFlags_None);\n\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(QGuiApplication::clipboard()->text(), code());
    QVERIFY(saveShot(m_view, QStringLiteral("gpio-mixed-pins")));
}

// A new project replaces the old one's bindings: edits of the old one no longer reach the view,
// and binding the same project twice refreshes once per edit.
void tst_GpioWidget::newConfigurationRebinds()
{
    m_view->setConfig(m_config.get());
    KvoConfig other;
    makeOutput(*other.gpioSettings().at(0), true);
    // Binding the same project twice must leave one connection, as the test's overview comment
    // says.
    m_view->setConfig(&other);
    m_view->setConfig(&other);
    QVERIFY(!inputBox(1)->isChecked());
    QVERIFY(highButton(1)->isChecked());

    // An edit of the old project no longer reaches the view: pin 3's box stays checked.
    makeOutput(pin(3));
    QVERIFY(inputBox(3)->isChecked());
    // The click goes to the project now bound: pin 3 of the other project becomes an output.
    inputBox(3)->click();
    QVERIFY(pin(3).input == false && !other.gpioSettings().at(2)->input);
}

void tst_GpioWidget::runStateSlots()
{
    m_view->setConfig(m_config.get());
    auto *start = child<QPushButton>(m_view, "startButton");
    auto *stop = child<QPushButton>(m_view, "stopButton");
    m_view->showMeasurementsRunning(true); // the run's wait cursor
    // appStarted removes the wait cursor set just before it, reports the start in the status bar
    // and enables Stop.
    m_view->appStarted();
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("GPIO started"));
    QCOMPARE(overrideCursorDepth(), 0);
    QVERIFY(stop->isEnabled());

    start->setEnabled(false);
    // The view is marked as the running measurement so that appDone has one to clear.
    kvo::model::AppModel::instance()->setMeasurementRunning(m_view);
    m_view->appDone();
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Application GPIO stopped"));
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
    // Without an application Stop does nothing.
    m_view->stopApp();
    QCOMPARE(overrideCursorDepth(), 0);
}

void tst_GpioWidget::startWithoutPort_data()
{
    // An invalid QVariant removes the stored port key; the "GONE" string stands for m_gonePort.
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<QString>("title");

    QTest::newRow("not configured") << QVariant() << "No serial port configured";
    QTest::newRow("not present") << QVariant(QStringLiteral("GONE")) << "Port error";
}

// The look-up's message, nothing stored, still idle.
void tst_GpioWidget::startWithoutPort()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, title);
    // The "GONE" row stores the port of the board plugged in initTestCase, which the look-up
    // reports as a port error.
    storeConfiguredPort(stored.toString() == QLatin1String("GONE") ? QVariant(m_gonePort) : stored);
    m_view->setConfig(m_config.get());

    // The port message is modal, so the answer is set up before the click.
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(m_view, "startButton"), Qt::LeftButton);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, title);
    QVERIFY(child<QPushButton>(m_view, "startButton")->isEnabled());
    QVERIFY(!child<QPushButton>(m_view, "stopButton")->isEnabled());
    // No port pair was cached, no measurement is running and no wait cursor is left.
    QVERIFY(!kvo::apps::Cache::instance()->has<PortPair>());
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
    QCOMPARE(overrideCursorDepth(), 0);
}

// Creates the application and runs every private slot as a test, with the _data slots feeding
// their rows.
QTEST_MAIN(tst_GpioWidget)
#include "tst_GpioWidget.moc"
