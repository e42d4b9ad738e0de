/*
 * Handles the board's three start/stop commands, keeping at most one engine per source (reader
 * application, Q-factor sweep, switching point) in m_running. Each command first erases its
 * source's engine and lists it in stoppedSources, then starts a new one only when the first
 * parameter byte is nonzero. The tags, the armed NDEF write and the settings change here first and
 * are then passed to every running engine through tellRunning. The board asks nextDue for the
 * earliest due time of all engines and calls emitDue to collect their events, each stamped with
 * its source.
 */
#include "vboard/Applications.h"

#include "vboard/DiscoveryEngine.h"
#include "vboard/EmvcoEngine.h"
#include "vboard/FelicaEngine.h"
#include "vboard/Frames.h"
#include "vboard/GpioEngine.h"
#include "vboard/HceEngine.h"
#include "vboard/NdefEngine.h"
#include "vboard/QFactorEngine.h"
#include "vboard/RssiEngine.h"

#include <algorithm>
#include <array>

namespace kvo::vboard {

namespace {

constexpr uint8_t SWITCHING_POINT = 0x84;
constexpr uint8_t Q_FACTOR = 0x9B;
constexpr uint8_t READER_APPLICATION = 0x9C;

// The records the applications read.
constexpr uint8_t GPIO_RECORD = 0x87;
constexpr uint8_t HCE_RECORD = 0x93;
constexpr uint8_t FELICA_RECORD = 0x99;
constexpr uint8_t POLLING_RECORD = 0x9D;
constexpr uint8_t EMVCO_RECORD = 0x9E;
constexpr uint8_t NDEF_WRITE = 0x9F;

// Application ids of 0x9C.
constexpr uint8_t EMVCO = 1;
constexpr uint8_t DISCOVERY = 2;
constexpr uint8_t HCE = 3;
constexpr uint8_t NDEF = 4;
constexpr uint8_t FELICA = 5;

constexpr uint8_t DDPC_SELECT = 0x03;
constexpr uint8_t MAX_AMPLITUDE = 100; // percent

// Indexed by the application byte of READER_APPLICATION: 0 stops, and 1 to 6 name an engine, with
// 6 handled by the default branch of startReaderApplication.
constexpr std::array<const char *, 7> APPLICATION_NAMES{
    "stop", "EMVCo loopback", "discovery", "host card emulation", "NDEF", "FeliCa", "GPIO"};

// Builds a failure frame carrying the code, plus the note for the transcript.
CoreReply refused(uint8_t id, uint16_t code, const std::string &note)
{
    return {frames::failure(id, code), note};
}

} // namespace

Applications::Applications(const EngineSettings &settings, std::vector<VirtualTag> tags,
                           const Records &records)
    : m_settings(settings)
    , m_field{std::move(tags), std::nullopt, {}}
    , m_records(records)
{}

Applications::~Applications() = default;

bool Applications::isStartStop(uint8_t commandId)
{
    // Only these three commands get a reply from handle; any other command is refused there.
    return commandId == READER_APPLICATION || commandId == Q_FACTOR || commandId == SWITCHING_POINT;
}

CoreReply Applications::handle(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now)
{
    switch (commandId) {
    case READER_APPLICATION:
        return readerApplication(params, now);
    case Q_FACTOR:
        return qFactorSweep(params, now);
    case SWITCHING_POINT:
        return switchingPoint(params, now);
    default:
        return refused(commandId, frames::CODE_INVALID_COMMAND, "not a start or stop command");
    }
}

CoreReply Applications::readerApplication(const std::vector<uint8_t> &params, Clock::time_point now)
{
    if (params.size() != 3)
        return refused(READER_APPLICATION, frames::CODE_INVALID_LENGTH, "application: bad length");
    // Only the first of the three bytes is read, and it chooses the application.
    const uint8_t app = params[0];
    // For example, 7 is refused as an invalid parameter, while 0 to 6 pass.
    if (app >= APPLICATION_NAMES.size())
        return refused(READER_APPLICATION, frames::CODE_INVALID_PARAMETER,
                       "unknown application " + std::to_string(app));
    CoreReply reply{frames::success(READER_APPLICATION),
                    app ? std::string("start ") + APPLICATION_NAMES[app] : std::string("stop application")};
    // A start while an application runs replaces it. A stop with nothing running still succeeds,
    // with no stopped source.
    if (m_running.erase(ReaderApplication))
        reply.stoppedSources.push_back(ReaderApplication);
    // Kept at 0 while no reader application runs; stopAll resets it as well.
    m_readerApplication = app;
    if (app)
        m_running[ReaderApplication] = startReaderApplication(app, now);
    return reply;
}

std::unique_ptr<AppEngine> Applications::startReaderApplication(uint8_t app, Clock::time_point now)
{
    switch (app) {
    case EMVCO:
        return std::make_unique<EmvcoEngine>(m_settings, m_field, record(EMVCO_RECORD),
                                             record(POLLING_RECORD), now);
    case DISCOVERY:
        return std::make_unique<DiscoveryEngine>(m_settings, m_field, record(POLLING_RECORD),
                                                 record(HCE_RECORD), now);
    case HCE:
        return std::make_unique<HceEngine>(m_settings, record(HCE_RECORD), now);
    case NDEF:
        return std::make_unique<NdefEngine>(m_field, record(POLLING_RECORD), now);
    case FELICA:
        return std::make_unique<FelicaEngine>(m_settings, record(FELICA_RECORD), now);
    default:
        // Reached only by id 6 (GPIO), since 0 never starts an engine and ids of 7 or more are
        // refused earlier.
        return std::make_unique<GpioEngine>(m_settings, record(GPIO_RECORD), now);
    }
}

CoreReply Applications::qFactorSweep(const std::vector<uint8_t> &params, Clock::time_point now)
{
    // The 13 bytes are an on/off byte, then start, stop and step as big-endian 32-bit words at
    // offsets 1, 5 and 9.
    if (params.size() != 13)
        return refused(Q_FACTOR, frames::CODE_INVALID_LENGTH, "Q-factor measurement: bad length");
    CoreReply reply{frames::success(Q_FACTOR), "Q-factor measurement stop"};
    if (m_running.erase(QFactorSweep))
        reply.stoppedSources.push_back(QFactorSweep);
    // A zero first byte is a stop: the reply succeeds once the old sweep is gone.
    if (params[0] == 0)
        return reply;
    const uint32_t start = frames::readBigEndian32(&params[1]);
    const uint32_t stop = frames::readBigEndian32(&params[5]);
    const uint32_t step = frames::readBigEndian32(&params[9]);
    // An empty band (no step, or the stop below the start) is taken and sweeps nothing.
    if (step == 0 || stop < start) {
        reply.note = "Q-factor measurement start: empty band, no sweep";
        return reply;
    }
    m_running[QFactorSweep] = std::make_unique<QFactorEngine>(m_settings.qFactor, start, stop, step, now);
    reply.note = "Q-factor measurement start: " + std::to_string(start) + " to " + std::to_string(stop) +
                 " Hz in steps of " + std::to_string(step) + " Hz";
    return reply;
}

CoreReply Applications::switchingPoint(const std::vector<uint8_t> &params, Clock::time_point now)
{
    // The four bytes are on/off, a select byte, and the high and reduced amplitudes in percent.
    if (params.size() != 4)
        return refused(SWITCHING_POINT, frames::CODE_INVALID_LENGTH,
                       "switching-point measurement: bad length");
    CoreReply reply{frames::success(SWITCHING_POINT), "switching-point measurement stop"};
    if (m_running.erase(SwitchingPoint))
        reply.stoppedSources.push_back(SwitchingPoint);
    if (params[0] == 0)
        return reply;
    // Checked only for a start. For example, an amplitude of 101 or a select byte other than
    // DDPC_SELECT is refused.
    if (params[1] != DDPC_SELECT || params[2] > MAX_AMPLITUDE || params[3] > MAX_AMPLITUDE)
        return refused(SWITCHING_POINT, frames::CODE_INVALID_PARAMETER,
                       "switching-point measurement: bad parameters");
    m_running[SwitchingPoint] = std::make_unique<RssiEngine>(m_settings.rssi, params[2], params[3], now);
    reply.note = "switching-point measurement start: high " + std::to_string(params[2]) + " %, reduced " +
                 std::to_string(params[3]) + " %";
    return reply;
}

const std::vector<uint8_t> &Applications::record(uint8_t commandId) const
{
    // A function-local static keeps the returned reference valid for a missing record, so the
    // engine gets an empty record.
    static const std::vector<uint8_t> none;
    const auto found = m_records.find(commandId);
    return found == m_records.end() ? none : found->second;
}

void Applications::recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now)
{
    // Only NDEF_WRITE arms or disarms the pending write, and empty params disarm it. Every running
    // engine still hears about each record.
    if (commandId == NDEF_WRITE) {
        if (params.empty())
            m_field.armedWrite.reset();
        else
            m_field.armedWrite = params;
    }
    tellRunning([&](AppEngine &engine) { engine.recordWritten(commandId, params, now); });
}

std::vector<int> Applications::stopAll()
{
    std::vector<int> stopped;
    // The sources are collected before the clear so that the caller can report each one stopped.
    for (const auto &[source, engine] : m_running)
        stopped.push_back(source);
    m_running.clear();
    m_readerApplication = 0;
    return stopped;
}

void Applications::powerDown()
{
    // Unlike stopAll, this also drops the armed write, while the tags and what was written to them
    // stay.
    std::ignore = stopAll();
    m_field.armedWrite.reset();
}

bool Applications::presentTag(const VirtualTag &tag, Clock::time_point now, std::string *error)
{
    const auto same = [&tag](const VirtualTag &t) { return t.uid == tag.uid; };
    // The identifier needs 1 to MAX_UID bytes; this is checked before duplicates, so an empty
    // identifier is never compared.
    if (tag.uid.empty() || tag.uid.size() > VirtualTag::MAX_UID) {
        if (error)
            *error = "A tag's identifier holds 1 to 10 bytes";
        return false;
    }
    if (std::any_of(m_field.tags.begin(), m_field.tags.end(), same)) {
        if (error)
            *error = "A tag " + uidText(tag.uid) + " is in the field already";
        return false;
    }
    VirtualTag placed = tag;
    // A tag presented again carries what the board wrote to it, in place of the NDEF its caller
    // passed in.
    if (const auto written = m_field.written.find(tag.uid); written != m_field.written.end())
        placed.ndef = written->second;
    m_field.tags.push_back(placed);
    // Engines see the placed copy, which includes any restored NDEF.
    tellRunning([&](AppEngine &engine) { engine.tagPresented(placed, now); });
    return true;
}

bool Applications::removeTag(const std::vector<uint8_t> &uid, Clock::time_point now)
{
    const auto found = std::find_if(m_field.tags.begin(), m_field.tags.end(),
                                    [&uid](const VirtualTag &t) { return t.uid == uid; });
    if (found == m_field.tags.end())
        return false;
    // The tag is copied before erase() so that the engines can still be told about it afterwards.
    const VirtualTag removed = *found;
    m_field.tags.erase(found);
    tellRunning([&](AppEngine &engine) { engine.tagRemoved(removed, now); });
    return true;
}

void Applications::removeAllTags(Clock::time_point now)
{
    // presentTag keeps identifiers unique, so each call removes exactly the last tag, and each
    // engine hears one tagRemoved per tag.
    while (!m_field.tags.empty())
        std::ignore = removeTag(m_field.tags.back().uid, now);
}

void Applications::setSettings(const EngineSettings &settings, Clock::time_point now)
{
    m_settings = settings;
    // Engines receive this object's stored copy, not the caller's argument.
    tellRunning([&](AppEngine &engine) { engine.settingsChanged(m_settings, now); });
}

std::optional<Applications::Clock::time_point> Applications::nextDue() const
{
    std::optional<Clock::time_point> due;
    for (const auto &[source, engine] : m_running) {
        const auto next = engine->nextDue();
        // Engines with no due time are skipped; with none running, or all waiting, the result is
        // empty.
        if (next && (!due || *next < *due))
            due = next;
    }
    return due;
}

void Applications::emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out)
{
    for (const auto &[source, engine] : m_running) {
        const auto next = engine->nextDue();
        // Only engines due by now emit. Each one gets the same room, which is not reduced by
        // events other engines have already appended.
        if (!next || *next > now)
            continue;
        const std::size_t first = out.size();
        engine->emitDue(now, room, out);
        // Stamps the source only on the events this engine just appended, from index first
        // onwards.
        for (std::size_t i = first; i < out.size(); ++i)
            out[i].source = source;
    }
}

template <typename Call> void Applications::tellRunning(Call &&call)
{
    for (const auto &[source, engine] : m_running)
        call(*engine);
}

} // namespace kvo::vboard
