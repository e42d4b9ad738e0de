/*
 * Writes and removes one board's JSON entry in a registry directory. makeDirectory prepares the
 * directory. write publishes the port, serial number, description and the board's fixed USB ids.
 * remove deletes the file, which is how the board leaves the registry.
 */
#include "vboard/RegistryEntry.h"

#include "hip/BoardUsbIds.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kvo::vboard {

RegistryEntry::RegistryEntry(std::string directory, const std::string &name)
    : m_directory(std::move(directory))
    , m_path(m_directory + '/' + name + usb::ENTRY_SUFFIX)
{}

bool RegistryEntry::makeDirectory(const std::string &directory, std::string *error)
{
    std::error_code code;
    // An existing directory is accepted as it is, and its permissions are left unchanged.
    if (std::filesystem::is_directory(directory, code))
        return true;
    std::filesystem::create_directories(directory, code);
    if (code || !std::filesystem::is_directory(directory)) {
        if (error)
            *error = "Cannot create the registry " + directory + ": " + code.message();
        return false;
    }
    // owner_all replaces the mode, so only the owner can read, write and search the new directory.
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all, code);
    return true;
}

bool RegistryEntry::write(const Content &content, std::string *error)
{
    nlohmann::json entry;
    entry[usb::ENTRY_PORT] = content.port;
    entry[usb::ENTRY_VENDOR_ID] = usb::BOARD_VENDOR_ID;
    entry[usb::ENTRY_PRODUCT_ID] = usb::BOARD_PRODUCT_ID;
    entry[usb::ENTRY_SERIAL_NUMBER] = content.serialNumber;
    entry[usb::ENTRY_DESCRIPTION] = content.description;
    const std::string text = entry.dump(2) + '\n';

    // Written beside and renamed, so a reader never sees half an entry.
    const std::string temporary = m_path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as a failure, and so does a failing close below.
    bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        written = (::close(fd) == 0) && written;
    // errno here comes from whichever of open, write, close or rename failed; the temporary file
    // is removed either way.
    if (!written || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
        if (error)
            *error = "Cannot write " + m_path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Any error from unlink is ignored, so removing an entry that is already gone has no effect.
void RegistryEntry::remove()
{
    ::unlink(m_path.c_str());
}

} // namespace kvo::vboard
