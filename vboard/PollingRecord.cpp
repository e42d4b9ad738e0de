/*
 * Decides, from a stored copy of the polling record, which virtual tags the board's poll loop
 * finds and which technologies it listens to. A record of any size but SIZE is dropped, and with
 * no record stored every tag counts as polled. Otherwise each answer comes from a global enable
 * flag and the per-technology flags at fixed offsets.
 */
#include "vboard/PollingRecord.h"

namespace kvo::vboard {

namespace {

// Offsets in the record.
constexpr std::size_t POLL_ENABLED = 1;
constexpr std::size_t POLL_TYPE_A = 10;
constexpr std::size_t POLL_TYPE_B = 13;
constexpr std::size_t POLL_TYPE_F212 = 16;
constexpr std::size_t POLL_TYPE_F424 = 17;
constexpr std::size_t POLL_TYPE_V = 20;
constexpr std::size_t LISTEN_MODE = 27;
constexpr std::size_t LISTEN_TYPE_A = 28;
constexpr std::size_t LISTEN_TYPE_B = 29;
constexpr std::size_t LISTEN_TYPE_F212 = 30;
constexpr std::size_t LISTEN_TYPE_F424 = 31;
constexpr std::size_t POLL_ACM = 39;

// Technology codes of a card entry.
constexpr uint8_t TECH_A = 0;
constexpr uint8_t TECH_B = 1;
constexpr uint8_t TECH_F = 2;
constexpr uint8_t TECH_V = 3;
constexpr uint8_t TECH_ACM = 4;

} // namespace

PollingRecord::PollingRecord(const std::vector<uint8_t> &record)
{
    if (record.size() == SIZE)
        m_record = record;
}

bool PollingRecord::polls(const VirtualTag &tag) const
{
    if (m_record.empty())
        return true;
    if (!flag(POLL_ENABLED))
        return false;
    switch (tag.technology) {
    case TECH_A:
        return flag(POLL_TYPE_A);
    case TECH_B:
        return flag(POLL_TYPE_B);
    case TECH_F:
        // Type F counts as polled when either its 212 or its 424 bit rate is enabled.
        return flag(POLL_TYPE_F212) || flag(POLL_TYPE_F424);
    case TECH_V:
        return flag(POLL_TYPE_V);
    case TECH_ACM:
        return flag(POLL_ACM);
    // An unknown technology code is never polled, whatever the flags say.
    default:
        return false;
    }
}

std::vector<VirtualTag> PollingRecord::polled(const std::vector<VirtualTag> &tags) const
{
    std::vector<VirtualTag> found;
    for (const VirtualTag &tag : tags) {
        if (polls(tag))
            found.push_back(tag);
    }
    return found;
}

bool PollingRecord::listensTo(uint8_t technology) const
{
    if (!flag(LISTEN_MODE))
        return false;
    switch (technology) {
    case TECH_A:
        return flag(LISTEN_TYPE_A);
    case TECH_B:
        return flag(LISTEN_TYPE_B);
    case TECH_F:
        // Listening to type F, like polling it, needs only one of its two bit rates enabled.
        return flag(LISTEN_TYPE_F212) || flag(LISTEN_TYPE_F424);
    default:
        return false;
    }
}

} // namespace kvo::vboard
