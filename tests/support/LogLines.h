#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <cstdlib>

// Keeps the log lines of any thread that contain a text, while it lives, so that a test can tell
// which way the code went (an attempt repeated, a time-out) without timing it. The lines still
// reach Qt Test's handler. The program's own debug lines are on meanwhile. One at a time.
class LogLines
{
public:
    explicit LogLines(const QString &text)
        : m_text(text)
    {
        if (s_current)
            std::abort();
        QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=true"));
        s_current = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        const QMutexLocker lock(&s_mutex);
        s_current = nullptr;
    }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    [[nodiscard]] QStringList lines() const
    {
        const QMutexLocker lock(&s_mutex);
        return m_lines;
    }
    [[nodiscard]] qsizetype count() const { return lines().size(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QtMessageHandler previous = nullptr;
        {
            const QMutexLocker lock(&s_mutex);
            if (!s_current)
                return;
            if (message.contains(s_current->m_text))
                s_current->m_lines.append(message);
            previous = s_current->m_previous;
        }
        if (previous)
            previous(type, context, message);
    }

    inline static QMutex s_mutex; // guards s_current and m_lines
    inline static LogLines *s_current = nullptr;
    const QString m_text;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
