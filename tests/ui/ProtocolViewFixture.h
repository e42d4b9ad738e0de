#pragma once

#include "support/BoardRegistry.h"
#include "support/PortSetting.h"
#include "support/TestSettings.h"

#include "apps/Cache.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <memory>

// What the tests of the protocol views share: a virtual board the settings name as the
// Evalboard's port, a main window with its status bar around the view, and a fresh default
// project bound to the view for each case.
class ProtocolViewFixture
{
public:
    // Generous: reading the firmware image alone takes seconds in a sanitized build on a busy machine.
    static constexpr int RUN_TIMEOUT_MS = 30000;

    [[nodiscard]] bool setUpOnce(kvo::vboard::BoardOptions options)
    {
        isolateSettings();
        kvo::model::initDataBundle();
        kvo::model::BoardIdent::instance(); // made on the GUI thread, as the main window does
        if (!m_registry.isValid())
            return false;
        const kvo::vboard::BoardOptions named = m_registry.options();
        options.name = named.name;
        options.registryDir = named.registryDir;
        options.portAwayDelay = named.portAwayDelay;
        m_board = BoardRegistry::plug(options);
        if (!m_board)
            return false;
        storeConfiguredPort(portName());
        return true;
    }

    // A new window holding a new view of type View, bound to a fresh default project.
    template <typename View> [[nodiscard]] View *makeView()
    {
        m_window.reset();
        QString errorText;
        bool upgraded = false;
        m_project = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"), errorText,
                                                  QStringLiteral("MOX"), upgraded, true);
        if (!m_project)
            return nullptr;
        m_window = std::make_unique<QMainWindow>();
        m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
        auto *view = new View(m_window.get());
        m_window->setCentralWidget(view);
        m_window->resize(760, 640);
        view->setConfig(m_project.get());
        return view;
    }

    void tearDown()
    {
        m_window.reset();
        m_project.reset();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
        kvo::apps::Cache::instance()->clear();
    }

    kvo::vboard::VirtualBoard &board() { return *m_board; }
    QString portName() const { return BoardRegistry::portName(*m_board); }
    kvo::model::KvoConfig &project() { return *m_project; }
    QMainWindow &window() { return *m_window; }
    QString statusMessage() const { return m_window->statusBar()->currentMessage(); }

    // Whether the board was told to stop its application (0x9C with application 0).
    bool stopSent() const
    {
        for (const std::vector<uint8_t> &frame : hostFrames(*m_board, 0x9C)) {
            if (frame.size() > 3 && frame[3] == 0)
                return true;
        }
        return false;
    }

private:
    BoardRegistry m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
    std::unique_ptr<kvo::model::KvoConfig> m_project;
    std::unique_ptr<QMainWindow> m_window; // owns the view
};
