#include "app/MainWindowMOX.h"

#include "app/ModulesModel.h"
#include "app/PlaceholderWidget.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoRfCFilesWriter.h"
#include "ui/AppConfigPollingWidget.h"
#include "ui/CardModeWidget.h"
#include "ui/DebugWidget.h"
#include "ui/DiscoveryWidget.h"
#include "ui/EmvcoWidget.h"
#include "ui/FeliCaWidget.h"
#include "ui/GpioWidget.h"
#include "ui/HCEApplicationWidget.h"
#include "ui/NDEFWidget.h"
#include "ui/ReceiverFVWidget.h"
#include "ui/RssiMeasurementWidget.h"
#include "ui/TxPowerSettingsWidget.h"
#include "ui/WaveshapingWidget.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QStackedWidget>

#include <initializer_list>

namespace kvo::ui {

MainWindowMOX::MainWindowMOX(QWidget *parent)
    : MainWindow(parent)
{
    // Views still to come are placeholders of their names; each line gives way to its view.
    m_receiverFVWidget = new ReceiverFVWidget(this, true);
    m_cardModeWidget = new CardModeWidget(this);
    m_emvcoWidget = new EmvcoWidget(this);
    m_feliCaWidget = new FeliCaWidget(this);
    m_ndefWidget = new NDEFWidget(this);
    m_discoveryWidget = new DiscoveryWidget(this);
    m_hceApplicationWidget = new HCEApplicationWidget(this);
    m_txPowerSettingsWidget = new TxPowerSettingsWidget(this);
    m_appConfigPollingWidget = new AppConfigPollingWidget(this);
    m_waveshapingWidgetA = new WaveshapingWidget(this, kvo::model::NfcBaseType::A);
    m_waveshapingWidgetB = new WaveshapingWidget(this, kvo::model::NfcBaseType::B);
    m_waveshapingWidgetV = new WaveshapingWidget(this, kvo::model::NfcBaseType::V);
    m_waveshapingWidgetF = new WaveshapingWidget(this, kvo::model::NfcBaseType::F);
    m_rssiMeasurementWidget = new RssiMeasurementWidget(this);
    m_debugWidget = new DebugWidget(this);
    m_gpioWidget = new GpioWidget(this);
    for (QWidget *view : std::initializer_list<QWidget *>{
             m_receiverFVWidget, m_cardModeWidget, m_emvcoWidget, m_feliCaWidget, m_ndefWidget, m_discoveryWidget,
             m_hceApplicationWidget, m_txPowerSettingsWidget, m_appConfigPollingWidget, m_waveshapingWidgetA,
             m_waveshapingWidgetB, m_waveshapingWidgetV, m_waveshapingWidgetF, m_rssiMeasurementWidget,
             m_debugWidget, m_gpioWidget})
        addStackedWidget(view);

    // Connected to showApp by setupActions(), which keeps these entries.
    m_actionViews.try_emplace(m_ui->actionTransmitter, m_txPowerSettingsWidget);
    m_actionViews.try_emplace(m_ui->actionCardMode, m_cardModeWidget);
    m_actionViews.try_emplace(m_ui->actionEMVCo_Loopback, m_emvcoWidget);
    m_actionViews.try_emplace(m_ui->actionFeliCa, m_feliCaWidget);
    m_actionViews.try_emplace(m_ui->actionNDEF, m_ndefWidget);
    m_actionViews.try_emplace(m_ui->actionDiscovery, m_discoveryWidget);
    m_actionViews.try_emplace(m_ui->actionDDPC, m_rssiMeasurementWidget);
    m_actionViews.try_emplace(m_ui->actionHCE, m_hceApplicationWidget);
    m_actionViews.try_emplace(m_ui->actionAppConfigPolling, m_appConfigPollingWidget);
    m_actionViews.try_emplace(m_ui->actionWaveshapingA, m_waveshapingWidgetA);
    m_actionViews.try_emplace(m_ui->actionWaveshapingB, m_waveshapingWidgetB);
    m_actionViews.try_emplace(m_ui->actionWaveshapingV, m_waveshapingWidgetV);
    m_actionViews.try_emplace(m_ui->actionWaveshapingF, m_waveshapingWidgetF);
    m_actionViews.try_emplace(m_ui->actionMOXDebug, m_debugWidget);
    m_actionViews.try_emplace(m_ui->actionGpio, m_gpioWidget);

    // The base appends the signal-detector and Type A/B receiver views after these.
    m_hbrViews.insert(m_hbrViews.end(), {m_waveshapingWidgetA, m_waveshapingWidgetB, m_waveshapingWidgetV,
                                         m_waveshapingWidgetF, m_receiverFVWidget});
}

MainWindowMOX::~MainWindowMOX() = default;

void MainWindowMOX::setupModules()
{
    Ui_MainWindow &ui = *m_ui;
    m_modulesModel->setModules({ui.actionSysConfig}, {ui.actionReceiver, ui.actionTransmitter, ui.actionCardMode},
                               {ui.actionAppConfigPolling},
                               {ui.actionDiscovery, ui.actionEMVCo_Loopback, ui.actionFeliCa, ui.actionNDEF,
                                ui.actionQMeasurement, ui.actionHCE, ui.actionDDPC, ui.actionSigDet,
                                ui.actionMOXDebug, ui.actionGpio});

    ui.actionReceiver->setText(tr("Type A/B"));
    // Owned by the window; it shows its page directly, outside the action map, and is not checked.
    auto *typeFV = new QAction(tr("Type F/V"), this);
    typeFV->setObjectName(QStringLiteral("actionReceiverFV"));
    connect(typeFV, &QAction::triggered, this,
            [this] { m_ui->stackedWidget->setCurrentWidget(m_receiverFVWidget); });
    m_modulesModel->setReceiverSubModules({ui.actionReceiver, typeFV});

    ui.actionTransmitter->setText(tr("Power Settings"));
    m_modulesModel->setTransmitterSubModules({ui.actionTransmitter, ui.actionLPCDSettings, ui.actionWaveshapingA,
                                              ui.actionWaveshapingB, ui.actionWaveshapingV, ui.actionWaveshapingF});
    m_modulesModel->setCardModeSubModules({ui.actionCardMode});
}

void MainWindowMOX::showApp()
{
    MainWindow::showApp(m_ui->actionDiscovery, true);
}

bool MainWindowMOX::exportCFiles(const QString &folder, QString &errorText)
{
    const kvo::model::KvoConfig &config = *kvo::model::AppModel::instance()->configuration();
    return !kvo::model::writers::writeRfCFiles(config, folder, errorText, getMetaData());
}

void MainWindowMOX::updateUiModel()
{
    kvo::model::KvoConfig *config = kvo::model::AppModel::instance()->configuration();
    m_appConfigPollingWidget->setSetting(config->appConfigPolling());
    m_txPowerSettingsWidget->setSetting(config->txPowerSettings(), config->waveAmplitudes());
    m_cardModeWidget->setSetting(config->cardModeSetting());
    for (KvoWidget *view : std::initializer_list<KvoWidget *>{
             m_emvcoWidget, m_feliCaWidget, m_ndefWidget, m_discoveryWidget, m_hceApplicationWidget,
             m_waveshapingWidgetA, m_waveshapingWidgetB, m_waveshapingWidgetV, m_waveshapingWidgetF,
             m_receiverFVWidget, m_rssiMeasurementWidget, m_debugWidget, m_gpioWidget})
        view->setConfig(config);
    MainWindow::updateUiModel();
}

} // namespace kvo::ui
