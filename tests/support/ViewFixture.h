#pragma once

#include "apps/Cache.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/KvoConfig.h"
#include "ui/KvoWidget.h"

#include "support/BoardRegistry.h"
#include "support/BoardTranscript.h"
#include "support/DefaultProject.h"
#include "support/OverrideCursors.h"
#include "support/PluggedBoard.h"
#include "support/PortSetting.h"
#include "support/TestSettings.h"

#include <QDebug>
#include <QMainWindow>
#include <QSize>
#include <QStatusBar>
#include <QStringList>
#include <QTest>

#include <memory>
#include <string>
#include <utility>

// A board-application view as the main window holds it, for its tests and benchmarks: alone in a
// window whose status bar is named as the main window's, bound to the built-in default project,
// with a virtual board plugged and stored as the Evalboard's port. Needs kvo_ui. GUI thread.
//     initTestCase: QVERIFY(m_fixture.setUp());
//     init:         m_view = m_fixture.open<DebugWidget>();
//     cleanup:      m_fixture.tearDown();
class ViewFixture
{
public:
    ViewFixture() = default;
    ~ViewFixture() { tearDown(); }
    ViewFixture(const ViewFixture &) = delete;
    ViewFixture &operator=(const ViewFixture &) = delete;

    // Once per test program: settings kept away from the user's, the board identity made on the
    // GUI thread as the main window makes it, the default project, and a board with these options
    // (named and listed by the fixture's registry). False, with a warning, when something is missing.
    [[nodiscard]] bool setUp(const kvo::vboard::BoardOptions &options = {})
    {
        isolateSettings();
        kvo::model::BoardIdent::instance();
        m_options = options;
        if (!reloadProject())
            return false;
        if (!m_registry.isValid()) {
            qWarning("no folder for the board registry");
            return false;
        }
        return replug();
    }

    // A fresh board with the options of setUp(), the configured port from now on.
    [[nodiscard]] bool replug()
    {
        std::string error;
        if (!m_plugged.plug(m_registry.options(m_options), &error)) {
            qWarning("virtual board: %s", error.c_str());
            return false;
        }
        storeConfiguredPort(m_plugged.portName());
        return true;
    }

    // A fresh default project in place of the one earlier cases changed; the next open() binds it.
    [[nodiscard]] bool reloadProject()
    {
        m_project = loadDefaultProject();
        return m_project != nullptr;
    }

    // The size of the windows made from now on.
    void setWindowSize(QSize size) { m_size = size; }

    // A new, empty window of class Window in place of the last one, and an empty Cache, as at a
    // fresh start: the test puts the view in.
    template <typename Window = QMainWindow> Window &newWindow()
    {
        m_window.reset();
        m_statusTexts.clear();
        kvo::apps::Cache::instance()->clear();
        auto window = std::make_unique<Window>();
        Window &made = *window;
        m_window = std::move(window);
        m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
        QObject::connect(m_window->statusBar(), &QStatusBar::messageChanged, m_window.get(),
                         [this](const QString &text) {
                             if (!text.isEmpty())
                                 m_statusTexts.append(text);
                         });
        m_window->resize(m_size);
        return made;
    }

    // A new window holding a new View(window, args...) bound to the project.
    template <typename View, typename... Args> View *open(Args &&...args)
    {
        QMainWindow &window = newWindow();
        auto *view = new View(&window, std::forward<Args>(args)...);
        window.setCentralWidget(view);
        view->setConfig(m_project.get());
        return view;
    }

    // Shows the window; false when it was not exposed.
    [[nodiscard]] bool show()
    {
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // After each case: the window with its view, and what a run left behind (cursors, the running
    // view).
    void tearDown()
    {
        m_window.reset();
        clearOverrideCursors();
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
    }

    BoardRegistry &registry() { return m_registry; }
    kvo::vboard::VirtualBoard &board() { return m_plugged.board(); }
    QString portName() const { return m_plugged.portName(); }
    kvo::model::KvoConfig &project() { return *m_project; }
    QMainWindow &window() { return *m_window; }
    QStatusBar *statusBar() const { return m_window->statusBar(); }
    QString status() const { return m_window->statusBar()->currentMessage(); }
    // Every text the status bar showed since the window was made, in order.
    const QStringList &statusTexts() const { return m_statusTexts; }
    bool stopSent() { return applicationStopSent(board()); }

private:
    BoardRegistry m_registry;
    kvo::vboard::BoardOptions m_options;
    PluggedBoard m_plugged;
    std::unique_ptr<kvo::model::KvoConfig> m_project;
    QSize m_size{760, 640};
    std::unique_ptr<QMainWindow> m_window; // owns the view
    QStringList m_statusTexts;
};
