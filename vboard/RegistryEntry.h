#pragma once

#include <string>

namespace kvo::vboard {

// One board's file in the registry directory, through which the host learns of its port:
// "<name>.json", written atomically; removing it is the unplug.
class RegistryEntry
{
public:
    struct Content
    {
        std::string port;
        std::string serialNumber;
        std::string description;
    };

    RegistryEntry(std::string directory, const std::string &name);

    [[nodiscard]] bool write(const Content &content, std::string *error);
    void remove();
    const std::string &path() const { return m_path; }

    // Creates the directory (and its parents) when missing, private to the user.
    [[nodiscard]] static bool makeDirectory(const std::string &directory, std::string *error);

private:
    std::string m_directory;
    std::string m_path;
};

} // namespace kvo::vboard
