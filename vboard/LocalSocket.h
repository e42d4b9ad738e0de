#pragma once

#include <string>

struct sockaddr_un;

// The Unix-socket steps that the control server and its command-line client share.
namespace kvo::vboard::localsocket {

// False when the path does not fit an address.
[[nodiscard]] bool makeAddress(const std::string &path, sockaddr_un &address);
// A connected stream socket (close-on-exec), or -1 with errno set.
int connectTo(const sockaddr_un &address);
// False when the peer went away before all was sent.
bool sendAll(int fd, const std::string &text);

} // namespace kvo::vboard::localsocket
