#pragma once

#include <QLoggingCategory>
#include <QString>

#include <cstring>
#include <mutex>

namespace kvo::bench {

// Keeps the last two debug lines of one logging category instead of printing them, so a benchmark
// can tell why a run gave up (the last line is often only the caller's summary of the one before). Other
// messages go on to the handler installed before. One instance at a time; the lines may come from any thread.
class LastDebugLine
{
public:
    explicit LastDebugLine(const char *category)
        : m_category(category)
    {
        s_instance = this;
        m_previousHandler = qInstallMessageHandler(&LastDebugLine::handle);
        QLoggingCategory::setFilterRules(
            QStringLiteral("kvo.*.debug=false\n%1.debug=true").arg(QLatin1String(category)));
    }
    ~LastDebugLine()
    {
        qInstallMessageHandler(m_previousHandler);
        s_instance = nullptr;
    }
    LastDebugLine(const LastDebugLine &) = delete;
    LastDebugLine &operator=(const LastDebugLine &) = delete;

    QString text() const
    {
        const std::lock_guard lock(m_mutex);
        return m_previous.isEmpty() ? m_text : m_previous + QStringLiteral("; ") + m_text;
    }
    void set(const QString &text)
    {
        const std::lock_guard lock(m_mutex);
        m_previous.clear();
        m_text = text;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LastDebugLine *self = s_instance;
        if (type == QtDebugMsg && context.category && std::strcmp(context.category, self->m_category) == 0) {
            const std::lock_guard lock(self->m_mutex);
            self->m_previous = self->m_text;
            self->m_text = message;
            return;
        }
        self->m_previousHandler(type, context, message);
    }

    static inline LastDebugLine *s_instance = nullptr;
    const char *m_category;
    QtMessageHandler m_previousHandler = nullptr;
    mutable std::mutex m_mutex;
    QString m_previous; // under m_mutex
    QString m_text;     // under m_mutex
};

} // namespace kvo::bench
