#include "ui/KvoWidget.h"

#include "apps/Cache.h"
#include "config/portsettings.h"
#include "config/settingskeys.h"
#include "hip/RfConfiguration.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoRfDatWriter.h"
#include "model/pathutils.h"
#include "ui/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <typeinfo>
#include <utility>

namespace kvo::ui {

using kvo::model::commands::KvoCommand;

namespace {

constexpr std::chrono::milliseconds STOPPED_MESSAGE_TIME{2000};
constexpr std::chrono::milliseconds FW_UPGRADE_MESSAGE_TIME{5000};
constexpr int MAX_CONSOLE_ROWS = 100000;

QString externalDatFile; // written once at start-up, only read afterwards

QStatusBar *findStatusBar(QWidget *parent)
{
    for (QWidget *widget = parent; widget; widget = widget->parentWidget()) {
        if (auto *bar = widget->findChild<QStatusBar *>(QStringLiteral("statusBar")))
            return bar;
    }
    return nullptr;
}

// The folder of the DAT file handed to the board: this process's own (mode 0700, removed at
// exit), so no other user or running tool can read, replace or delete the file. Made again when
// something removed it meanwhile. Empty, with errorText, when it cannot be made. GUI thread.
QString privateTemporaryFolder(QString &errorText)
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kvo-XXXXXX"));
    if (!folder->isValid()) {
        errorText = QCoreApplication::translate("kvo::ui::KvoWidget", "Cannot create a temporary folder (%1)")
                        .arg(folder->errorString());
        return {};
    }
    return kvo::model::makePathAccessible(folder->path());
}

// "kvo::model::commands::ndef::TagRemoved" rather than the mangled name.
QString typeName(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

} // namespace

KvoWidget::KvoWidget(QWidget *parent, const QString &name)
    : QWidget(parent)
    , m_statusBar(findStatusBar(parent))
    , m_name(name)
{}

KvoWidget::~KvoWidget()
{
    // Only the file this view wrote: never a forced one, nor another process's.
    if (!m_temporaryDatFile.isEmpty() && QFileInfo(m_temporaryDatFile).isFile())
        QFile::remove(m_temporaryDatFile);
    const std::lock_guard lock(m_commandMutex);
    m_commands.clear();
}

void KvoWidget::setConfig(kvo::model::KvoConfig *config)
{
    m_config = config;
    if (config)
        onSetConfig(config);
}

kvo::model::KvoConfig *KvoWidget::config() const
{
    return m_config;
}

QString KvoWidget::forcedExternalDatFile()
{
    return externalDatFile;
}

void KvoWidget::setForcedExternalDatFile(const QString &file)
{
    externalDatFile = file;
}

bool KvoWidget::prepareAppLaunch()
{
    const QString port = kvo::config::getConfiguredSerialPort(this, QString(), true);
    if (port.isEmpty())
        return false;

    // The forced file is sent as it is, without checking it: the board's answer tells.
    QString datFile = externalDatFile;
    if (datFile.isEmpty()) {
        const QString folder = exportDatFileFromConfig();
        if (folder.isEmpty())
            return false;
        datFile = folder + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE;
    }

    auto *cache = kvo::apps::Cache::instance();
    cache->set(kvo::hip::RfConfiguration{datFile});
    cache->set(std::pair<QString, QString>(port, QString()));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

QString KvoWidget::exportDatFileFromConfig()
{
    QString errorText;
    if (config()) {
        const QString folder = privateTemporaryFolder(errorText);
        const QString target = folder + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE;
        if (!folder.isEmpty() && kvo::model::writers::writeRFDatFile(*config(), target, errorText, {})) {
            m_temporaryDatFile = target;
            return folder;
        }
    } else {
        errorText = tr("No configuration");
    }
    QMessageBox::critical(this, tr("Dat file export error"),
                          tr("Generating the .dat file failed!\nError: %1").arg(errorText), QMessageBox::Ok);
    return {};
}

void KvoWidget::showMeasurementsRunning(bool running)
{
    if (running) {
        if (m_statusBar)
            m_statusBar->showMessage(tr("Starting %1 application...").arg(m_name));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        kvo::model::AppModel::instance()->setMeasurementRunning(this);
    } else {
        if (m_statusBar)
            m_statusBar->showMessage(tr("Application %1 stopped").arg(m_name), int(STOPPED_MESSAGE_TIME.count()));
        restoreAllOverrideCursors();
        QCoreApplication::processEvents();
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
    }
}

void KvoWidget::appAborted(const QString &msg)
{
    restoreAllOverrideCursors();
    QMessageBox::critical(this, m_name, msg, QMessageBox::Ok);
}

void KvoWidget::checkUserFWUpgrade(bool &doUpgrade)
{
    restoreAllOverrideCursors();
    QMessageBox question(QMessageBox::Question, tr("Firmware upgrade required"),
                         tr("Mismatching eval-board MCU FW version!\n"
                            "Do you want to upgrade the FW (this may take a while)?"));
    question.addButton(QMessageBox::No);
    const QPushButton *yes = question.addButton(QMessageBox::Yes);
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    question.exec();

    doUpgrade = question.clickedButton() == yes;
    if (doUpgrade) {
        if (m_statusBar) {
            m_statusBar->showMessage(tr("Initiating FW upgrade, this may take a while..."),
                                     int(FW_UPGRADE_MESSAGE_TIME.count()));
        }
        // Stays until the end of the run pops every cursor.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

std::future<unsigned short> KvoWidget::execute(std::unique_ptr<KvoCommand> command)
{
    std::future<unsigned short> result = command->result();
    {
        const std::lock_guard lock(m_commandMutex);
        m_commands.push_back(std::move(command));
    }
    // Queued also on the GUI thread, so a caller there never runs a handler inside execute.
    QMetaObject::invokeMethod(this, &KvoWidget::processCommand, Qt::QueuedConnection);
    return result;
}

std::unique_ptr<KvoCommand> KvoWidget::takeCommand()
{
    const std::lock_guard lock(m_commandMutex);
    if (m_commands.empty())
        return nullptr;
    std::unique_ptr<KvoCommand> command = std::move(m_commands.front());
    m_commands.pop_front();
    return command;
}

void KvoWidget::processCommand()
{
    // Handlers run without the queue lock, so workers keep queueing while a handler shows a box.
    // That box's event loop may run this again: the outer call goes on with what is left, which
    // keeps the order of arrival.
    if (m_handlingCommands)
        return;
    const QScopedValueRollback handling(m_handlingCommands, true);
    while (const std::unique_ptr<KvoCommand> command = takeCommand())
        onCommand(command.get());
}

void KvoWidget::onCommand(const KvoCommand *command)
{
    qCWarning(lcUi).noquote() << "Command not handled" << typeName(typeid(*command));
}

void KvoWidget::setConsoleText(const std::string &text, bool append)
{
    const QMutexLocker lock(&m_consoleMutex);
    const auto lineFeeds = std::size_t(std::count(text.cbegin(), text.cend(), '\n'));
    if (!append) {
        m_consoleText = text;
        m_consoleLineFeeds = lineFeeds;
        m_consoleLineFeedsKnown = true;
        return;
    }
    if (!m_consoleText.empty()) {
        m_consoleText += '\n';
        ++m_consoleLineFeeds;
    }
    m_consoleText += text;
    m_consoleLineFeeds += lineFeeds;
}

void KvoWidget::appendToConsoleMessage(const QString &message, unsigned int maxRows)
{
    const std::string line = message.toStdString();
    const QMutexLocker lock(&m_consoleMutex);
    if (!m_consoleLineFeedsKnown) {
        m_consoleLineFeeds = std::size_t(std::count(m_consoleText.cbegin(), m_consoleText.cend(), '\n'));
        m_consoleLineFeedsKnown = true;
    }
    m_consoleText += '\n';
    m_consoleText += line;
    m_consoleLineFeeds += 1 + std::size_t(std::count(line.cbegin(), line.cend(), '\n'));
    if (m_consoleLineFeeds <= maxRows)
        return;
    std::string::size_type end = 0; // past the last line feed to drop
    for (std::size_t excess = m_consoleLineFeeds - maxRows; excess > 0; --excess)
        end = m_consoleText.find('\n', end) + 1;
    m_consoleText.erase(0, end);
    m_consoleLineFeeds = maxRows;
}

unsigned int KvoWidget::consoleRowLimit(int maxLines)
{
    return unsigned(std::clamp(maxLines, 1, MAX_CONSOLE_ROWS));
}

void KvoWidget::updateTextOutput(QScrollBar *scrollBar, QTextEdit *textEdit, bool scrollToEnd)
{
    QString text;
    {
        const QMutexLocker lock(&m_consoleMutex);
        text = QString::fromStdString(m_consoleText);
    }
    // The widgets belong to the GUI thread; from any other one this runs queued there.
    QMetaObject::invokeMethod(
        textEdit,
        [scrollBar = QPointer<QScrollBar>(scrollBar), textEdit, text, scrollToEnd] {
            const int before = scrollBar ? scrollBar->value() : 0;
            textEdit->setPlainText(text);
            if (scrollBar)
                scrollBar->setValue(scrollToEnd ? scrollBar->maximum() : before);
        },
        Qt::AutoConnection);
}

void KvoWidget::restoreAllOverrideCursors()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

QString KvoWidget::consoleHeader()
{
    const auto *cache = kvo::apps::Cache::instance();
    const QString port = cache->has<std::pair<QString, QString>>() ? cache->get<std::pair<QString, QString>>().first
                                                                  : QString();
    const QString datPath =
        cache->has<kvo::hip::RfConfiguration>() ? cache->get<kvo::hip::RfConfiguration>().datFilePath : QString();
    return tr("Started at %3 using Port: %1\nPath: %2")
        .arg(port, datPath, QDateTime::currentDateTime().toString(Qt::TextDate));
}

void KvoWidget::setHbrVisibility(bool) {}

void KvoWidget::stopApp() {}

void KvoWidget::onSetConfig(kvo::model::KvoConfig *) {}

} // namespace kvo::ui
