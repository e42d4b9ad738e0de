#pragma once

#include <QApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace kvo::bench {

// A bench that opens projects in the main window: headless unless a platform is named, with its
// settings and recent-files list in stores of their own and the load's log lines silenced.
// The window parses the command line, so the application sees the program's name only.
class ProjectWindowApp
{
public:
    explicit ProjectWindowApp(char *program)
        : m_argv{program, nullptr}
        , m_app(headless(m_argc), m_argv)
    {
        QStandardPaths::setTestModeEnabled(true);
        QApplication::setOrganizationName(QStringLiteral("kvo-bench"));
        m_app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
        QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false\nkvo.model.warning=false"));
    }

private:
    // Before the application exists, which picks the platform.
    static int &headless(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    int m_argc = 1;
    char *m_argv[2];
    QApplication m_app;
};

} // namespace kvo::bench
