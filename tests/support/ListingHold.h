#pragma once

#include <QString>

// Keeps a thread inside its listing of a folder (opendir()) until the test releases it, as a busy
// machine can keep a thread anywhere: a job that lists that folder is then held at work, at a
// point the test knows. Only the first thread other than the one that made the hold that lists a
// folder whose path begins with prefix is held, and at most a minute, so no test hangs in it.
// Built on the program's own opendir() (DirListings.cpp): a program gets it by linking
// kvo_test_dir_listings. One hold at a time.
class ListingHold
{
public:
    explicit ListingHold(const QString &prefix);
    // Lets a held thread go and waits until it has left.
    ~ListingHold();
    ListingHold(const ListingHold &) = delete;
    ListingHold &operator=(const ListingHold &) = delete;

    [[nodiscard]] bool holding() const;
    // Lets the held thread go on; a later listing is not held.
    void release();

    // Called by the program's opendir() before each listing: holds the thread when the hold wants it.
    static void listing(const char *path);
};
