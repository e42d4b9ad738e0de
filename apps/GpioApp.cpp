#include "apps/GpioApp.h"

#include "apps/HipAbortException.h"
#include "apps/logging.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "model/BoardIdent.h"
#include "model/GpioSetting.h"

#include <QMetaType>

namespace kvo::apps {

namespace {

// Guards every GpioApp's pending record between the GUI thread and the worker; on the worker it
// is taken only inside the frame's pass lock.
std::mutex updateMtx;

QString statusText(kvo::hip::StatusCode status)
{
    return QStringLiteral("0x%1 %2").arg(status.code, 4, 16, QLatin1Char('0')).arg(QString(status));
}

} // namespace

GpioApp::GpioApp()
    : HipApplication(kvo::hip::Mode::Reader,
                     {{GPIO_STATUS_EVENT,
                       [this](const std::vector<uint8_t> &payload) { return processGpioUpdate(payload); }}})
    , m_gpioConfig(updateMtx, {}, true)
{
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
    dataAvailable();
}

void GpioApp::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    initializeDevice(kvo::hip::DeviceType::Reader);
    configureBoard(RequiredConfiguration::System);

    // Left pending: the first pass of the event loop writes the record once more.
    const kvo::hip::StatusCode written = kvo::hip::writeGpioConfig(*m_mainComm, m_gpioConfig.peek());
    if (written.fail()) {
        qCDebug(lcApps).noquote() << "Could not write GPIO configuration:" << statusText(written);
        throw HipAbortException(HipAbortStatus::InitializationFailed, written, QString());
    }
    const kvo::hip::StatusCode started = kvo::hip::gpioApp(*m_mainComm, true);
    if (started.fail()) {
        qCDebug(lcApps).noquote() << "Could not start GPIO app:" << statusText(started);
        throw HipAbortException(HipAbortStatus::InitializationFailed, started, QString());
    }
    updateBoardIdent(mainResult.second, {});
    emit measurementStarted();
    runMeasurementLoop({*m_mainComm});
}

void GpioApp::stopMeasurement()
{
    // Without an identified board there is nothing to stop; a lost connection is still reported.
    const bool lost = m_mainLost || (m_mainComm && !m_mainComm->isOpen());
    if (!lost && !kvo::model::BoardIdent::instance()->isSet()) {
        m_mainComm.reset();
        return;
    }
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::gpioApp(comm, false); });
}

bool GpioApp::handleUpdateRequests(bool &ackPending)
{
    const auto record = m_gpioConfig.take();
    if (!record)
        return true;
    ackPending = true;
    return kvo::hip::writeGpioConfig(*m_mainComm, *record).success();
}

HipAbortStatus GpioApp::processGpioUpdate(const std::vector<uint8_t> &payload)
{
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
