/*
 * Sets up the board-only variant of the connection wizard: the listener row is hidden, and each
 * scan state is bound to one of this object's step functions in a handler table. The scan ends in
 * stateDone, which closes the wizard once the needed ports are mapped.
 */
#include "config/ConnectionWizardLogicMox.h"

#include "ui_ConnectionDialog.h"

namespace kvo::ui {

ConnectionWizardLogicMox::ConnectionWizardLogicMox(Ui::ConnectionDialog *ui, const QStringList &devices,
                                                   IWizard *wizard)
    : ConnectionWizardLogic(ui, devices, wizard)
{
    // Only the board rows take part, so the listener row stays out of sight for the whole run.
    m_ui->verticalWidgetListener->hide();
    // Every handler captures this, so the table must not outlive the object that owns it.
    m_stateHandlers = {
        {ScanState::InitMachine, [this] { stateInitMachine(); }},
        {ScanState::EnumeratePoller, [this] { stateEnumeratePoller(); }},
        {ScanState::ConnectPoller, [this] { stateConnectPoller(); }},
        {ScanState::UpgradePoller, [this] { stateUpgradePoller(); }},
        {ScanState::UpgradePollerError, [this] { stateUpgradePollerError(); }},
        {ScanState::Done, [this] { stateDone(); }},
    };
}

void ConnectionWizardLogicMox::stateDone()
{
    // Repeats on every step until the window closes; without a port it never finishes.
    if (m_portMap.find(m_devices.first()) == m_portMap.end())
        return;
    // Reached only once the first device is mapped; a map of size 1 is then that port alone.
    // Example: devices A and B with only A mapped gives size 1 and finishes.
    if (m_portMap.size() == 1 || m_portMap.find(m_devices.last()) != m_portMap.end())
        wizardFinished();
}

} // namespace kvo::ui
