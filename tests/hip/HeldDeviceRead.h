#pragma once

#include <chrono>

// Holds up whoever reads one descriptor at the moment between taking bytes from it and handing
// them on: the next read of it that takes bytes returns only after `hold`. Until that read has
// taken them, a look at how many bytes the descriptor holds (FIONREAD) waits for it, so such a
// look always comes after the bytes have left the descriptor and before they are handed on.
// One instance at a time.
class HeldDeviceRead
{
public:
    HeldDeviceRead(int fd, std::chrono::milliseconds hold);
    ~HeldDeviceRead();
    HeldDeviceRead(const HeldDeviceRead &) = delete;
    HeldDeviceRead &operator=(const HeldDeviceRead &) = delete;

    [[nodiscard]] bool bytesTaken() const;
};
