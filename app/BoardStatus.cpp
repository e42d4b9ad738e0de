/*
 * Keeps the evaluation-board state the main window needs across scans. rulesFor maps a set-up's
 * board and chip to four flags. settle and settledFor keep a list that pairs each found set-up
 * with the set-up chosen for it. Scan guards a file-local flag for its lifetime. The static
 * helpers format the port labels and report a lost port.
 */
#include "app/BoardStatus.h"

#include "model/AppModel.h"
#include "model/version.h"
#include "ui/KvoWidget.h"
#include "ui/logging.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>

namespace kvo::ui {

namespace {

// Process-wide, shared by every window. Scans must not nest: an inner Scan's destructor would
// clear the flag while the outer scan still runs.
bool s_scanRunning = false;

// How long the status bar tells that the port was lost.
constexpr int PORT_ERROR_MESSAGE_MS = 3000;

} // namespace

BoardStatus::SetupRules BoardStatus::rulesFor(const kvo::model::BoardData &setup)
{
    // For example, KVO716IOT gives false, true, false for DC-DC, Discovery and GPIO. KVO7XXKEB
    // starts at Discovery with DC-DC false but keeps GPIO. Any other board gives true, false,
    // true. Chip KVO716K disables EMVCo Loopback whatever the board.
    const bool iotBoard = setup.board == version::TARSOLA_SUPPORTED_EB_KVO716IOT ||
                          setup.board == version::TARSOLA_SUPPORTED_EB_KVO716IOT_LEGACY;
    const bool discoveryBoard = iotBoard || setup.board == version::TARSOLA_SUPPORTED_EB_KVO7XXKEB;
    return {
        .dcDcConfigEnabled = !discoveryBoard,
        .startsAtDiscovery = discoveryBoard,
        .gpioEnabled = !iotBoard,
        .emvcoLoopbackEnabled = setup.chip != QLatin1String("KVO716K"),
    };
}

std::optional<kvo::model::BoardData> BoardStatus::settledFor(const kvo::model::BoardData &found) const
{
    // Linear search by equality. settle keeps at most one entry per found set-up, so the first
    // match is the only one.
    const auto known = std::find_if(m_knownSetups.cbegin(), m_knownSetups.cend(),
                                    [&found](const auto &entry) { return entry.first == found; });
    if (known == m_knownSetups.cend())
        return std::nullopt;
    return known->second;
}

void BoardStatus::settle(const kvo::model::BoardData &found, const kvo::model::BoardData &setup)
{
    const auto known = std::find_if(m_knownSetups.begin(), m_knownSetups.end(),
                                    [&found](const auto &entry) { return entry.first == found; });
    // Updating in place keeps that one-entry rule, and a later choice for the same board replaces
    // the earlier one.
    if (known != m_knownSetups.end())
        known->second = setup;
    else
        m_knownSetups.append({found, setup});
}

BoardStatus::Scan::Scan()
{
    s_scanRunning = true;
}

BoardStatus::Scan::~Scan()
{
    s_scanRunning = false;
}

bool BoardStatus::Scan::isRunning()
{
    return s_scanRunning;
}

// Both label states turn on autoFillBackground, so the background paints whichever state was shown
// last.
void BoardStatus::showPortMissing(QLabel &label)
{
    label.setAutoFillBackground(true);
    label.setToolTip(tr("Use Connection Wizard to configure serial port before starting any operation "
                        "that requires HW"));
    label.setText(tr("Please configure!"));
}

// Leaves the tooltip alone; showPortUse sets it afterwards.
void BoardStatus::showPort(QLabel &label, const QString &port)
{
    label.setAutoFillBackground(true);
    label.setText(port);
}

void BoardStatus::showPortUse(QLabel &label, bool inUse)
{
    label.setToolTip(inUse ? tr("Serial port in use by application") : tr("Serial port available"));
}

void BoardStatus::reportPortError(QMainWindow &window, QSerialPort::SerialPortError error)
{
    qCWarning(lcUi) << "Serial port error" << error;
    // Only a running view that is a KvoWidget is stopped. The modal box then blocks until
    // dismissed, after which the status bar shows the message for three seconds.
    if (auto *view = qobject_cast<KvoWidget *>(kvo::model::AppModel::instance()->measurementRunning()))
        view->stopApp();
    QMessageBox::critical(&window, tr("Serial port error!"),
                          tr("Critical serial port error occured!\n\nPlease, reset and reconnect the device!"));
    window.statusBar()->showMessage(tr("Port error. Please, reset and reconnect the device!"), PORT_ERROR_MESSAGE_MS);
}

} // namespace kvo::ui
