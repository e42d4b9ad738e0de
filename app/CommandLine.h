#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace kvo::ui {

// The program's options: the real command line, then the arguments stored under "Main/args".
// A fault on the real command line ends the program as the parser does; a stored argument the
// parser refuses is left out, so that a bad setting cannot lock the user out of the tool.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(kvo::ui::MainWindow)
public:
    // arguments starts with the program's name.
    CommandLine(const QStringList &arguments, const QStringList &stored);

    // The project files named, absolute and with "/" as separator.
    const QStringList &files() const { return m_files; }
    bool hipLogEnabled() const { return m_hipLogEnabled; }
    bool fullScreen() const { return m_fullScreen; }
    bool withDebug() const { return m_withDebug; }
    const std::optional<QString> &outputFile() const { return m_outputFile; }
    const std::optional<QString> &forcedDatFile() const { return m_forcedDatFile; }
    // Names in the log which stored arguments were applied and which were left out, and why.
    void reportStoredArguments() const;

private:
    QStringList m_files;
    bool m_hipLogEnabled = false;
    bool m_fullScreen = false;
    bool m_withDebug = false;
    std::optional<QString> m_outputFile;
    std::optional<QString> m_forcedDatFile;
    QStringList m_applied; // stored arguments, one option with its value each
    QStringList m_ignored; // with the parser's reason
};

} // namespace kvo::ui
