#pragma once

#include <QString>

class QFile;

namespace kvo::model {

// Why openRegularFile() refused a file.
struct OpenFailure
{
    bool notRegular = false; // it exists, but is a FIFO, a device, a folder or the like
    int error = 0;           // otherwise the system's error number

    // For the user: that the file is not a regular file, or the system's text.
    [[nodiscard]] QString text() const;
};

// Opens a file that a user named for reading, without ever waiting: a FIFO's open waits for a
// writer, for good when none comes, and a device's open may act on the device. So anything but a
// regular file is refused before it is opened, and the opened descriptor is looked at again, in
// case a FIFO took the file's place in between. Paths of the resource bundles (":/...") open as
// QFile opens them. False, with failure saying why, when the file is not opened.
[[nodiscard]] bool openRegularFile(const QString &path, QFile &file, OpenFailure &failure);

} // namespace kvo::model
