#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace kvo::model {

// A file written whole or not at all, the way every save of the tool writes. The bytes go into a
// new file in the target's folder, which replaces the target only once they are on the disk and
// the new file is closed without an error; until then the target stays as it was. The new file
// has no name until the commit links it: a new target is made by that link, an existing one is
// replaced by a rename from "<target>.kvo-saving", so a process killed meanwhile leaves at most that
// one file, which the next save replaces. Saves of one folder, in any process, take that name in
// turn; a save that cannot have it within a moment, or cannot remove what holds it, takes a random
// name for the instant instead. Saves that meet all go through, and the last rename stays. Where the
// file system makes no unnamed files, the new file is named beside the target from the start. A
// writer that is destroyed before its commit removes its new file.
class AtomicFileWriter
{
public:
    // path: the target; through symbolic links, the file they name, whether it exists or not.
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    const QString &fileName() const { return m_path; }
    // The file written: fileName() at the end of its symbolic links. Set by open().
    QString targetName() const { return QFile::decodeName(m_target); }

    // Creates the new file. A target that exists keeps its permissions; one that is not a regular
    // file (a FIFO, a socket, a device node) is refused, and nothing is written.
    [[nodiscard]] bool open();
    [[nodiscard]] bool write(QByteArrayView bytes);
    // Puts the bytes on the disk and closes the new file, so that several writers can make sure
    // of all their files before any of them replaces its target.
    [[nodiscard]] bool finish();
    // finish() when that has not run, then the new file replaces the target.
    [[nodiscard]] bool commit();

    // Of the step that failed: the system's error number (0 where the system saw no error) and
    // why it failed.
    int error() const { return m_error; }
    QString errorString() const;
    // Whether open() failed because the target's folder takes no new file, whatever the rights on
    // the target itself.
    bool folderRefused() const { return m_folderRefused; }

private:
    bool failed() const { return m_error != 0 || m_notRegular; }
    // Of an unnamed new file: a link to it by that name; false with errno set.
    [[nodiscard]] bool linkAs(const QByteArray &name) const;
    // Of an unnamed new file, while the folder's lock is held: a link by the fixed name.
    [[nodiscard]] bool linkAsFixedName();
    // The named new file replaces the target.
    [[nodiscard]] bool replaceTarget();
    [[nodiscard]] bool fail(int error);
    void discard();

    QString m_path;
    QByteArray m_target;    // encoded, links resolved; set by open()
    QByteArray m_temporary; // the new file's name, while it has one
    int m_fd = -1;
    bool m_unnamed = false;  // the new file has no name until the commit
    bool m_finished = false; // on the disk and closed (an unnamed file: its descriptor kept)
    int m_error = 0;
    bool m_notRegular = false; // open() refused the target: errorString() says so
    bool m_folderRefused = false;
};

} // namespace kvo::model
