/*
 * Opens and writes the debug file under one process-wide mutex, so lines from any thread and a
 * change of file do not interleave. open replaces the caller's file only once the new one is open,
 * and append does nothing while there is none.
 */
#include "app/DebugFile.h"

#include "ui/logging.h"

#include <QFile>

#include <mutex>

namespace kvo::ui {

namespace {

// A function-local static, so it is built on first use, and C++ makes that initialization
// thread-safe.
std::mutex &fileMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool DebugFile::open(std::unique_ptr<QFile> &file, const QString &name)
{
    auto opened = std::make_unique<QFile>(name);
    if (!opened->open(QIODevice::Append | QIODevice::Text)) {
        // The messages stay on the console rather than going nowhere.
        qCWarning(lcUi).noquote() << "Can't open debug file" << name << ':' << opened->errorString();
        return false;
    }
    const std::lock_guard lock(fileMutex());
    // Any previous file is deleted here, which closes it, while the lock is still held.
    file = std::move(opened);
    return true;
}

void DebugFile::append(const std::unique_ptr<QFile> &file, const QString &line)
{
    // Encoded before locking, to keep the locked section short.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    const std::lock_guard lock(fileMutex());
    if (!file)
        return;
    file->write(bytes);
    // Flushed per line, so each line reaches the file at once rather than waiting in QFile's
    // buffer.
    file->flush();
}

} // namespace kvo::ui
