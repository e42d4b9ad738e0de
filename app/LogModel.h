#pragma once

#include <QAbstractListModel>
#include <QString>

#include <deque>

class QTime;

namespace kvo::ui {

// The lines of the board-link log, newest first, at most "Main/debugLogMaxRows" of them.
// GUI thread only: the transport's lines reach it through the main window.
class LogModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAX_ROWS = 125;

    explicit LogModel(QObject *parent);

    // The shown line and its rich-text tool tip of one frame as the transport reports it: data is
    // "0x " followed by each byte as two hexadecimal digits and a blank, count the number of bytes.
    static QString frameText(const QTime &time, const QString &source, const QString &data);
    static QString frameToolTip(const QString &data, unsigned long long count);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Puts the line on top, then removes the oldest line when the log holds more than the limit.
    // The limit is read at each call, so a changed setting needs no restart; one call removes at
    // most one line, so a lowered limit shrinks the log only as new lines come.
    void prepend(const QString &text, const QString &toolTip);
    // The most lines the log shows after any number of new ones: the limit, or the lines it holds
    // when a lowered limit has not caught up with them yet.
    [[nodiscard]] int capacity() const;
    void clear();
    // Every line followed by "\n", top to bottom; empty for an empty log.
    QString text() const;

private:
    struct LogEntry
    {
        QString text;
        QString toolTip;
    };

    std::deque<LogEntry> m_entries; // newest first
};

} // namespace kvo::ui
