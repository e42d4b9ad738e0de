/*
 * Edits an AppConfigPollingSetting through a form. connectUISignals() ties each control to its
 * field once, and setSetting() binds a settings object and fills the controls. modelLogic() runs
 * after binding and on every settingsUpdated: it enables controls, syncs the loop and poll-mode
 * selectors and regenerates the shown C snippet. The loop selector and the nth-cycle box both map
 * onto pollCycle, where 0 is regular polling, 1 is LPCD and 2 or more the nth-cycle loop. The two
 * type-F rates are kept exclusive by click handlers only.
 */
#include "ui/editors/AppConfigPollingWidget.h"

#include "model/AppConfigPollingSetting.h"
#include "model/CodeGenPolling.h"
#include "model/TypeNames.h"
#include "ui/editors/settingsedit.h"

#include "ui_AppConfigPollingWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace kvo::ui {

using model::AppConfigPollingSetting;
using model::pollModeValues;

namespace {

// Marked for translation under the QObject context, so QObject::tr in the constructor finds it at
// run time.
const char *const wakeupToolTip =
    QT_TRANSLATE_NOOP("QObject", "This setting requires a non-zero \"Idle Time\"");

// Discovery-loop entries: regular polling, LPCD, LPCD with a regular cycle every n-th cycle.
constexpr int LOOP_REGULAR = 0;
constexpr int LOOP_LPCD = 1;
constexpr int LOOP_NTH_CYCLE = 2;
constexpr int FIRST_NTH_CYCLE = 2;

// Maps pollCycle to a selector entry: 0 stays 0, 1 stays 1, and anything from 2 gives 2, so
// pollCycle 5 selects the nth-cycle entry.
int loopEntry(uint8_t pollCycle)
{
    return std::min<int>(pollCycle, LOOP_NTH_CYCLE);
}

} // namespace

AppConfigPollingWidget::AppConfigPollingWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_AppConfigPollingWidget>())
{
    // Registers PollMode under its qualified name, so it can travel in QVariant and queued signals
    // by that name.
    qRegisterMetaType<model::PollMode>("kvo::model::PollMode");
    m_ui->setupUi(this);
    using model::PageValues;
    applyRange(m_ui->sbNthCycle, PageValues::NTH_CYCLE);
    applyRange(m_ui->sbIdleTime, PageValues::IDLE_TIME);
    for (QSpinBox *frequency : {m_ui->sbPollFreqA, m_ui->sbPollFreqB, m_ui->sbPollFreqF, m_ui->sbPollFreqV})
        applyRange(frequency, PageValues::POLL_FREQUENCY);
    for (QSpinBox *limit : {m_ui->sbDeviceLimitA, m_ui->sbDeviceLimitB, m_ui->sbDeviceLimitF})
        applyRange(limit, PageValues::DEVICE_LIMIT);
    applyRange(m_ui->sbDeviceLimitV, PageValues::DEVICE_LIMIT_V);

    // Hidden, yet still tied to pollAcm and pollAcmBitRate in connectUISignals().
    m_ui->chkEnableAcm->hide();
    m_ui->labelAcmBitrate->hide();
    m_ui->comboAcmBitrate->hide();

    // Entries follow pollModeValues' order, so a combo index is an index into that table, as
    // setPollMode and modelLogic use it.
    for (const auto &mode : pollModeValues)
        m_ui->comboPollMode->addItem(mode.second);

    const QString wakeupTip = QObject::tr(wakeupToolTip);
    m_ui->chkWakeUpTimer->setToolTip(wakeupTip);
    m_ui->chkWakeUpHif->setToolTip(wakeupTip);
    m_ui->chkWakeUpGpio->setToolTip(wakeupTip);

    // Connected last, so applying the ranges and adding the poll-mode entries above run no
    // handler.
    connectUISignals();
}

AppConfigPollingWidget::~AppConfigPollingWidget() = default;

void AppConfigPollingWidget::connectUISignals()
{
    using Setting = AppConfigPollingSetting;
    Ui_AppConfigPollingWidget &ui = *m_ui;

    // The loop selector and the nth-cycle box have handlers of their own, since both write
    // pollCycle.
    connect(ui.comboDiscoveryLoop, &QComboBox::currentIndexChanged, this,
            &AppConfigPollingWidget::setDiscoveryLoop);
    connect(ui.sbNthCycle, &QSpinBox::valueChanged, this, &AppConfigPollingWidget::setNthCycle);
    connect(ui.comboPollMode, &QComboBox::currentIndexChanged, this, &AppConfigPollingWidget::setPollMode);
    connectComboBox(ui.comboBailOut, m_setting, &Setting::bailOutIdx);

    // Only a click makes the two F rates exclusive; filling them from the settings does not.
    connect(ui.chkPollTypeF212, &QCheckBox::clicked, this,
            [this](bool checked) { clickTypeF(true, checked); });
    connect(ui.chkPollTypeF424, &QCheckBox::clicked, this,
            [this](bool checked) { clickTypeF(false, checked); });

    const std::pair<QCheckBox *, bool Setting::*> flags[] = {
        {ui.chkPollTypeA, &Setting::pollTypeA},
        {ui.chkPollTypeB, &Setting::pollTypeB},
        {ui.chkPollTypeV, &Setting::pollTypeV},
        {ui.chkDisableIsoDep, &Setting::disableIsoDep},
        {ui.chkDisableNfcDep, &Setting::disableNfcDep},
        {ui.chkEnableAcm, &Setting::pollAcm},
        {ui.chkEnableDdpc, &Setting::enableDDPC},
        {ui.chkLpcdNotification, &Setting::enableLPCDNotification},
        {ui.chkWakeUpTimer, &Setting::wakeUpTimer},
        {ui.chkWakeUpHif, &Setting::wakeUpHIF},
        {ui.chkWakeUpGpio, &Setting::wakeUpByGpio},
        {ui.chkWakeUpLpfd, &Setting::wakeUpLPFD},
        {ui.chkListenRfNtf, &Setting::listenRfNtf},
    };
    for (const auto &[box, field] : flags)
        connectCheckBox(box, m_setting, field);

    // Card mode is reported after every toggle of these, also when nothing was written.
    const std::pair<QCheckBox *, bool Setting::*> cardFlags[] = {
        {ui.chkListening, &Setting::listening},           {ui.chkListenTypeA, &Setting::listenTypeA},
        {ui.chkListenTypeB, &Setting::listenTypeB},       {ui.chkListenTypeF212, &Setting::listenTypeF212},
        {ui.chkListenTypeF424, &Setting::listenTypeF424},
    };
    for (const auto &[box, field] : cardFlags) {
        connectCheckBox(box, m_setting, field);
        // emitCardMode reports listensAsCard() of the bound settings, not the states of these
        // boxes.
        connect(box, &QCheckBox::stateChanged, this, &AppConfigPollingWidget::emitCardMode);
    }

    const std::pair<QSpinBox *, uint8_t Setting::*> bytes[] = {
        {ui.sbPollFreqA, &Setting::pollFreqA},
        {ui.sbPollFreqB, &Setting::pollFreqB},
        {ui.sbPollFreqF, &Setting::pollFreqF},
        {ui.sbPollFreqV, &Setting::pollFreqV},
        {ui.sbDeviceLimitA, &Setting::pollTypeADeviceLimit},
        {ui.sbDeviceLimitB, &Setting::pollTypeBDeviceLimit},
        {ui.sbDeviceLimitF, &Setting::pollTypeFDeviceLimit},
        {ui.sbDeviceLimitV, &Setting::pollTypeVDeviceLimit},
    };
    for (const auto &[box, field] : bytes)
        connectSpinBox(box, m_setting, field);
    connectSpinBox(ui.sbIdleTime, m_setting, &Setting::pollIdleTime);

    connectComboBox(ui.comboIsoDepBitrate, m_setting, &Setting::pollIsoDepHbrIdx);
    connectComboBox(ui.comboNfcDepBitrate, m_setting, &Setting::pollNfcDepHbrIdx);
    connectComboBox(ui.comboAcmBitrate, m_setting, &Setting::pollAcmBitRate);
    connectComboBox(ui.comboListenIsoDep, m_setting, &Setting::listenIsoDepIdx);
    connectComboBox(ui.comboListenNfcDep, m_setting, &Setting::listenNfcDepIdx);

    // Copies on press, not on release.
    connect(ui.pbCopy, &QPushButton::pressed, this, &AppConfigPollingWidget::generateCodeSnippet);
}

void AppConfigPollingWidget::setSetting(AppConfigPollingSetting *setting)
{
    using Setting = AppConfigPollingSetting;
    // Stored before the null check, so null unbinds and the handlers that test m_setting write
    // nothing; the controls keep their values.
    m_setting = setting;
    if (!setting)
        return;
    connect(setting, &Setting::settingsUpdated, this, &AppConfigPollingWidget::updateUIModel,
            Qt::UniqueConnection);

    Ui_AppConfigPollingWidget &ui = *m_ui;
    // Blocks settingsUpdated while the controls are filled, so each stored value does not rerun
    // modelLogic; the call at the end runs it once.
    const QSignalBlocker blocker(setting);
    {
        // The idle range follows the new loop before the idle time is shown, so no range left by
        // the settings bound before clamps a valid value. Nothing is stored from the old value.
        const QSignalBlocker idleBlocker(ui.sbIdleTime);
        applyIdleMinimum(loopEntry(setting->pollCycle));
    }
    // The controls' signals stay live: a value clamped by its box is stored back.
    ui.chkLpcdNotification->setChecked(setting->enableLPCDNotification);
    ui.chkPollTypeA->setChecked(setting->pollTypeA);
    fillSpinBox(ui.sbDeviceLimitA, m_setting, &Setting::pollTypeADeviceLimit);
    ui.chkPollTypeB->setChecked(setting->pollTypeB);
    fillSpinBox(ui.sbDeviceLimitB, m_setting, &Setting::pollTypeBDeviceLimit);
    ui.chkPollTypeF212->setChecked(setting->pollTypeF212);
    ui.chkPollTypeF424->setChecked(setting->pollTypeF424);
    fillSpinBox(ui.sbDeviceLimitF, m_setting, &Setting::pollTypeFDeviceLimit);
    ui.chkPollTypeV->setChecked(setting->pollTypeV);
    fillSpinBox(ui.sbDeviceLimitV, m_setting, &Setting::pollTypeVDeviceLimit);
    ui.chkDisableIsoDep->setChecked(setting->disableIsoDep);
    ui.chkDisableNfcDep->setChecked(setting->disableNfcDep);
    ui.chkEnableAcm->setChecked(setting->pollAcm);
    ui.chkEnableDdpc->setChecked(setting->enableDDPC);
    fillSpinBox(ui.sbIdleTime, m_setting, &Setting::pollIdleTime);
    fillSpinBox(ui.sbPollFreqA, m_setting, &Setting::pollFreqA);
    fillSpinBox(ui.sbPollFreqB, m_setting, &Setting::pollFreqB);
    fillSpinBox(ui.sbPollFreqF, m_setting, &Setting::pollFreqF);
    fillSpinBox(ui.sbPollFreqV, m_setting, &Setting::pollFreqV);
    ui.chkListening->setChecked(setting->listening);
    ui.chkListenTypeA->setChecked(setting->listenTypeA);
    ui.chkListenTypeB->setChecked(setting->listenTypeB);
    ui.chkListenTypeF212->setChecked(setting->listenTypeF212);
    ui.chkListenTypeF424->setChecked(setting->listenTypeF424);
    ui.chkListenRfNtf->setChecked(setting->listenRfNtf);
    ui.chkWakeUpTimer->setChecked(setting->wakeUpTimer);
    ui.chkWakeUpLpfd->setChecked(setting->wakeUpLPFD);
    ui.chkWakeUpHif->setChecked(setting->wakeUpHIF);
    ui.chkWakeUpGpio->setChecked(setting->wakeUpByGpio);
    // An index the list lacks shows no entry and stays stored as it is.
    ui.comboListenIsoDep->setCurrentIndex(setting->listenIsoDepIdx);
    ui.comboListenNfcDep->setCurrentIndex(setting->listenNfcDepIdx);
    ui.comboBailOut->setCurrentIndex(setting->bailOutIdx);
    ui.comboIsoDepBitrate->setCurrentIndex(setting->pollIsoDepHbrIdx);
    ui.comboNfcDepBitrate->setCurrentIndex(setting->pollNfcDepHbrIdx);
    ui.comboAcmBitrate->setCurrentIndex(setting->pollAcmBitRate);
    // Sets the loop selector, the nth-cycle box and the poll mode, which the fill above leaves
    // out, and the enabled states.
    modelLogic();
}

void AppConfigPollingWidget::updateUIModel()
{
    modelLogic();
}

void AppConfigPollingWidget::generateCodeSnippet() const
{
    // Takes the text box, so it is the snippet from the last modelLogic run.
    QGuiApplication::clipboard()->setText(m_ui->code->toPlainText());
}

void AppConfigPollingWidget::setDiscoveryLoop(int entry)
{
    if (!m_setting)
        return;
    // Example: entry 0 stores 0 and entry 1 stores 1, while entry 2 stores the nth-cycle box's
    // value, such as 4.
    uint8_t mode = 0;
    if (entry == LOOP_LPCD)
        mode = 1;
    else if (entry == LOOP_NTH_CYCLE)
        mode = static_cast<uint8_t>(m_ui->sbNthCycle->value());
    editSetting(m_setting, &AppConfigPollingSetting::pollCycle, mode);
    applyIdleMinimum(entry);
}

void AppConfigPollingWidget::setNthCycle(int cycle)
{
    if (!m_setting)
        return;
    // Outside the nth-cycle loop the value is not stored.
    if (m_ui->comboDiscoveryLoop->currentIndex() == LOOP_NTH_CYCLE)
        editSetting(m_setting, &AppConfigPollingSetting::pollCycle, static_cast<uint8_t>(cycle));
    // modelLogic blocks this box's signals while setting it, so this call does not come back here.
    modelLogic();
}

void AppConfigPollingWidget::setPollMode(int entry)
{
    // Rejects -1 and any index past the table, so neither stores a mode.
    if (entry < 0 || entry >= pollModeValues.size())
        return;
    editSetting(m_setting, &AppConfigPollingSetting::pollMode, pollModeValues.at(entry).first);
}

void AppConfigPollingWidget::clickTypeF(bool is212, bool checked)
{
    using Setting = AppConfigPollingSetting;
    if (!m_setting)
        return;
    // Stores the clicked rate first. The other rate is cleared only when this one is switched on,
    // so unchecking can leave both off.
    editSetting(m_setting, is212 ? &Setting::pollTypeF212 : &Setting::pollTypeF424, checked);
    if (checked) {
        (is212 ? m_ui->chkPollTypeF424 : m_ui->chkPollTypeF212)->setChecked(false);
        editSetting(m_setting, is212 ? &Setting::pollTypeF424 : &Setting::pollTypeF212, false);
    }
}

void AppConfigPollingWidget::emitCardMode()
{
    // Nothing is emitted while no settings are bound.
    if (m_setting)
        emit cardModeSettingChanged(m_setting->listensAsCard());
}

void AppConfigPollingWidget::applyIdleMinimum(int loopEntry)
{
    // Only the regular-polling entry gets IDLE_TIME's range; any other entry gets
    // IDLE_TIME_WITH_LPCD.
    applyRange(m_ui->sbIdleTime, loopEntry == LOOP_REGULAR ? model::PageValues::IDLE_TIME
                                                           : model::PageValues::IDLE_TIME_WITH_LPCD);
}

void AppConfigPollingWidget::modelLogic()
{
    if (!m_setting)
        return;
    const AppConfigPollingSetting &setting = *m_setting;
    Ui_AppConfigPollingWidget &ui = *m_ui;
    const bool anyPoll = setting.pollsAnyType();
    const bool cardOn = setting.listensAsCard();

    {
        // Blocked so that setNthCycle neither stores nor reruns modelLogic while the box is
        // synced.
        const QSignalBlocker blocker(ui.sbNthCycle);
        const bool nthCycle = setting.pollCycle >= FIRST_NTH_CYCLE;
        // Outside the nth-cycle loop the box shows 2, greyed out. For example, pollCycle 1 shows 2
        // disabled, while pollCycle 6 shows 6 enabled.
        ui.sbNthCycle->setValue(nthCycle ? setting.pollCycle : FIRST_NTH_CYCLE);
        ui.sbNthCycle->setEnabled(nthCycle);
        ui.labelNthCycle->setEnabled(nthCycle);
    }
    // A changed entry runs its handler, which stores the same mode and sets the idle minimum; a
    // clamped idle time is stored and refreshes the page before this goes on.
    ui.comboDiscoveryLoop->setCurrentIndex(loopEntry(setting.pollCycle));
    // Offered for both loop kinds with LPCD, that is pollCycle 1 or more.
    ui.chkLpcdNotification->setEnabled(setting.pollCycle != 0);

    // The timer, HIF and GPIO wake-ups need a non-zero idle time, as their tooltip says.
    const bool idle = setting.pollIdleTime != 0;
    ui.chkWakeUpTimer->setEnabled(idle);
    ui.chkWakeUpHif->setEnabled(idle);
    ui.chkWakeUpGpio->setEnabled(idle);
    // Example: with card mode on, type A polled and idle time 0, the LPFD wake-up is disabled;
    // with nothing polled it stays enabled at any idle time.
    ui.chkWakeUpLpfd->setEnabled(cardOn && (!anyPoll || idle));

    const std::pair<bool, std::pair<QSpinBox *, QSpinBox *>> technologies[] = {
        {setting.pollTypeA, {ui.sbPollFreqA, ui.sbDeviceLimitA}},
        {setting.pollTypeB, {ui.sbPollFreqB, ui.sbDeviceLimitB}},
        {setting.pollTypeF212 || setting.pollTypeF424, {ui.sbPollFreqF, ui.sbDeviceLimitF}},
        {setting.pollTypeV, {ui.sbPollFreqV, ui.sbDeviceLimitV}},
    };
    // A technology's frequency and device limit are editable only while it is polled; F counts as
    // polled with either rate.
    for (const auto &[polled, boxes] : technologies) {
        boxes.first->setEnabled(polled);
        boxes.second->setEnabled(polled);
    }

    ui.comboAcmBitrate->setEnabled(setting.pollAcm);
    // The bit-rate choice is offered while its protocol is marked disabled.
    ui.comboNfcDepBitrate->setEnabled(setting.disableNfcDep);
    ui.comboIsoDepBitrate->setEnabled(setting.disableIsoDep);

    // A mode outside the table shows no entry (one past the last).
    const auto mode =
        std::ranges::find(pollModeValues, setting.pollMode, &QPair<model::PollMode, QString>::first);
    // On a change this runs setPollMode, which stores the same mode back, or nothing when no entry
    // matches.
    ui.comboPollMode->setCurrentIndex(static_cast<int>(mode - pollModeValues.begin()));

    // Follows the box as shown, whatever the settings hold.
    const bool cardBox = ui.chkListening->isChecked();
    for (QWidget *listen : std::initializer_list<QWidget *>{
             ui.chkListenTypeA, ui.chkListenTypeB, ui.chkListenTypeF212, ui.chkListenTypeF424,
             ui.chkListenRfNtf, ui.comboListenIsoDep, ui.comboListenNfcDep})
        listen->setEnabled(cardBox);

    // Rebuilt from the settings as they are at each run.
    ui.code->setPlainText(QString::fromUtf8(model::generateInitCodeSnippet(setting)));
}

} // namespace kvo::ui
