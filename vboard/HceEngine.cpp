/*
 * Hands the 0x93 record's message to the ReaderSession, both at construction and on each later
 * 0x93 write; other records are ignored, and all timing and events stay with the session.
 */
#include "vboard/HceEngine.h"

namespace kvo::vboard {

namespace {

constexpr uint8_t HCE_MESSAGE = 0x93;

} // namespace

HceEngine::HceEngine(const EngineSettings &settings, const std::vector<uint8_t> &message,
                     Clock::time_point now)
    : m_session(settings.externalReader, now)
{
    m_session.setMessage(message);
}

void HceEngine::recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point)
{
    if (commandId == HCE_MESSAGE)
        m_session.setMessage(params);
}

} // namespace kvo::vboard
