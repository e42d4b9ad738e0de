#pragma once

#include "vboard/VirtualTag.h"

#include <cstdint>
#include <vector>

namespace kvo::vboard {

// What the last polling record (0x9D) tells the reader applications: the technologies the loop
// polls, whether discovery reports LPCD wake-ups, and the technologies its listen phase answers.
// Until a record arrives the board runs its power-up loop: it polls every technology and does
// not listen.
class PollingRecord
{
public:
    PollingRecord() = default;
    // `record` is the record's 41 bytes; any other size leaves the power-up loop.
    explicit PollingRecord(const std::vector<uint8_t> &record);

    static constexpr uint8_t COMMAND = 0x9D;

    // A tag is polled when its technology is: A, B, V and ACM by their own switches, F by either
    // of its two (212 and 424 kbit/s). A record without pollEnabled polls nothing.
    bool polls(const VirtualTag &tag) const;
    // The tags of `tags` the loop finds, in their order.
    std::vector<VirtualTag> polled(const std::vector<VirtualTag> &tags) const;
    bool lpcdNotification() const { return flag(LPCD_NOTIFICATION); }
    // Whether the listen phase answers a reader polling with `technology` (0 A, 1 B, 2 F).
    bool listensTo(uint8_t technology) const;

private:
    static constexpr std::size_t SIZE = 41;
    static constexpr std::size_t LPCD_NOTIFICATION = 5;

    bool flag(std::size_t offset) const { return offset < m_record.size() && m_record[offset] != 0; }

    std::vector<uint8_t> m_record; // empty: the power-up loop
};

} // namespace kvo::vboard
