/*
 * Runs a Q-factor sweep on the board and turns its two event kinds into Qt signals. customRunner
 * announces the fixed sweep range with rangeSet, then starts the sweep. processDataEvent expands
 * each data event (start frequency, step and a run of samples) into frequency/value pairs.
 * processResultEvent turns result events into MHz values and a plain Q. Either handler returns
 * CommunicationError for a payload below its minimum size, and stopMeasurement sends the command
 * with the sweep off.
 */
#include "apps/QMeasurement.h"

#include "hip/HipComm.h"
#include "hip/HipCommands.h"

#include <QtEndian>

#include <cstddef>
#include <limits>

namespace kvo::apps {

namespace {

constexpr const char *CORRUPT_EVENT_TEXT = "Corrupt EVT_Q_FACTOR_NOTIFICATION_MEASUREMENT event received";
// First frequency and step (4 bytes each), then at least one 2-byte sample.
constexpr std::size_t DATA_HEADER_SIZE = 8;
constexpr std::size_t DATA_MIN_SIZE = DATA_HEADER_SIZE + 2;
// Centre, upper corner, lower corner, Q x 100: 4 bytes each.
constexpr std::size_t RESULT_MIN_SIZE = 16;
constexpr double HZ_PER_MHZ = 1'000'000.0;

uint32_t bigEndian32(const std::vector<uint8_t> &payload, std::size_t offset)
{
    return qFromBigEndian<uint32_t>(payload.data() + offset);
}

} // namespace

QMeasurement::QMeasurement()
    : HipApplication(
          kvo::hip::Mode::Default,
          {{DATA_EVENT, [this](const std::vector<uint8_t> &payload) { return processDataEvent(payload); }},
           {RESULT_EVENT,
            [this](const std::vector<uint8_t> &payload) { return processResultEvent(payload); }}})
{
    // Registered under its full name so FrequencyData can be carried by queued signal connections
    // between the worker and GUI threads.
    qRegisterMetaType<FrequencyData>("kvo::apps::QMeasurement::FrequencyData");
}

QMeasurement::~QMeasurement()
{
    abort();
    wait();
}

void QMeasurement::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    runOnMainConnection(mainResult.second, RequiredConfiguration::Rf | RequiredConfiguration::System,
                        [this](kvo::hip::HipComm &comm) {
                            emit rangeSet(START_FREQ_HZ, STOP_FREQ_HZ, STEP_FREQ_HZ);
                            checkStartCommand(kvo::hip::pollerQMeasurement(comm, true, START_FREQ_HZ,
                                                                           STOP_FREQ_HZ, STEP_FREQ_HZ));
                        });
}

void QMeasurement::stopMeasurement()
{
    stopOnMainConnection(
        [](kvo::hip::HipComm &comm) { return kvo::hip::pollerQMeasurement(comm, false, 0, 0, 0); });
}

HipAbortStatus QMeasurement::processDataEvent(const std::vector<uint8_t> &payload)
{
    // Only a minimum is enforced; the largest size_t leaves the length open.
    if (!eventFits(payload, DATA_MIN_SIZE, std::numeric_limits<std::size_t>::max(), CORRUPT_EVENT_TEXT))
        return HipAbortStatus::CommunicationError;
    const double step = bigEndian32(payload, 4);
    double frequency = bigEndian32(payload, 0);
    FrequencyData data;
    data.reserve((payload.size() - DATA_HEADER_SIZE) / 2);
    // A trailing odd byte carries no sample.
    for (std::size_t at = DATA_HEADER_SIZE; at + 2 <= payload.size(); at += 2) {
        // Signed 16-bit samples in hundredths: 0x01F4 (500) becomes 5.00. With a start of
        // 13,000,000 and a step of 10,000, the second sample sits at 13,010,000, unscaled, unlike
        // the MHz values of the result event.
        const auto sample = qFromBigEndian<int16_t>(payload.data() + at);
        data.emplace_back(frequency, sample / 100.0);
        frequency += step;
    }
    emit dataReceived(data);
    return HipAbortStatus::NoAbort;
}

HipAbortStatus QMeasurement::processResultEvent(const std::vector<uint8_t> &payload)
{
    // Offsets 0, 8, 4 and 12 are emitted in that order, so the signal gets centre, lower corner,
    // upper corner and Q. A Q field of 2550 becomes 25.5.
    if (!eventFits(payload, RESULT_MIN_SIZE, std::numeric_limits<std::size_t>::max(), CORRUPT_EVENT_TEXT))
        return HipAbortStatus::CommunicationError;
    // The board sends the upper corner before the lower one.
    emit resultReceived(bigEndian32(payload, 0) / HZ_PER_MHZ, bigEndian32(payload, 8) / HZ_PER_MHZ,
                        bigEndian32(payload, 4) / HZ_PER_MHZ, bigEndian32(payload, 12) / 100.0);
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps
