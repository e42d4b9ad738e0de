#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The host's end of the board's port in its plainest form: open the path raw, write bytes, read
// with a time-out. No host code, so the board's bytes are checked against literals alone.
class PtyClient
{
public:
    PtyClient() = default;
    ~PtyClient() { close(); }
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool open(const QString &path)
    {
        close();
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        termios settings{};
        ::tcgetattr(m_fd, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(m_fd, TCSANOW, &settings);
        return true;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isOpen() const { return m_fd >= 0; }

    bool write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (count < 0 && errno != EAGAIN)
                return false;
            if (count > 0)
                done += count;
            else
                waitFor(POLLOUT, 100);
        }
        return true;
    }

    // Up to `count` bytes, waiting at most `timeoutMs` in all.
    QByteArray read(qsizetype count, int timeoutMs)
    {
        QByteArray bytes;
        QElapsedTimer timer;
        timer.start();
        while (bytes.size() < count) {
            const int left = timeoutMs - int(timer.elapsed());
            if (left <= 0 || !waitFor(POLLIN, left))
                break;
            char buffer[4096];
            const ssize_t got =
                ::read(m_fd, buffer, size_t(std::min<qsizetype>(count - bytes.size(), sizeof buffer)));
            if (got <= 0)
                break; // end of file: the board was unplugged
            bytes.append(buffer, got);
        }
        return bytes;
    }

    // One frame: the length byte and what it counts, 256 bytes for a length byte of 0 (an event
    // that fills the frame; no reply does).
    QByteArray readFrame(int timeoutMs = 5000)
    {
        QByteArray frame = read(1, timeoutMs);
        if (frame.size() == 1)
            frame += read(quint8(frame[0]) == 0 ? 256 : quint8(frame[0]), timeoutMs);
        return frame;
    }

    // Sends a command frame and returns the reply frame.
    QByteArray transact(const QByteArray &command, int timeoutMs = 5000)
    {
        if (!write(command))
            return {};
        return readFrame(timeoutMs);
    }

    // True when the board closed its end (reads give end of file or an error).
    bool hungUp(int timeoutMs)
    {
        if (!waitFor(POLLIN, timeoutMs))
            return false;
        char byte;
        return ::read(m_fd, &byte, 1) <= 0;
    }

private:
    bool waitFor(short events, int timeoutMs)
    {
        pollfd fd{m_fd, events, 0};
        return ::poll(&fd, 1, timeoutMs) > 0;
    }

    int m_fd = -1;
};
