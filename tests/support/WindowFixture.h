#pragma once

#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "support/TreeFixtures.h"

#include "support/BoardRegistry.h"
#include "support/ModalAnswerer.h"
#include "support/PluggedBoard.h"
#include "support/PortSetting.h"
#include "support/TestSettings.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSettings>
#include <QSize>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <string>

// The reader line's main window with a virtual board plugged, for the programs that run views
// as the user reaches them. Needs kvo_shell. GUI thread.
//     initTestCase: QVERIFY(m_fixture.setUp());
//     init:         QVERIFY(m_fixture.open());
//     cleanup:      m_fixture.tearDown();
class WindowFixture
{
public:
    // The scan the window runs when a run ends shows this dialog.
    inline static const QString SCAN_DIALOG = QStringLiteral("kvo::ui::ConnectionDialog");

    WindowFixture() = default;
    ~WindowFixture() { tearDown(); }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // Once per test program: settings kept away from the user's, no quit when a window closes,
    // and a board with these options (named and listed by the fixture's registry), plugged before
    // any window exists so that no arrival starts the connection wizard.
    [[nodiscard]] bool setUp(const kvo::vboard::BoardOptions &options = {})
    {
        isolateSettings();
        QApplication::setQuitOnLastWindowClosed(false);
        if (!m_registry.isValid()) {
            qWarning("no folder for the board registry");
            return false;
        }
        std::string error;
        if (!m_plugged.plug(m_registry.options(options), &error)) {
            qWarning("virtual board: %s", error.c_str());
            return false;
        }
        return true;
    }

    // A new window of class Window, as at a fresh start with no settings: loaded, afterLoad run on
    // it, shown. The board becomes the configured port only then, so the window's start-up scan
    // leaves it alone; its transcript starts empty.
    template <typename Window = kvo::ui::MainWindowMOX>
    [[nodiscard]] bool open(const std::function<void(Window &)> &afterLoad = {})
    {
        tearDown();
        QSettings().clear();
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
        kvo::apps::Cache::instance()->clear();
        auto *window = new Window(nullptr);
        m_window = window;
        window->loadView();
        if (afterLoad)
            afterLoad(*window);
        window->resize(m_size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        // The start-up scan follows the window's first paint, which a windowing system may bring
        // after the exposure: painted now, the scan runs before the board is the configured port.
        window->repaint();
        QCoreApplication::sendPostedEvents();
        storeConfiguredPort(m_plugged.portName());
        board().clearTranscript();
        return true;
    }

    // Closes the window without the question about unsaved data.
    void tearDown()
    {
        if (!m_window)
            return;
        kvo::model::AppModel::instance()->configuration()->setUpdated(false);
        delete m_window.data();
    }

    // The size of the windows opened from now on.
    void setWindowSize(QSize size) { m_size = size; }

    // Null once the window has gone, such as one that deletes itself when closed.
    kvo::ui::MainWindowMOX *window() const { return m_window.data(); }
    kvo::vboard::VirtualBoard &board() { return m_plugged.board(); }
    QTreeView *tree() const { return m_window->findChild<QTreeView *>(QStringLiteral("modulesTreeView")); }
    QWidget *currentView() const
    {
        return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget();
    }
    // Picks the module at this path of the tree ("Applications > NDEF") and returns the view
    // shown; null when there is no such module.
    QWidget *pick(const QString &path)
    {
        const QModelIndex index = findPath(*tree()->model(), path);
        if (!index.isValid())
            return nullptr;
        tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        return currentView();
    }
    // Picks the module by its action ("actionNDEF") and returns the view shown; null when there
    // is no such action.
    QWidget *trigger(const char *action)
    {
        auto *found = m_window->findChild<QAction *>(QLatin1String(action));
        if (!found)
            return nullptr;
        found->trigger();
        return currentView();
    }

    // Queues the answer to the scan the window runs when a run ends: its dialog closed unanswered.
    static void rejectScan(ModalAnswerer &answerer) { answerer.reject(); }
    // The class of the window the answerer met at that place, SCAN_DIALOG for the scan.
    static QString seenClass(const ModalAnswerer &answerer, int at = 0)
    {
        return answerer.seen().value(at).className;
    }

private:
    BoardRegistry m_registry;
    PluggedBoard m_plugged;
    QSize m_size{1100, 760};
    QPointer<kvo::ui::MainWindowMOX> m_window;
};
