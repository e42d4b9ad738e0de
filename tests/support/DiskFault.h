#pragma once

#include <QMetaType>
#include <QString>

// A disk that fails only when a file's data is flushed to it or the file is closed: a failing USB
// stick, a quota met at the flush, a network drive that reports a lost write at the close. While
// an object lives, fdatasync() and fsync(), or close(), fail with the given error for every file
// opened for writing whose path starts with the given prefix (a folder followed by "/", or a
// folder and the start of a file's name); an unnamed file (O_TMPFILE) has the path of its folder
// followed by "/#" and a number. As a disk reports a lost write once, each file fails once and
// its later calls pass; the first sparedFiles files that match pass altogether, so that a test can
// pick the second file written in a folder. Or a file system that makes no unnamed files: open()
// of one in a folder under the prefix fails with the error. The program's own definitions of
// these functions stand in for the C library's for the whole program, Qt's calls included; a
// test program gets them by linking kvo_test_disk_fault. One object at a time.
class DiskFault
{
public:
    enum class Call { Sync, Close, OpenUnnamed };

    DiskFault(const QString &pathPrefix, Call call, int error, int sparedFiles = 0);
    ~DiskFault();
    DiskFault(const DiskFault &) = delete;
    DiskFault &operator=(const DiskFault &) = delete;

    // How many calls it has failed so far.
    [[nodiscard]] int failures() const;
};

Q_DECLARE_METATYPE(DiskFault::Call)
