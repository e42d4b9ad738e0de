/*
 * Runs the board's FeliCa device test. customRunner first checks the generic command list, when
 * that test is chosen, so a list the board cannot take is refused before any contact. Then, on the
 * main connection, writeTestConfiguration writes the record of the test chosen by testType, and
 * the board's test is started. Log events drop the 4-byte board stamp and pass on the rest as
 * text.
 */
#include "apps/Felica.h"

#include "apps/HipAbortException.h"
#include "hip/FelicaPayload.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "model/FeliCaSettingsParam.h"

#include <QCoreApplication>

#include <limits>

namespace kvo::apps {

namespace {

// A log event carries a 4-byte board stamp and at least two bytes of text.
constexpr std::size_t MIN_LOG_SIZE = 6;
// Used as eventFits' upper bound to mean no limit.
constexpr std::size_t ANY_SIZE = std::numeric_limits<std::size_t>::max();
// What one board command carries after its id and marker.
constexpr std::size_t MAX_RECORD_SIZE = kvo::hip::HipComm::MAX_COMMAND_SIZE - 2;

// The values of the settings' testType that select which configuration writeTestConfiguration
// sends.
constexpr uint8_t PERFORMANCE_TEST = 0;
constexpr uint8_t READER_WRITER_TEST = 1;
constexpr uint8_t GENERIC_TEST = 2;

} // namespace

Felica::Felica(const kvo::model::FeliCaSettingsParam &settings)
    : HipApplication(
          kvo::hip::Mode::Reader,
          {{EVT_LOG, [this](const std::vector<uint8_t> &payload) { return processLogEvent(payload); }}})
    , m_settings(settings)
{}

Felica::~Felica()
{
    abort();
    wait();
}

QList<QString> Felica::genericCommandList(const QString &commands)
{
    // Qt keeps empty parts: "A\n\nB" gives ["A", "", "B"], and a trailing newline adds a final
    // empty entry.
    return commands.split(QLatin1Char('\n'));
}

QString Felica::genericCommandsProblem(const QString &commands)
{
    try {
        // Bad content in the list makes felicaGenericPayload throw HipCmdException, and its
        // message becomes the problem returned below.
        const std::vector<uint8_t> record = kvo::hip::felicaGenericPayload(genericCommandList(commands));
        // The record is built exactly as it would be sent, so its size is the one the board would
        // receive.
        if (record.size() > MAX_RECORD_SIZE) {
            return QCoreApplication::translate(
                       "kvo::apps::Felica",
                       "The generic commands take %1 bytes; one board command carries at "
                       "most %2. Remove commands or shorten them.")
                .arg(record.size())
                .arg(MAX_RECORD_SIZE);
        }
    } catch (const kvo::hip::HipCmdException &e) {
        return e.message();
    }
    // An empty string means the list fits.
    return {};
}

void Felica::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    // Refused before the board is touched, so a list the board cannot take changes nothing there.
    if (m_settings.testType == GENERIC_TEST) {
        // Abort with InitializationFailed and a GUI-side PROTOCOL_ERROR status;
        // runOnMainConnection is never reached.
        if (const QString problem = genericCommandsProblem(m_settings.genericCommands); !problem.isEmpty())
            throw HipAbortException(HipAbortStatus::InitializationFailed,
                                    kvo::hip::StatusCode::gui(kvo::hip::PROTOCOL_ERROR), problem);
    }

    runOnMainConnection(mainResult.second,
                        RequiredConfiguration::Rf | RequiredConfiguration::System |
                            RequiredConfiguration::Polling,
                        [this](kvo::hip::HipComm &comm) {
                            // The chosen test's configuration is written before the start command,
                            // so the test starts with it.
                            writeTestConfiguration();
                            checkStartCommand(kvo::hip::felica(comm, true), "Could not start Felica DTE:");
                            emit logReceived(QStringLiteral("Test started!"));
                        });
}

void Felica::writeTestConfiguration()
{
    kvo::hip::StatusCode status;
    // An unrecognised testType writes nothing and goes straight to the start.
    switch (m_settings.testType) {
    case PERFORMANCE_TEST:
        // timeout, onGuardTime and offGuardTime are narrowed to 16 bits, so only the low 16 bits
        // of a larger value reach the board.
        status = kvo::hip::writeFelicaPerformanceConfig(*m_mainComm, m_settings.bitrate424,
                                                        static_cast<uint16_t>(m_settings.timeout),
                                                        m_settings.testCount);
        break;
    case READER_WRITER_TEST:
        status = kvo::hip::writeFelicaRWTestConfig(*m_mainComm, m_settings.digitalTestType,
                                                   static_cast<uint16_t>(m_settings.onGuardTime),
                                                   static_cast<uint16_t>(m_settings.offGuardTime));
        break;
    case GENERIC_TEST:
        status =
            kvo::hip::writeFelicaGenericConfig(*m_mainComm, genericCommandList(m_settings.genericCommands));
        break;
    default:
        return; // the board runs the test it was last given
    }
    // Reached only for the three known test types.
    checkStartCommand(status, "Could not write Felica configuration:");
}

void Felica::stopMeasurement()
{
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::felica(comm, false); });
}

HipAbortStatus Felica::processLogEvent(const std::vector<uint8_t> &payload)
{
    // Six bytes at least: the 4-byte stamp plus two bytes of text. The text starts right after the
    // stamp.
    if (!eventFits(payload, MIN_LOG_SIZE, ANY_SIZE, "Corrupt EVT_LOG event received"))
        return HipAbortStatus::CommunicationError;
    emit logReceived(
        QString::fromUtf8(reinterpret_cast<const char *>(payload.data()) + 4, qsizetype(payload.size() - 4)));
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps
