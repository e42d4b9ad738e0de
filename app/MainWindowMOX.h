#pragma once

#include "app/MainWindow.h"

namespace kvo::ui {

class AppConfigPollingWidget;
class CardModeWidget;
class DebugWidget;
class DiscoveryWidget;
class EmvcoWidget;
class FeliCaWidget;
class GpioWidget;
class HCEApplicationWidget;
class NDEFWidget;
class ReceiverFVWidget;
class RssiMeasurementWidget;
class TxPowerSettingsWidget;
class WaveshapingWidget;

// The main window of the reader line ("MOX"), the one variant this system builds: its own views,
// the module tree, the first view shown and the C export.
class MainWindowMOX : public MainWindow
{
    Q_OBJECT
public:
    // Registers the line's views, with the common ones, in the order of the module tree: which
    // module action shows which, and how each is built and bound.
    explicit MainWindowMOX(QWidget *parent);
    ~MainWindowMOX() override;

    // The line's first view below is protected; showing a module's view stays public.
    using MainWindow::showApp;

    [[nodiscard]] bool exportCFiles(const QString &folder, QString &errorText) override;

protected:
    void setupModules() override;
    // The discovery view, with its tree item current.
    void showApp() override;

private: // the line's views, owned by the view stack; null until built
    AppConfigPollingWidget *m_appConfigPollingWidget = nullptr;
    CardModeWidget *m_cardModeWidget = nullptr;
    WaveshapingWidget *m_waveshapingWidgetA = nullptr;
    WaveshapingWidget *m_waveshapingWidgetB = nullptr;
    WaveshapingWidget *m_waveshapingWidgetV = nullptr;
    WaveshapingWidget *m_waveshapingWidgetF = nullptr;
    TxPowerSettingsWidget *m_txPowerSettingsWidget = nullptr;
    EmvcoWidget *m_emvcoWidget = nullptr;
    FeliCaWidget *m_feliCaWidget = nullptr;
    NDEFWidget *m_ndefWidget = nullptr;
    DiscoveryWidget *m_discoveryWidget = nullptr;
    HCEApplicationWidget *m_hceApplicationWidget = nullptr;
    ReceiverFVWidget *m_receiverFVWidget = nullptr;
    RssiMeasurementWidget *m_rssiMeasurementWidget = nullptr;
    DebugWidget *m_debugWidget = nullptr;
    GpioWidget *m_gpioWidget = nullptr;
};

} // namespace kvo::ui
