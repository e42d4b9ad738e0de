/*
 * Builds the reader line's main window on top of MainWindow. The constructor registers every
 * module view with ModuleViews in the order of the module tree, giving each its action, its tree
 * place, how it is built into the stack and, where needed, how it is bound to a configuration.
 * setupModules() later reads those registrations back by place to fill the tree model, so the tree
 * and the stack come from the same list of rows. showApp() picks the discovery view as the first
 * one shown, and exportCFiles() writes the C files from the application model's current
 * configuration.
 */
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

namespace kvo::ui {

// Apart from the discovery view, which add() builds at once, this constructor makes no view
// widget. Each build lambda runs when its view is first shown or when buildPendingViews() runs,
// and stores the new widget in one of the window's pointer fields.
MainWindowMOX::MainWindowMOX(QWidget *parent)
    : MainWindow(parent)
{
    using kvo::model::KvoConfig;
    using kvo::model::NfcBaseType;
    using Place = ModuleViews::TreePlace;
    using Row = ModuleViews::Row;
    Ui_MainWindow &ui = *m_ui;
    ModuleViews &views = moduleViews();

    // Owned by the window; it shows its view directly, outside the action map, and is not checked.
    auto *typeFV = new QAction(tr("Type F/V"), this);
    typeFV->setObjectName(QStringLiteral("actionReceiverFV"));
    // The row for this action is unmapped, so it never enters the action map and showApp(QAction
    // *) cannot show it. This connection builds the view on first use through ModuleViews::built()
    // and brings it to the front itself.
    connect(typeFV, &QAction::triggered, this,
            [this, typeFV] { m_ui->stackedWidget->setCurrentWidget(moduleViews().built(typeFV)); });
    // Each page lists every step of the configuration in the shared amplitude list as it is bound,
    // so the list reads the same whichever page is built first.
    const auto waveshaping = [](QAction *action, WaveshapingWidget *&page, NfcBaseType baseType) {
        // page is a reference to one of the window's pointer fields, so the build lambda fills
        // that field when the page is made. No bind is given, so a built page gets the
        // configuration through KvoWidget::setConfig when it is a KvoWidget. highBitRate registers
        // it for the high-bit-rate option.
        return Row{.action = action,
                   .place = Place::Transmitter,
                   .build = [&page, baseType](
                                QWidget *stack) { return page = new WaveshapingWidget(stack, baseType); },
                   .highBitRate = true};
    };

    // In the order of the module tree. The discovery view is the first one shown; the others are
    // built when they are first shown.
    views.add(commonView(CommonView::SystemConfiguration, Place::System));
    views.add(commonView(CommonView::ReceiverAB, Place::Receiver));
    // The row is unmapped but still has an action and a place, so actions(Place::Receiver) lists
    // it and the tree shows it under the receiver item.
    views.add(
        {.action = typeFV,
         .place = Place::Receiver,
         .mapped = false,
         .build = [this](QWidget *stack) { return m_receiverFVWidget = new ReceiverFVWidget(stack, true); },
         .highBitRate = true});
    // This is the first Transmitter row, so setupModules() hangs the RF Configuration's
    // transmitter item on its action.
    views.add(
        {.action = ui.actionTransmitter,
         .place = Place::Transmitter,
         .build =
             [this](QWidget *stack) { return m_txPowerSettingsWidget = new TxPowerSettingsWidget(stack); },
         .bind =
             [this](KvoConfig &config) {
                 // The editor is bound to both the power settings and the configuration's wave
                 // amplitudes.
                 m_txPowerSettingsWidget->setSetting(config.txPowerSettings(), config.waveAmplitudes());
             }});
    views.add(commonView(CommonView::Lpcd, Place::Transmitter));
    // The four waveshaping pages follow LPCD in the tree, in the order A, B, V, F.
    views.add(waveshaping(ui.actionWaveshapingA, m_waveshapingWidgetA, NfcBaseType::A));
    views.add(waveshaping(ui.actionWaveshapingB, m_waveshapingWidgetB, NfcBaseType::B));
    views.add(waveshaping(ui.actionWaveshapingV, m_waveshapingWidgetV, NfcBaseType::V));
    views.add(waveshaping(ui.actionWaveshapingF, m_waveshapingWidgetF, NfcBaseType::F));
    views.add(
        {.action = ui.actionCardMode,
         .place = Place::CardMode,
         .build = [this](QWidget *stack) { return m_cardModeWidget = new CardModeWidget(stack); },
         .bind = [this](KvoConfig &config) { m_cardModeWidget->setSetting(config.cardModeSetting()); }});
    views.add(
        {.action = ui.actionAppConfigPolling,
         .place = Place::ApplicationConfiguration,
         .build =
             [this](QWidget *stack) { return m_appConfigPollingWidget = new AppConfigPollingWidget(stack); },
         .bind =
             [this](KvoConfig &config) {
                 // m_discoveryWidget is used without a check because the discovery row below is
                 // Built::AtStart. add() therefore creates that view inside this constructor, so
                 // it exists once the constructor has returned.
                 m_appConfigPollingWidget->setSetting(config.appConfigPolling());
                 // The discovery view follows the polling editor's card mode, which it finds as
                 // it is bound.
                 m_discoveryWidget->setConfig(&config);
             }});
    // This is the only row built at start. add() builds it immediately and puts it straight into
    // the stack with no placeholder page. Its bind is the polling row's, above.
    views.add({.action = ui.actionDiscovery,
               .place = Place::Applications,
               .build = [this](QWidget *stack) { return m_discoveryWidget = new DiscoveryWidget(stack); },
               .built = ModuleViews::Built::AtStart});
    views.add({.action = ui.actionEMVCo_Loopback,
               .place = Place::Applications,
               .build = [this](QWidget *stack) { return m_emvcoWidget = new EmvcoWidget(stack); }});
    views.add({.action = ui.actionFeliCa, .place = Place::Applications, .build = [this](QWidget *stack) {
                   return m_feliCaWidget = new FeliCaWidget(stack);
               }});
    views.add({.action = ui.actionNDEF, .place = Place::Applications, .build = [this](QWidget *stack) {
                   return m_ndefWidget = new NDEFWidget(stack);
               }});
    views.add(commonView(CommonView::QMeasurement, Place::Applications));
    views.add({.action = ui.actionHCE, .place = Place::Applications, .build = [this](QWidget *stack) {
                   return m_hceApplicationWidget = new HCEApplicationWidget(stack);
               }});
    views.add({.action = ui.actionDDPC, .place = Place::Applications, .build = [this](QWidget *stack) {
                   // The signal is connected here because the widget exists only from this point.
                   // A view that is never built never asks for a blink.
                   m_rssiMeasurementWidget = new RssiMeasurementWidget(stack);
                   connect(m_rssiMeasurementWidget, &RssiMeasurementWidget::blinkTreeViewItem, this,
                           &MainWindow::blinkTreeViewItem);
                   return m_rssiMeasurementWidget;
               }});
    views.add(commonView(CommonView::SignalDetector, Place::Applications));
    views.add({.action = ui.actionMOXDebug, .place = Place::Applications, .build = [this](QWidget *stack) {
                   return m_debugWidget = new DebugWidget(stack);
               }});
    views.add({.action = ui.actionGpio, .place = Place::Applications, .build = [this](QWidget *stack) {
                   return m_gpioWidget = new GpioWidget(stack);
               }});
}

MainWindowMOX::~MainWindowMOX() = default;

void MainWindowMOX::setupModules()
{
    using Place = ModuleViews::TreePlace;
    const ModuleViews &views = moduleViews();
    Ui_MainWindow &ui = *m_ui;
    // Each item of "RF Configuration" carries the action of its first module.
    QList<QAction *> rf;
    // A place with no registered action adds no item, so rf can hold fewer than three entries.
    for (const Place item : {Place::Receiver, Place::Transmitter, Place::CardMode}) {
        if (const QList<QAction *> modules = views.actions(item); !modules.isEmpty())
            rf.append(modules.first());
    }
    // actions() keeps registration order and also lists unmapped rows, so the tree's order is the
    // order of the add() calls in the constructor.
    m_modulesModel->setModules(views.actions(Place::System), rf,
                               views.actions(Place::ApplicationConfiguration),
                               views.actions(Place::Applications));
    // The items took the actions' texts as they were; the modules below them show the new ones.
    ui.actionReceiver->setText(tr("Type A/B"));
    // This list holds both receiver rows, Type F/V included, in registration order.
    m_modulesModel->setReceiverSubModules(views.actions(Place::Receiver));
    ui.actionTransmitter->setText(tr("Power Settings"));
    m_modulesModel->setTransmitterSubModules(views.actions(Place::Transmitter));
    m_modulesModel->setCardModeSubModules(views.actions(Place::CardMode));
}

void MainWindowMOX::showApp()
{
    // select is true, so the discovery item also becomes current in the tree.
    MainWindow::showApp(m_ui->actionDiscovery, true);
}

bool MainWindowMOX::exportCFiles(const QString &folder, QString &errorText)
{
    // The configuration comes from the application model rather than from a view, and it is
    // dereferenced without a check.
    const kvo::model::KvoConfig &config = *kvo::model::AppModel::instance()->configuration();
    // The writer's result is negated because this override returns true on failure; errorText
    // carries the writer's reason.
    return !kvo::model::writers::writeRfCFiles(config, folder, errorText, getMetaData());
}

} // namespace kvo::ui
