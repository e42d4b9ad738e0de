#pragma once

#include "apps/Cache.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include "support/BoardRegistry.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/TestSettings.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <memory>

// Shared by the tests of the NDEF and host card emulation views: a main window stand-in with the
// status bar the views look for, the generic default project, and a virtual board in a private
// registry whose port is the configured one.
class ViewBench
{
public:
    // Generous: reading the firmware image alone takes seconds in a sanitized build on a busy machine.
    static constexpr int RUN_TIMEOUT_MS = 30000;

    // Once per test program, on the GUI thread.
    [[nodiscard]] bool initOnce()
    {
        isolateSettings();
        kvo::model::initDataBundle();
        kvo::model::BoardIdent::instance();
        QString errorText;
        bool upgraded = false;
        m_project = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"), errorText,
                                                  QStringLiteral("MOX"), upgraded, true);
        if (!m_project || !m_registry.isValid())
            return false;
        m_board = BoardRegistry::plug(m_registry.options());
        if (!m_board)
            return false;
        storeConfiguredPort(BoardRegistry::portName(*m_board));
        return true;
    }

    // A new window for a view; the view is made by the test with window() as parent.
    QMainWindow *newWindow()
    {
        kvo::apps::Cache::instance()->clear();
        m_window = std::make_unique<QMainWindow>();
        m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
        m_window->resize(760, 420);
        return m_window.get();
    }

    void tearDown()
    {
        m_window.reset();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
        if (m_board) {
            m_board->removeAllTags();
            m_board->setExternalReader(false);
        }
    }

    kvo::model::KvoConfig *project() { return m_project.get(); }
    kvo::vboard::VirtualBoard &board() { return *m_board; }
    QStatusBar *statusBar() { return m_window->statusBar(); }

    // The answer that picks the URL record in the editor dialog, enters address and presses OK.
    static ModalAnswerer::Action enterUrl(const QString &address)
    {
        return [address](QWidget *dialog) {
            auto *type = dialog->findChild<QComboBox *>(QStringLiteral("messageType"));
            auto *url = dialog->findChild<QWidget *>(QStringLiteral("urlRTD"));
            QVERIFY(type && url);
            type->setCurrentIndex(4);
            auto *prefix = url->findChild<QComboBox *>(QStringLiteral("urlType"));
            auto *edit = url->findChild<QLineEdit *>(QStringLiteral("urlAddr"));
            QVERIFY(prefix && edit);
            prefix->setCurrentIndex(0);
            edit->setText(address);
            qobject_cast<QDialog *>(dialog)->accept();
        };
    }

private:
    BoardRegistry m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
    std::unique_ptr<kvo::model::KvoConfig> m_project;
    std::unique_ptr<QMainWindow> m_window;
};
