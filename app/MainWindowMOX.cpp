#include "app/MainWindowMOX.h"

#include "app/ModulesModel.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoRfCFilesWriter.h"
#include "ui/editors/AppConfigPollingWidget.h"
#include "ui/editors/CardModeWidget.h"
#include "ui/editors/ReceiverFVWidget.h"
#include "ui/editors/TxPowerSettingsWidget.h"
#include "ui/editors/WaveshapingWidget.h"
#include "ui/views/DebugWidget.h"
#include "ui/views/DiscoveryWidget.h"
#include "ui/views/EmvcoWidget.h"
#include "ui/views/FeliCaWidget.h"
#include "ui/views/GpioWidget.h"
#include "ui/views/HCEApplicationWidget.h"
#include "ui/views/NDEFWidget.h"
#include "ui/views/RssiMeasurementWidget.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QStackedWidget>

#include <initializer_list>

namespace kvo::ui {

MainWindowMOX::MainWindowMOX(QWidget *parent)
    : MainWindow(parent)
{
    // The discovery view is the first one shown; the others are built when they are first shown.
    m_receiverFVPage = addPendingView([this] {
        m_receiverFVWidget = new ReceiverFVWidget(this, true);
        m_hbrViews.push_back(m_receiverFVWidget);
        return m_receiverFVWidget;
    });
    QWidget *cardMode = addPendingView([this] { return m_cardModeWidget = new CardModeWidget(this); });
    QWidget *emvco = addPendingView([this] { return m_emvcoWidget = new EmvcoWidget(this); });
    QWidget *feliCa = addPendingView([this] { return m_feliCaWidget = new FeliCaWidget(this); });
    QWidget *ndef = addPendingView([this] { return m_ndefWidget = new NDEFWidget(this); });
    m_discoveryWidget = new DiscoveryWidget(m_ui->stackedWidget); // made in place, as the pages
    addStackedWidget(m_discoveryWidget);
    QWidget *hce = addPendingView([this] { return m_hceApplicationWidget = new HCEApplicationWidget(this); });
    QWidget *txPower = addPendingView([this] { return m_txPowerSettingsWidget = new TxPowerSettingsWidget(this); });
    QWidget *polling = addPendingView([this] { return m_appConfigPollingWidget = new AppConfigPollingWidget(this); });
    // Each page lists every step of the configuration in the shared amplitude list as it is bound,
    // so the list reads the same whichever page is built first. Made in place, as the discovery
    // view: moving a page of many drop-downs into the stack would style each anew.
    const auto waveshaping = [this](WaveshapingWidget *&page, kvo::model::NfcBaseType baseType) {
        return addPendingView([this, &page, baseType] {
            page = new WaveshapingWidget(m_ui->stackedWidget, baseType);
            m_hbrViews.push_back(page);
            return page;
        });
    };
    QWidget *waveshapingA = waveshaping(m_waveshapingWidgetA, kvo::model::NfcBaseType::A);
    QWidget *waveshapingB = waveshaping(m_waveshapingWidgetB, kvo::model::NfcBaseType::B);
    QWidget *waveshapingV = waveshaping(m_waveshapingWidgetV, kvo::model::NfcBaseType::V);
    QWidget *waveshapingF = waveshaping(m_waveshapingWidgetF, kvo::model::NfcBaseType::F);
    QWidget *rssi = addPendingView([this] {
        m_rssiMeasurementWidget = new RssiMeasurementWidget(this);
        connect(m_rssiMeasurementWidget, &RssiMeasurementWidget::blinkTreeViewItem, this,
                &MainWindow::blinkTreeViewItem);
        return m_rssiMeasurementWidget;
    });
    QWidget *debug = addPendingView([this] { return m_debugWidget = new DebugWidget(this); });
    QWidget *gpio = addPendingView([this] { return m_gpioWidget = new GpioWidget(this); });

    // Connected to showApp by setupActions(), which keeps these entries. A pending view's page
    // stands for it until it is built.
    m_actionViews.try_emplace(m_ui->actionTransmitter, txPower);
    m_actionViews.try_emplace(m_ui->actionCardMode, cardMode);
    m_actionViews.try_emplace(m_ui->actionEMVCo_Loopback, emvco);
    m_actionViews.try_emplace(m_ui->actionFeliCa, feliCa);
    m_actionViews.try_emplace(m_ui->actionNDEF, ndef);
    m_actionViews.try_emplace(m_ui->actionDiscovery, m_discoveryWidget);
    m_actionViews.try_emplace(m_ui->actionDDPC, rssi);
    m_actionViews.try_emplace(m_ui->actionHCE, hce);
    m_actionViews.try_emplace(m_ui->actionAppConfigPolling, polling);
    m_actionViews.try_emplace(m_ui->actionWaveshapingA, waveshapingA);
    m_actionViews.try_emplace(m_ui->actionWaveshapingB, waveshapingB);
    m_actionViews.try_emplace(m_ui->actionWaveshapingV, waveshapingV);
    m_actionViews.try_emplace(m_ui->actionWaveshapingF, waveshapingF);
    m_actionViews.try_emplace(m_ui->actionMOXDebug, debug);
    m_actionViews.try_emplace(m_ui->actionGpio, gpio);
    // The views with high-bit-rate rows register as they are built.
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
    connect(typeFV, &QAction::triggered, this, [this] {
        if (!m_receiverFVWidget)
            builtView(m_receiverFVPage);
        m_ui->stackedWidget->setCurrentWidget(m_receiverFVWidget);
    });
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
    // A view still pending is bound when it is built.
    if (m_appConfigPollingWidget)
        m_appConfigPollingWidget->setSetting(config->appConfigPolling());
    if (m_txPowerSettingsWidget)
        m_txPowerSettingsWidget->setSetting(config->txPowerSettings(), config->waveAmplitudes());
    if (m_cardModeWidget)
        m_cardModeWidget->setSetting(config->cardModeSetting());
    for (KvoWidget *view : std::initializer_list<KvoWidget *>{
             m_emvcoWidget, m_feliCaWidget, m_ndefWidget, m_discoveryWidget, m_hceApplicationWidget,
             m_waveshapingWidgetA, m_waveshapingWidgetB, m_waveshapingWidgetV, m_waveshapingWidgetF,
             m_receiverFVWidget, m_rssiMeasurementWidget, m_debugWidget, m_gpioWidget}) {
        if (view)
            view->setConfig(config);
    }
    MainWindow::updateUiModel();
}

void MainWindowMOX::bindBuiltView(QWidget *view, kvo::model::KvoConfig *config)
{
    if (view == m_appConfigPollingWidget) {
        m_appConfigPollingWidget->setSetting(config->appConfigPolling());
        // The discovery view follows the polling editor's card mode, which it finds when bound.
        m_discoveryWidget->setConfig(config);
    } else if (view == m_txPowerSettingsWidget) {
        m_txPowerSettingsWidget->setSetting(config->txPowerSettings(), config->waveAmplitudes());
    } else if (view == m_cardModeWidget) {
        m_cardModeWidget->setSetting(config->cardModeSetting());
    } else {
        MainWindow::bindBuiltView(view, config);
    }
}

} // namespace kvo::ui
