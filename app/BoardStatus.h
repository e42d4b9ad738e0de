#pragma once

#include "model/BoardData.h"

#include <QCoreApplication>
#include <QList>
#include <QSerialPort>
#include <QString>

#include <optional>
#include <utility>

class QLabel;
class QMainWindow;

namespace kvo::ui {

// What the main window knows of the evaluation board: the set-ups met in this session, what a
// set-up asks of the module tree and the system page, the board scan under way, and how the
// port labels and a lost port are shown. GUI thread only.
class BoardStatus
{
    Q_DECLARE_TR_FUNCTIONS(kvo::ui::MainWindow)
public:
    // What a set-up asks of the module tree and the system page.
    struct SetupRules
    {
        bool dcDcConfigEnabled;    // the system page's argument: true disables the DC-DC control
        bool startsAtDiscovery;    // the tree moves to the Discovery module
        bool gpioEnabled;          // the GPIO module
        bool emvcoLoopbackEnabled; // the EMVCo Loopback module
    };
    static SetupRules rulesFor(const kvo::model::BoardData &setup);

    // The set-up the user settled on for found when found was met before in this session: a
    // board that comes back is not offered again.
    std::optional<kvo::model::BoardData> settledFor(const kvo::model::BoardData &found) const;
    void settle(const kvo::model::BoardData &found, const kvo::model::BoardData &setup);

    // Marks a board scan as under way for its lifetime. One flag for the process: the scan's
    // dialog holds a nested event loop, in which port arrivals, port-status refreshes and the
    // wizard button must not start a second scan.
    class Scan
    {
    public:
        Scan();
        ~Scan();
        Scan(const Scan &) = delete;
        Scan &operator=(const Scan &) = delete;
        static bool isRunning();
    };

    // A device label whose configured port is not present.
    static void showPortMissing(QLabel &label);
    // A device label whose port is present.
    static void showPort(QLabel &label, const QString &port);
    static void showPortUse(QLabel &label, bool inUse);
    // A lost serial port: stops the running application and tells the user.
    static void reportPortError(QMainWindow &window, QSerialPort::SerialPortError error);

private:
    // Each set-up found or chosen, with the set-up the user settled on for it (the offer's antenna).
    QList<std::pair<kvo::model::BoardData, kvo::model::BoardData>> m_knownSetups;
};

} // namespace kvo::ui
