#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// The far end of a pseudo-terminal for transport tests: the test reads and writes raw bytes on
// the master while the port under test opens the slave.
class PtyEnd
{
public:
    PtyEnd()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~PtyEnd() { unplug(); }
    PtyEnd(const PtyEnd &) = delete;
    PtyEnd &operator=(const PtyEnd &) = delete;

    bool isValid() const { return m_master >= 0 && !m_slavePath.isEmpty(); }
    QString slavePath() const { return m_slavePath; }

    void send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0)
                done += n;
            else
                waitFor(POLLOUT, 10);
        }
    }

    // Collects bytes until count have come or the time-out passes.
    QByteArray receive(qsizetype count, int timeoutMs)
    {
        QByteArray bytes;
        const QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            if (!waitFor(POLLIN, static_cast<int>(deadline.remainingTime())))
                break;
            char chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n > 0)
                bytes.append(chunk, n);
        }
        return bytes;
    }

    // Whether the port under test asked for RTS/CTS flow control: the master reads the line
    // settings of its slave.
    bool hardwareFlowControl() const
    {
        termios settings{};
        return ::tcgetattr(m_master, &settings) == 0 && (settings.c_cflag & CRTSCTS) != 0;
    }

    // Closing the master is what unplugging a board looks like to the port.
    void unplug()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    bool waitFor(short events, int timeoutMs)
    {
        pollfd fd{m_master, events, 0};
        return ::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & events);
    }

    int m_master = -1;
    QString m_slavePath;
};
