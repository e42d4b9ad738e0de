/*
 * Binds the GPIO pin grid to the configuration's pin settings. A control edit goes through
 * setSetting on that pin's GpioSetting. The pin's settingsUpdated then reaches onSettingUpdated,
 * which redraws that column, regenerates the C init snippet and, while a GpioApp runs, hands it
 * every pin's setting. onSetConfig rewires the per-pin connections and redraws all pins. startApp
 * stores the chosen serial port in the Cache before creating the app, and the app's
 * gpioStatusUpdated feeds input levels back into the settings through inputLevelChanged. Controls
 * are found by grid position: the row is the Row kind and the column is the pin index plus one.
 */
#include "ui/views/GpioWidget.h"

#include "apps/Cache.h"
#include "apps/GpioApp.h"
#include "config/portsettings.h"
#include "model/CodeGenGpio.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/PageValues.h"
#include "model/settingsutils.h"

#include "ui_GpioWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kvo::ui {

namespace {

constexpr int PIN_COUNT = kvo::model::GpioSetting::PIN_COUNT;
// For example, a high of 3 gives four steps, 0 to 3, which the Strength button shows as one to
// four bars.
constexpr int STRENGTH_STEPS = int(kvo::model::PageValues::GPIO_STRENGTH.high) + 1; // one bar per step

// A disabled level button drawn in the colours of an enabled one.
QPalette reportedLevelPalette(const QRadioButton &button)
{
    // The colours come from the parent so the disabled button matches the enabled controls around
    // it; a button without a parent uses its own palette.
    const QPalette inherited = button.parentWidget() ? button.parentWidget()->palette() : button.palette();
    QPalette palette;
    // Only the Disabled group is filled, so the copied Active colours matter only while the button
    // is disabled.
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
          QPalette::Shadow})
        palette.setColor(QPalette::Disabled, role, inherited.color(QPalette::Active, role));
    return palette;
}

} // namespace

GpioWidget::GpioWidget(QWidget *parent)
    : KvoWidget(parent, tr("GPIO"))
    , m_ui(std::make_unique<Ui_GpioWidget>())
{
    // setupUi must run first: control() reads the grid layout it builds.
    m_ui->setupUi(this);
    m_ui->code->viewport()->setCursor(Qt::IBeamCursor);

    connect(m_ui->startButton, &QPushButton::clicked, this, &GpioWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &GpioWidget::stopApp);
    connect(m_ui->pbCopy, &QPushButton::pressed, this,
            [this] { QGuiApplication::clipboard()->setText(m_ui->code->toPlainText()); });

    // Each column starts from a default GpioSetting for that pin number. That default's
    // hasExtraOptions also decides whether the glitch filter, pull-up and strength controls get
    // connected at all.
    for (int index = 0; index < PIN_COUNT; ++index) {
        // The controls' defaults, which the first configuration replaces.
        const kvo::model::GpioSetting defaults(index + 1, nullptr);
        showPin(index, defaults, true);

        // The pin is looked up on every call, so the write reaches whichever configuration is
        // current and does nothing without one. field is a pointer to a GpioSetting member,
        // applied with ->*.
        const auto write = [this, index](auto field, auto value) {
            if (kvo::model::GpioSetting *pin = setting(index))
                kvo::model::setSetting(pin, pin->*field, value);
        };
        connect(control<QCheckBox>(Input, index), &QCheckBox::stateChanged, this,
                [write](int state) { write(&kvo::model::GpioSetting::input, state == Qt::Checked); });
        if (defaults.hasExtraOptions()) {
            connect(
                control<QCheckBox>(GlitchFilter, index), &QCheckBox::stateChanged, this,
                [write](int state) { write(&kvo::model::GpioSetting::glitchFilter, state == Qt::Checked); });
            connect(control<QCheckBox>(PullUp, index), &QCheckBox::stateChanged, this,
                    [write](int state) { write(&kvo::model::GpioSetting::pullUp, state == Qt::Checked); });
            connect(control<QPushButton>(Strength, index), &QPushButton::pressed, this,
                    [this, index] { onStrengthPressed(index); });
        }
        // The level buttons' group is reached through the High button. buttonPressed reports only
        // user presses, not showPin's setChecked, and onLevelPressed compares the pressed button
        // with High.
        QButtonGroup *group = control<QRadioButton>(High, index)->group();
        connect(group, &QButtonGroup::buttonPressed, this,
                [this, index](QAbstractButton *button) { onLevelPressed(index, button); });
    }
}

GpioWidget::~GpioWidget() = default;

template <typename T> T *GpioWidget::control(Row row, int index) const
{
    // Pin index 0 is column 1. The result is null for an empty cell or for a widget that is not a
    // T.
    QLayoutItem *item = m_ui->gridGpio->itemAtPosition(row, index + 1);
    return item ? qobject_cast<T *>(item->widget()) : nullptr;
}

kvo::model::GpioSetting *GpioWidget::setting(int index) const
{
    kvo::model::KvoConfig *configuration = config();
    // The index is checked against the configuration's own list, so a pin the configuration lacks
    // gives null rather than reaching at().
    if (!configuration || index < 0 || index >= configuration->gpioSettings().size())
        return nullptr;
    return configuration->gpioSettings().at(index);
}

void GpioWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    // Connections to the previous configuration's pins are dropped first, so its edits no longer
    // redraw this view.
    for (const QMetaObject::Connection &connection : std::as_const(m_settingConnections))
        disconnect(connection);
    m_settingConnections.clear();
    const QList<kvo::model::GpioSetting *> &pins = config->gpioSettings();
    for (int index = 0; index < pins.size(); ++index) {
        // The index is captured by value, so each connection knows its column.
        m_settingConnections.append(connect(pins.at(index), &kvo::model::GpioSetting::settingsUpdated, this,
                                            [this, index] { onSettingUpdated(index); }));
    }
    // -1 redraws every pin, with its level, and the code.
    updateUIModel(-1);
}

void GpioWidget::onSettingUpdated(int index)
{
    updateUIModel(index);
    // The whole list is handed to the running app, not just the changed pin; without a GpioApp
    // only the view changes.
    if (auto *app = application<kvo::apps::GpioApp>(); app && config())
        app->triggerUpdateGpios(config()->gpioSettings());
}

void GpioWidget::updateUIModel(int gpioIdx)
{
    kvo::model::KvoConfig *configuration = config();
    if (!configuration)
        return;
    if (gpioIdx < 0) {
        for (int index = 0; index < PIN_COUNT; ++index) {
            if (const kvo::model::GpioSetting *pin = setting(index))
                showPin(index, *pin, true);
        }
    } else if (const kvo::model::GpioSetting *pin = gpioIdx < PIN_COUNT ? setting(gpioIdx) : nullptr) {
        // After an edit of an output the radio buttons already show what the user chose.
        showPin(gpioIdx, *pin, pin->input);
    } else {
        // An index at or past PIN_COUNT, or one without a setting, leaves both the controls and
        // the code untouched.
        return;
    }
    // The code pane is rebuilt from all pins on each redraw.
    m_ui->code->setPlainText(
        QString::fromUtf8(kvo::model::generateInitCodeSnippet(configuration->gpioSettings())));
}

void GpioWidget::showPin(int index, const kvo::model::GpioSetting &pin, bool setLevel)
{
    control<QCheckBox>(Input, index)->setChecked(pin.input);
    auto *glitchFilter = control<QCheckBox>(GlitchFilter, index);
    auto *pullUp = control<QCheckBox>(PullUp, index);
    const bool extended = pin.hasExtraOptions();
    // Glitch filter and pull-up apply only to inputs of pins with extra options; otherwise they
    // are disabled and shown unchecked, whatever the setting holds.
    glitchFilter->setEnabled(extended && pin.input);
    pullUp->setEnabled(extended && pin.input);
    glitchFilter->setChecked(extended && pin.glitchFilter);
    pullUp->setChecked(extended && pin.pullUp);

    auto *strength = control<QPushButton>(Strength, index);
    // Drive strength applies only to outputs.
    strength->setEnabled(extended && !pin.input);
    // A pin without a drive strength shows none, as the board gets none. The button shows no more
    // bars than the steps have.
    const int64_t bars = extended ? std::clamp<int64_t>(int64_t(pin.strength) + 1, 0, STRENGTH_STEPS) : 0;
    // With four steps, strength 0 gives one bar and 2 gives three; -1 gives none, and 7 is capped
    // at four.
    strength->setText(QString(qsizetype(bars), QLatin1Char('|')));

    auto *high = control<QRadioButton>(High, index);
    auto *low = control<QRadioButton>(Low, index);
    for (QRadioButton *level : {high, low}) {
        level->setEnabled(!pin.input);
        // The board sets an input's level, not the user; disabled, it still reads as plainly as
        // an output's. An empty palette inherits the view's again.
        level->setPalette(pin.input ? reportedLevelPalette(*level) : QPalette());
    }
    // Without setLevel, the checked button stays as the user pressed it.
    if (setLevel)
        (pin.value ? high : low)->setChecked(true);
}

void GpioWidget::onStrengthPressed(int index)
{
    kvo::model::GpioSetting *pin = setting(index);
    if (!pin)
        return;
    // A project file may hold any number; the steps stay within 0..3.
    const auto next =
        int32_t(((int64_t(pin->strength) + 1) % STRENGTH_STEPS + STRENGTH_STEPS) % STRENGTH_STEPS);
    kvo::model::setSetting(pin, pin->strength, next);
}

void GpioWidget::onLevelPressed(int index, QAbstractButton *button)
{
    kvo::model::GpioSetting *pin = setting(index);
    // An input's level belongs to the board, so presses for input pins are ignored.
    if (!pin || pin->input)
        return;
    kvo::model::setSetting(pin, pin->value, button == control<QRadioButton>(High, index));
}

void GpioWidget::inputLevelChanged(const std::vector<bool> &levels)
{
    // Stops at the shorter of PIN_COUNT and the report. Output pins keep their own value.
    for (int index = 0; index < PIN_COUNT && std::size_t(index) < levels.size(); ++index) {
        kvo::model::GpioSetting *pin = setting(index);
        if (pin && pin->input)
            kvo::model::setSetting(pin, pin->value, bool(levels[std::size_t(index)]));
    }
}

void GpioWidget::startApp()
{
    // Ignored while a run is going or without a configuration.
    if (isRunning() || !config())
        return;
    const QString port = kvo::config::getConfiguredSerialPort(this, QString(), true);
    // An empty port means none was chosen, and nothing has changed yet.
    if (port.isEmpty())
        return;
    // The port just checked, not a pair another view's start left behind.
    kvo::apps::Cache::instance()->set(std::pair<QString, QString>(port, QString()));
    auto app = makeApplication<kvo::apps::GpioApp>();
    // Without an app, Start stays enabled.
    if (!app)
        return;
    // Start stays off until onRunEnded; Stop comes on only in onRunStarted.
    m_ui->startButton->setEnabled(false);
    connect(app.get(), &kvo::apps::GpioApp::gpioStatusUpdated, this, &GpioWidget::inputLevelChanged);
    // The pin settings go to the app before launch, so the run begins from the project's pin
    // state.
    app->triggerUpdateGpios(config()->gpioSettings());
    launch(std::move(app));
}

void GpioWidget::onRunStarted()
{
    KvoWidget::onRunStarted();
    m_ui->stopButton->setEnabled(true);
}

void GpioWidget::onRunEnded()
{
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
}

} // namespace kvo::ui
