#pragma once

#include <QString>

#include <memory>

class QFile;

namespace kvo::ui {

// The debug file of "output-file". Any thread may write, and each line reaches the file whole:
// writes and the replacement of the file are serialised by one mutex.
class DebugFile
{
public:
    // Opens name for appending in text mode and puts it in place of file. A file that does not
    // open leaves file as it was and is reported on the console; false then.
    [[nodiscard]] static bool open(std::unique_ptr<QFile> &file, const QString &name);
    // Appends the line and a line end, when there is a file, and flushes at once, so that the
    // file is complete when the program ends abnormally.
    static void append(const std::unique_ptr<QFile> &file, const QString &line);
};

} // namespace kvo::ui
