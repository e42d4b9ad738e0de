#pragma once

#include "ProjectFixtures.h"
#include "WindowPortMonitor.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "hip/SerialPortConnectionMonitor.h"
#include "model/AppModel.h"
#include "model/BoardData.h"
#include "support/BoardRegistry.h"
#include "ui/KvoWidget.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

// What the board-connection tests share: the set-ups by their display text, a view that counts
// stops, and plugging boards so that every port monitor saw it.

Q_DECLARE_METATYPE(kvo::model::BoardData)

inline const QString CONNECTION_DIALOG = QStringLiteral("kvo::ui::ConnectionDialog");
inline const QString PORT_KEY = kvo::config::DEVICE_PORT_NODE + kvo::config::DEVICE_NAME_EVALBOARD;
inline const QString CONFIGURE_TIP = QStringLiteral(
    "Use Connection Wizard to configure serial port before starting any operation that requires HW");

// A view that counts how often the window stops its application.
class ProbeView : public kvo::ui::KvoWidget
{
public:
    ProbeView()
        : KvoWidget(nullptr, QStringLiteral("probe"))
    {}
    // The pretended run ends with the test: the window hears nothing of it (a refresh could open
    // the connection wizard, which no test answers at that point).
    ~ProbeView() override
    {
        auto *model = kvo::model::AppModel::instance();
        if (model->measurementRunning() == this) {
            const QSignalBlocker quiet(model);
            model->setMeasurementRunning(nullptr);
        }
    }
    void stopApp() override { ++stops; }
    int stops = 0;
};

inline kvo::model::BoardData setupNamed(const QString &display)
{
    for (const auto &[text, setup] : kvo::config::supportedSetups()) {
        if (text == display)
            return setup;
    }
    qWarning("no set-up %s", qPrintable(display));
    return {};
}

// Plugs the board and returns once every port monitor has listed it, so that its arrival reaches
// no later window or scan. False when it could not be plugged or was never listed.
inline bool plugAndSettle(kvo::vboard::VirtualBoard &board)
{
    kvo::hip::SerialPortConnectionMonitor witness;
    QSignalSpy arrived(&witness, &kvo::hip::SerialPortConnectionMonitor::onConnection);
    return board.plug() && arrived.wait(PORT_LIST_TIMEOUT_MS) &&
           windowMonitorLists(arrived.first().first().toString(), true);
}

inline bool unplugAndSettle(kvo::vboard::VirtualBoard &board)
{
    kvo::hip::SerialPortConnectionMonitor witness;
    QSignalSpy left(&witness, &kvo::hip::SerialPortConnectionMonitor::onDisconnection);
    board.unplug();
    return left.wait(PORT_LIST_TIMEOUT_MS) && windowMonitorLists(left.first().first().toString(), false);
}

// Makes the board the one of a set-up ("board+chip+antenna"); false for a set-up it does not know.
inline bool setBoardSetup(kvo::vboard::VirtualBoard &board, const QString &setupName)
{
    kvo::vboard::BoardOptions options;
    if (!kvo::vboard::applySetup(options, setupName.toStdString()))
        return false;
    board.setIdent(options.ident);
    board.setBoardInfo(options.info);
    return true;
}

// What each case starts from: no settings but the board's configured port, no running view, an
// empty cache, and the board of a KVO7XXKEB set-up.
inline bool startCase(kvo::vboard::VirtualBoard &board)
{
    QSettings().clear();
    QSettings().setValue(PORT_KEY, BoardRegistry::portName(board));
    kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    return setBoardSetup(board, QStringLiteral("KVO7XXKEB+KVO731K+50x50_T2_W075_G025"));
}
