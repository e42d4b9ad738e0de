/*
 * Shows eight GPIO pins as columns of a grid of controls, writes user edits into the
 * configuration's GpioSetting objects, and runs a GpioApp that drives the board with those
 * settings. Each pin's settingsUpdated signal is routed to onSettingUpdated with the pin's index.
 * That handler refreshes the pin's column and the generated init-code text, and it passes all pin
 * settings to a running app. Input levels reported by the app flow back through inputLevelChanged
 * into the settings of input pins. startApp, stopApp, appStarted and appDone keep the buttons and
 * m_app in step.
 */
#include "ui/GpioWidget.h"

#include "apps/Cache.h"
#include "apps/GpioApp.h"
#include "apps/HipAbortException.h"
#include "config/portsettings.h"
#include "model/CodeGenGpio.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"

#include "ui_GpioWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace kvo::ui {

namespace {

// Number of pin columns in the grid; loops and index checks are bounded by it.
constexpr int PIN_COUNT = 8;
constexpr int STRENGTH_STEPS = 4; // drive strength 0..3
constexpr std::chrono::milliseconds STARTED_MESSAGE_TIME{2000};

} // namespace

GpioWidget::GpioWidget(QWidget *parent)
    : KvoWidget(parent, tr("GPIO"))
    , m_ui(std::make_unique<Ui_GpioWidget>())
{
    m_ui->setupUi(this);
    m_ui->code->viewport()->setCursor(Qt::IBeamCursor);

    connect(m_ui->startButton, &QPushButton::clicked, this, &GpioWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &GpioWidget::stopApp);
    connect(m_ui->pbCopy, &QPushButton::pressed, this,
            [this] { QGuiApplication::clipboard()->setText(m_ui->code->toPlainText()); });

    for (int index = 0; index < PIN_COUNT; ++index) {
        // The controls' defaults, which the first configuration replaces.
        const kvo::model::GpioSetting defaults(index + 1, nullptr);
        showPin(index, defaults, true);

        // Writes only when the configuration holds a pin at this index, so edits made before any
        // configuration is set change only the controls.
        const auto write = [this, index](auto field, auto value) {
            if (kvo::model::GpioSetting *pin = setting(index))
                kvo::model::setSetting(pin, pin->*field, value);
        };
        // Only Qt::Checked makes the pin an input; a partial state reads as false.
        connect(control<QCheckBox>(Input, index), &QCheckBox::stateChanged, this,
                [write](int state) { write(&kvo::model::GpioSetting::input, state == Qt::Checked); });
        // Whether a column gets glitch-filter, pull-up and strength handlers is decided here from
        // the default setting for that index, once, at construction.
        if (defaults.hasExtraOptions()) {
            connect(control<QCheckBox>(GlitchFilter, index), &QCheckBox::stateChanged, this,
                    [write](int state) { write(&kvo::model::GpioSetting::glitchFilter, state == Qt::Checked); });
            connect(control<QCheckBox>(PullUp, index), &QCheckBox::stateChanged, this,
                    [write](int state) { write(&kvo::model::GpioSetting::pullUp, state == Qt::Checked); });
            connect(control<QPushButton>(Strength, index), &QPushButton::pressed, this,
                    [this, index] { onStrengthPressed(index); });
        }
        // The High and Low buttons of a column share one group; the pressed button is compared
        // with High in onLevelPressed.
        QButtonGroup *group = control<QRadioButton>(High, index)->group();
        connect(group, &QButtonGroup::buttonPressed, this,
                [this, index](QAbstractButton *button) { onLevelPressed(index, button); });
    }
}

GpioWidget::~GpioWidget()
{
    if (m_app) {
        // Its last reports must not reach a view that is going away.
        disconnect(m_app.get(), nullptr, this, nullptr);
        m_app.reset();
    }
}

// Pin index 0 sits in grid column 1, and the Row value is the grid row. Returns null when the cell
// is empty or holds a widget of another type.
template <typename T> T *GpioWidget::control(Row row, int index) const
{
    QLayoutItem *item = m_ui->gridGpio->itemAtPosition(row, index + 1);
    return item ? qobject_cast<T *>(item->widget()) : nullptr;
}

// Returns null when there is no configuration or the index is outside its pin list, so callers
// skip pins the configuration lacks.
kvo::model::GpioSetting *GpioWidget::setting(int index) const
{
    kvo::model::KvoConfig *configuration = config();
    if (!configuration || index < 0 || index >= configuration->gpioSettings().size())
        return nullptr;
    return configuration->gpioSettings().at(index);
}

void GpioWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    // Drops the connections to the previous configuration's pins, so their updates no longer reach
    // this view.
    for (const QMetaObject::Connection &connection : std::as_const(m_settingConnections))
        disconnect(connection);
    m_settingConnections.clear();
    const QList<kvo::model::GpioSetting *> &pins = config->gpioSettings();
    for (int index = 0; index < pins.size(); ++index) {
        // Each connection captures its pin's index, which tells onSettingUpdated which column to
        // refresh.
        m_settingConnections.append(connect(pins.at(index), &kvo::model::GpioSetting::settingsUpdated, this,
                                            [this, index] { onSettingUpdated(index); }));
    }
    // -1 refreshes every column, including the level buttons.
    updateUIModel(-1);
}

void GpioWidget::onSettingUpdated(int index)
{
    updateUIModel(index);
    // The whole pin list is sent, not only the changed pin.
    if (m_app && config())
        m_app->triggerUpdateGpios(config()->gpioSettings());
}

void GpioWidget::updateUIModel(int gpioIdx)
{
    kvo::model::KvoConfig *configuration = config();
    if (!configuration)
        return;
    // A negative index refreshes all columns. An index at or past PIN_COUNT, or one without a
    // setting, returns before the code text is regenerated.
    if (gpioIdx < 0) {
        for (int index = 0; index < PIN_COUNT; ++index) {
            if (const kvo::model::GpioSetting *pin = setting(index))
                showPin(index, *pin, true);
        }
    } else if (const kvo::model::GpioSetting *pin = gpioIdx < PIN_COUNT ? setting(gpioIdx) : nullptr) {
        // After an edit of an output the radio buttons already show what the user chose.
        showPin(gpioIdx, *pin, pin->input);
    } else {
        return;
    }
    // The init code is regenerated from all pins after any refresh.
    m_ui->code->setPlainText(QString::fromUtf8(kvo::model::generateInitCodeSnippet(configuration->gpioSettings())));
}

void GpioWidget::showPin(int index, const kvo::model::GpioSetting &pin, bool setLevel)
{
    control<QCheckBox>(Input, index)->setChecked(pin.input);
    auto *glitchFilter = control<QCheckBox>(GlitchFilter, index);
    auto *pullUp = control<QCheckBox>(PullUp, index);
    const bool extended = pin.hasExtraOptions();
    // Glitch filter and pull-up are editable only on extended input pins, and they show unchecked
    // on pins without extra options.
    glitchFilter->setEnabled(extended && pin.input);
    pullUp->setEnabled(extended && pin.input);
    glitchFilter->setChecked(extended && pin.glitchFilter);
    pullUp->setChecked(extended && pin.pullUp);

    auto *strength = control<QPushButton>(Strength, index);
    // Strength is adjustable only on extended outputs.
    strength->setEnabled(extended && !pin.input);
    // Strength is drawn as bars: strength 2 gives "|||".
    strength->setText(QString(QLatin1Char('|')).repeated(pin.strength + 1));

    auto *high = control<QRadioButton>(High, index);
    auto *low = control<QRadioButton>(Low, index);
    // Level buttons are for outputs only; an input's level is shown but not editable.
    high->setEnabled(!pin.input);
    low->setEnabled(!pin.input);
    if (setLevel)
        (pin.value ? high : low)->setChecked(true);
}

void GpioWidget::onStrengthPressed(int index)
{
    kvo::model::GpioSetting *pin = setting(index);
    if (!pin)
        return;
    // A project file may hold any number; the steps stay within 0..3.
    const int next = ((pin->strength + 1) % STRENGTH_STEPS + STRENGTH_STEPS) % STRENGTH_STEPS;
    // For example, strength 3 gives (4 % 4 + 4) % 4 = 0, and a stored -6 gives (-5 % 4 + 4) % 4 =
    // 3, since C++ % keeps the sign of the left operand.
    kvo::model::setSetting(pin, pin->strength, next);
}

void GpioWidget::onLevelPressed(int index, QAbstractButton *button)
{
    kvo::model::GpioSetting *pin = setting(index);
    // Level presses on input pins are ignored; their value comes from the board.
    if (!pin || pin->input)
        return;
    // Any button in the group other than High sets the level low.
    kvo::model::setSetting(pin, pin->value, button == control<QRadioButton>(High, index));
}

void GpioWidget::inputLevelChanged(const std::vector<bool> &levels)
{
    // Stops at the shorter of the pin count and the report; output pins keep the level the user
    // set.
    for (int index = 0; index < PIN_COUNT && std::size_t(index) < levels.size(); ++index) {
        kvo::model::GpioSetting *pin = setting(index);
        if (pin && pin->input)
            kvo::model::setSetting(pin, pin->value, bool(levels[std::size_t(index)]));
    }
}

void GpioWidget::startApp()
{
    // Only one run at a time, and only with a configuration.
    if (m_app || !config())
        return;
    // With an empty port name, nothing starts.
    const QString port = kvo::config::getConfiguredSerialPort(this, QString(), true);
    if (port.isEmpty())
        return;
    // The port just checked, not a pair another view's start left behind.
    kvo::apps::Cache::instance()->set(std::pair<QString, QString>(port, QString()));
    // Registration lets the exception type travel in queued signals.
    qRegisterMetaType<kvo::apps::HipAbortException>("kvo::apps::HipAbortException");
    try {
        // A construction failure is reported as an abort, and the buttons are left unchanged.
        m_app = std::make_unique<kvo::apps::GpioApp>();
    } catch (const std::exception &e) {
        appAborted(QString::fromUtf8(e.what()));
        return;
    }

    // Stop becomes available only once appStarted runs.
    m_ui->startButton->setEnabled(false);
    showMeasurementsRunning(true);
    connect(m_app.get(), &kvo::apps::HipMeasurement::measurementStarted, this, &GpioWidget::appStarted);
    connect(m_app.get(), &kvo::apps::HipMeasurement::aborted, this, &GpioWidget::appAborted);
    // Direct: the worker waits for the answer, which the user gives on the GUI thread.
    connect(m_app.get(), &kvo::apps::HipUpgradable::checkUserFWUpgrade, this, &GpioWidget::checkUserFWUpgrade,
            Qt::DirectConnection);
    connect(m_app.get(), &kvo::apps::HipMeasurement::measurementFinished, this, &GpioWidget::appDone);
    connect(m_app.get(), &kvo::apps::GpioApp::gpioStatusUpdated, this, &GpioWidget::inputLevelChanged);
    // The app gets the current pin settings before its thread starts.
    m_app->triggerUpdateGpios(config()->gpioSettings());
    m_app->start(QThread::InheritPriority);
}

void GpioWidget::stopApp()
{
    if (!m_app)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait cursor show before abort(); these events may also run appDone.
    QCoreApplication::processEvents();
    // The run may have ended while the events were processed.
    if (!m_app) {
        // No abort will follow, so the cursor set above is restored here.
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    m_app->abort();
}

void GpioWidget::appStarted()
{
    if (statusBar())
        statusBar()->showMessage(tr("%1 started").arg(name()), int(STARTED_MESSAGE_TIME.count()));
    restoreAllOverrideCursors();
    m_ui->stopButton->setEnabled(true);
}

void GpioWidget::appDone()
{
    // abort() can report the end from inside itself: the object goes once control has left it.
    if (m_app)
        m_app.release()->deleteLater();
    // Both a normal end and an abort reset the buttons here.
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    showMeasurementsRunning(false);
}

} // namespace kvo::ui
