#pragma once

#include <QString>

// The folders one thread lists (opendir(), through which Qt and udev both list folders): while an
// object lives, every listing made by the thread that made it is recorded. The program's own
// opendir() stands in for the C library's for the whole program, Qt's and udev's calls included; a
// test program gets it by linking kvo_test_dir_listings. One object at a time.
class DirListings
{
public:
    DirListings();
    ~DirListings();
    DirListings(const DirListings &) = delete;
    DirListings &operator=(const DirListings &) = delete;

    // The listings since the object was made or last cleared of folders whose path begins with prefix.
    [[nodiscard]] int count(const QString &prefix) const;
    void clear();
};
