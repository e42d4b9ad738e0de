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
#include <QString>

#include <memory>

// What a run of a module view against the virtual board needs around it: a window whose status
// bar is named as the main window's, the built-in default project, and a plugged board whose port
// is the configured one.
class BoardViewFixture
{
public:
    // Once per test program. False, with a warning, when the project or the board is missing.
    [[nodiscard]] bool setUp()
    {
        isolateSettings();
        kvo::model::BoardIdent::instance(); // on the GUI thread, as the main window makes it
        kvo::model::initDataBundle();
        QString errorText;
        bool upgraded = false;
        project = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"),
                                                errorText, QStringLiteral("MOX"), upgraded, true);
        if (!project) {
            qWarning() << "default project:" << errorText;
            return false;
        }
        if (!m_registry.isValid())
            return false;
        replug();
        return board != nullptr;
    }

    // A fresh board, configured as the Evalboard's port.
    void replug()
    {
        board.reset();
        board = BoardRegistry::plug(m_registry.options());
        if (board)
            storeConfiguredPort(BoardRegistry::portName(*board));
    }

    // A new window; the view is made by the test with window() as its parent.
    QMainWindow &newWindow()
    {
        window = std::make_unique<QMainWindow>();
        window->statusBar()->setObjectName(QStringLiteral("statusBar"));
        window->resize(700, 400);
        kvo::apps::Cache::instance()->clear();
        return *window;
    }

    // After each test: the window with its view, and what a run left behind.
    void tearDown()
    {
        window.reset();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
    }

    std::unique_ptr<kvo::model::KvoConfig> project;
    std::unique_ptr<kvo::vboard::VirtualBoard> board;
    std::unique_ptr<QMainWindow> window;

private:
    BoardRegistry m_registry;
};
