/*
 * Formats each board-link line once, writes it to the debug output when that is switched on, and
 * lists it in the log dock's model unless the caller marks it unlisted. After each listed line,
 * the notifier's backlog limit is set again to the model's capacity. The copy and clear buttons
 * act on the same model and report in the status bar for two seconds.
 */
#include "app/HostLog.h"

#include "app/LogModel.h"
#include "hip/CommNotifier.h"
#include "ui/logging.h"

#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QListView>
#include <QMessageBox>
#include <QStatusBar>

#include <cstddef>

namespace kvo::ui {

namespace {

constexpr int LOG_MESSAGE_MS = 2000; // how long the buttons' status-bar messages stay

} // namespace

HostLog::HostLog(QDockWidget &dock, QListView &list, QStatusBar &statusBar, bool debugOutput)
    : m_dock(dock)
    , m_statusBar(statusBar)
    , m_model(new LogModel(&list))
    , m_debugOutput(debugOutput)
{
    list.setModel(m_model);
}

void HostLog::add(const QTime &time, const QString &source, const QString &data, unsigned long long count,
                  bool listed)
{
    // This also skips the debug output, so a hidden dock writes nothing anywhere.
    if (m_dock.isHidden())
        return; // a hidden log is switched off
    const QString line = LogModel::frameText(time, source, data);
    if (m_debugOutput)
        qCDebug(lcUi) << line;
    if (!listed)
        return;
    m_model->prepend(line, LogModel::frameToolTip(data, count));
    // Set again at every listed line because the model reads its row limit from the settings at
    // each call, so capacity can change between lines.
    kvo::hip::CommNotifier::getNotifier()->setBacklogLimit(std::size_t(m_model->capacity()));
}

void HostLog::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(m_model->text(), QClipboard::Clipboard);
    m_statusBar.showMessage(QStringLiteral("Log copied to clipboard"), LOG_MESSAGE_MS);
}

void HostLog::clear(QWidget *parent)
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QStringLiteral("Clear Log"), QStringLiteral("Are you sure you want to clear the log?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_statusBar.showMessage(QStringLiteral("Log cleared"), LOG_MESSAGE_MS);
    m_model->clear();
}

int HostLog::capacity() const
{
    return m_model->capacity();
}

} // namespace kvo::ui
