#include "app/LogModel.h"

#include "config/settingskeys.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QStringView>
#include <QTime>

#include <algorithm>

namespace kvo::ui {

namespace {

constexpr int DARK_ROW_LIGHTER = 15; // HSV value steps of every second row on a dark palette
constexpr int LIGHT_ROW_DARKER = 10; // and on a light one

// Qt 6.4 has no colour-scheme hint: a dark scheme shows as text lighter than its window.
bool isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::WindowText).value() > palette.color(QPalette::Window).value();
}

// The bytes of the data text as characters, "." for each byte that is not printable ASCII.
QString printableBytes(const QString &data)
{
    const QString hex = data.mid(3).trimmed(); // without "0x "
    QString printable;
    if (hex.isEmpty())
        return printable; // a frame without bytes shows none
    const QList<QStringView> parts = QStringView(hex).split(u' ');
    printable.reserve(parts.size());
    for (const QStringView part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 16);
        printable += ok && value >= 0x20 && value <= 0x7E ? QChar(value) : QChar(u'.');
    }
    return printable;
}

int maxRows()
{
    bool ok = false;
    const int limit = QSettings().value(kvo::config::LOG_MAX_ROWS, LogModel::DEFAULT_MAX_ROWS).toInt(&ok);
    return ok ? limit : LogModel::DEFAULT_MAX_ROWS; // a value that is no number keeps the default
}

} // namespace

LogModel::LogModel(QObject *parent)
    : QAbstractListModel(parent)
{}

QString LogModel::frameText(const QTime &time, const QString &source, const QString &data)
{
    return QStringLiteral("%1 %2 %3").arg(time.toString(QStringLiteral("hh:mm:ss,zzz")), source, data);
}

QString LogModel::frameToolTip(const QString &data, unsigned long long count)
{
    // The bytes come from the board: escaped, so that they can never act as markup.
    return QStringLiteral("<html>%1 (%2 bytes)<br><br>%3</html>")
        .arg(data.toHtmlEscaped(), QString::number(count), printableBytes(data).toHtmlEscaped());
}

int LogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant LogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_entries.size())
        return {};
    const LogEntry &entry = m_entries[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return entry.text;
    case Qt::ToolTipRole:
        return entry.toolTip;
    case Qt::BackgroundRole: {
        const QPalette palette = QGuiApplication::palette();
        const QColor base = palette.color(QPalette::Base);
        if (index.row() % 2 == 0)
            return QBrush(base);
        int hue = 0;
        int saturation = 0;
        int value = 0;
        base.getHsv(&hue, &saturation, &value);
        value += isDarkPalette(palette) ? DARK_ROW_LIGHTER : -LIGHT_ROW_DARKER;
        return QBrush(QColor::fromHsv(hue, saturation, std::clamp(value, 0, 255)));
    }
    default:
        return {};
    }
}

void LogModel::prepend(const QString &text, const QString &toolTip)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_entries.push_front({text, toolTip});
    endInsertRows();
    if (maxRows() < rowCount()) {
        const int last = rowCount() - 1;
        beginRemoveRows(QModelIndex(), last, last);
        m_entries.pop_back();
        endRemoveRows();
    }
}

int LogModel::capacity() const
{
    return std::max(maxRows(), rowCount());
}

void LogModel::clear()
{
    if (m_entries.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    m_entries.clear();
    endRemoveRows();
}

QString LogModel::text() const
{
    QString all;
    for (const LogEntry &entry : m_entries)
        all += entry.text + QLatin1Char('\n');
    return all;
}

} // namespace kvo::ui
