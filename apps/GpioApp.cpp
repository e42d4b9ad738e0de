/*
 * Drives the board's GPIO application on top of HipApplication. The constructor registers a
 * handler for the GPIO status event. The GUI thread turns pin settings into a record of three
 * bytes per pin and leaves it pending. The worker writes that record before starting the
 * application, and again in any loop pass that finds it pending. Each status event becomes one
 * bool per pin, emitted to the view. The record passes between the threads through a
 * PendingRequest guarded by the file's mutex.
 */
#include "apps/GpioApp.h"

#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "model/GpioSetting.h"

#include <QMetaType>

namespace kvo::apps {

namespace {

// Guards every GpioApp's pending record between the GUI thread and the worker; on the worker it
// is taken only inside the frame's pass lock.
std::mutex updateMtx;

} // namespace

GpioApp::GpioApp()
    : HipApplication(kvo::hip::Mode::Reader,
                     {{GPIO_STATUS_EVENT,
                       [this](const std::vector<uint8_t> &payload) { return processGpioUpdate(payload); }}})
    , m_gpioConfig(updateMtx, {}, true)
{
    // Needed so gpioStatusUpdated, emitted on the worker, can be queued to receivers in other
    // threads; Qt only queues arguments whose type is registered.
    qRegisterMetaType<std::vector<bool>>("std::vector<bool>");
}

GpioApp::~GpioApp()
{
    abort();
    wait();
}

std::vector<uint8_t> GpioApp::gpioRecord(const QList<kvo::model::GpioSetting *> &gpios)
{
    std::vector<uint8_t> record;
    // Example: eight pins, the first an output set high, give 24 bytes starting 1, 1, then that
    // pin's flag byte.
    record.reserve(std::size_t(gpios.size()) * 3);
    for (const kvo::model::GpioSetting *pin : gpios) {
        record.push_back(pin->input ? 0 : 1);
        record.push_back(pin->value ? 1 : 0);
        record.push_back(uint8_t(pin->getFlagByte()));
    }
    return record;
}

void GpioApp::triggerUpdateGpios(const QList<kvo::model::GpioSetting *> &gpios)
{
    m_gpioConfig.set(gpioRecord(gpios));
    // Sets the worker's data-ready flag, so the record goes out in the next pass instead of at the
    // end of the wait period.
    dataAvailable();
}

void GpioApp::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    runOnMainConnection(mainResult.second, RequiredConfiguration::System, [this](kvo::hip::HipComm &comm) {
        // Left pending: the first pass of the event loop writes the record once more.
        checkStartCommand(kvo::hip::writeGpioConfig(comm, m_gpioConfig.peek()),
                          "Could not write GPIO configuration:");
        checkStartCommand(kvo::hip::gpioApp(comm, true), "Could not start GPIO app:");
    });
}

void GpioApp::stopMeasurement()
{
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::gpioApp(comm, false); },
                         StopCondition::BoardIdentified);
}

bool GpioApp::handleUpdateRequests(bool &ackPending)
{
    // take() clears the pending state, so each set() is written once; with nothing pending the
    // pass succeeds without a command.
    const auto record = m_gpioConfig.take();
    if (!record)
        return true;
    // Raised before the write; processDataForDevice clears this flag when a good reply arrives.
    ackPending = true;
    return kvo::hip::writeGpioConfig(*m_mainComm, *record).success();
}

HipAbortStatus GpioApp::processGpioUpdate(const std::vector<uint8_t> &payload)
{
    // Exactly PIN_COUNT bytes; any other size is logged and ends the run with a communication
    // error.
    if (!eventFits(payload, PIN_COUNT, PIN_COUNT, "Corrupt GPIO status event received"))
        return HipAbortStatus::CommunicationError;
    std::vector<bool> levels;
    levels.reserve(PIN_COUNT);
    for (const uint8_t level : payload)
        levels.push_back(level != 0);
    emit gpioStatusUpdated(levels);
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps
