#pragma once

#include <QString>

// Keeps a save where it renames its new file over the target, as a busy machine can keep a thread
// anywhere, until the test releases it: another save of the same file then runs in that instant.
// While an object lives, the first thread that renames a file to the given path is held inside
// rename(), before the rename is made, and at most a minute, so no test hangs in it; later renames
// pass. The program's own rename() stands in for the C library's for the whole program; a test
// program gets it by linking kvo_test_rename_hold. One object at a time.
class RenameHold
{
public:
    explicit RenameHold(const QString &target);
    // Releases a thread still held.
    ~RenameHold();
    RenameHold(const RenameHold &) = delete;
    RenameHold &operator=(const RenameHold &) = delete;

    // True once a thread is held, false when none was within timeoutMs.
    [[nodiscard]] bool waitHeld(int timeoutMs);
    // Lets the held thread make its rename.
    void release();
};
