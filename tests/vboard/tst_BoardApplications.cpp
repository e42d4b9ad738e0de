#include "PtyClient.h"

#include "vboard/VirtualBoard.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <memory>

using kvo::vboard::BoardOptions;
using kvo::vboard::FelicaOutcome;
using kvo::vboard::VirtualBoard;
using kvo::vboard::VirtualTag;

using namespace std::chrono_literals;

namespace {

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

// Hexadecimal text to bytes; blanks are for the eye.
QByteArray bytes(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::vector<uint8_t> vec(const QByteArray &data)
{
    return {data.begin(), data.end()};
}

// The command frame of a command vector {id, 0x00, parameters}.
QByteArray command(const QByteArray &vector)
{
    return vector.left(1) + char(vector.size() - 1) + vector.mid(1);
}

QByteArray success(uint8_t id)
{
    return QByteArray(1, 5) + char(id) + bytes("FF 000000");
}

constexpr uint8_t MODE_DEFAULT = 0x41;
constexpr uint8_t MODE_READER = 0x47;

// Offsets of the polling record's switches.
constexpr int POLL_ENABLED = 1;
constexpr int LPCD_NOTIFICATION = 5;
constexpr int POLL_A = 10;
constexpr int POLL_B = 13;
constexpr int POLL_F212 = 16;
constexpr int POLL_F424 = 17;
constexpr int POLL_V = 20;
constexpr int LISTEN_MODE = 27;
constexpr int LISTEN_A = 28;
constexpr int LISTEN_B = 29;
constexpr int POLL_ACM = 39;

// A polling record of 41 bytes for discovery with the given switches set.
QByteArray pollingRecord(std::initializer_list<int> switches)
{
    QByteArray record(41, '\0');
    record[0] = 2;
    for (const int offset : switches)
        record[offset] = 1;
    return record;
}

// One that polls A and B, as the tool's default project does, with LPCD notifications and
// listening to A as asked.
QByteArray pollingRecord(bool lpcd, bool listen)
{
    QByteArray record = pollingRecord({POLL_ENABLED, POLL_A, POLL_B});
    record[LPCD_NOTIFICATION] = lpcd ? 1 : 0;
    record[LISTEN_MODE] = listen ? 1 : 0;
    record[LISTEN_A] = listen ? 1 : 0;
    return record;
}

VirtualTag tag(const char *uid, std::optional<QByteArray> ndef = std::nullopt)
{
    VirtualTag t;
    t.uid = vec(bytes(uid));
    if (ndef)
        t.ndef = vec(*ndef);
    return t;
}

// A tag of technology 0 A, 1 B, 2 F, 3 V or 4 ACM, activated at `bitRate` (1 212 kbit/s, 2 424).
VirtualTag tagOf(const char *uid, uint8_t technology, uint8_t bitRate = 0)
{
    VirtualTag t = tag(uid);
    t.technology = technology;
    t.bitRatePiccToPcd = t.bitRatePcdToPicc = bitRate;
    return t;
}

// The identifiers of the cards a detect event carries, in its order.
QByteArrayList detectedIds(const QByteArray &payload)
{
    QByteArrayList ids;
    for (int entry = 0; entry < quint8(payload[1]); ++entry) {
        const QByteArray card = payload.mid(2 + 15 * entry, 15);
        ids.append(card.mid(5, quint8(card[4])).toHex().toUpper());
    }
    return ids;
}

// The frame's payload: what follows the event code and the marker.
QByteArray payload(const QByteArray &frame)
{
    return frame.mid(3);
}

bool isEvent(const QByteArray &frame, uint8_t code)
{
    return frame.size() >= 3 && quint8(frame[1]) == code && quint8(frame[2]) == 0xF0;
}

QByteArray asBytes(const std::vector<uint8_t> &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

// What the host's handlers accept of each event, checked here on the board's own events: the
// payload sizes that the layouts allow. NDEF notification 0 and 1 and the log take any length
// above their least.
QString layoutProblem(const QByteArray &frame)
{
    const int body = quint8(frame[0]) == 0 ? 256 : quint8(frame[0]);
    if (frame.size() != body + 1)
        return "length byte and frame disagree";
    const QByteArray p = payload(frame);
    const auto size = p.size();
    switch (quint8(frame[1])) {
    case 0xEB:
        return size >= 12 && size % 2 == 0 ? QString() : "Q-factor data of " + QString::number(size);
    case 0xEC:
        return size == 16 ? QString() : "Q-factor result of " + QString::number(size);
    case 0xED:
        return size == 7 ? QString() : "RSSI of " + QString::number(size);
    case 0xE0:
        return size >= 2 && quint8(p[1]) <= 16 && size == 2 + 15 * quint8(p[1])
                   ? QString()
                   : "detect of " + QString::number(size);
    case 0xEA:
    case 0xE3:
        return size == 1 ? QString() : "one-byte event of " + QString::number(size);
    case 0xF0:
        return size >= 6 ? QString() : "log of " + QString::number(size);
    case 0xE7:
        return size == 8 ? QString() : "EMVCo status of " + QString::number(size);
    case 0xE9:
        return size == 8 ? QString() : "GPIO of " + QString::number(size);
    case 0xEF:
        if (size == 0)
            return "empty NDEF notification";
        switch (p[0]) {
        case 0:
            return size >= 16 ? QString() : "NDEF read of " + QString::number(size);
        case 1:
            return QString();
        case 2:
            return size == 3 ? QString() : "NDEF write status of " + QString::number(size);
        case 3:
        case 4:
            return size == 1 ? QString() : "NDEF notification of " + QString::number(size);
        default:
            return "NDEF notification " + QString::number(p[0]);
        }
    default:
        return "unknown event " + hex(frame.mid(1, 1));
    }
}

} // namespace

class tst_BoardApplications : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void modeGating_data();
    void modeGating();
    void successStatus_data();
    void successStatus();

    void qFactorPayloads();
    void qFactorSweepOf321Points();
    void rssiThresholdsAreTheDdpcMeasurements();
    void ddpcSwitchesAtTheThresholds_data();
    void ddpcSwitchesAtTheThresholds();
    void fieldChangesReachARunningEvaluation();
    void rfTestOutputRecorded();
    void discoveryCycles();
    void discoveryManyCards_data();
    void discoveryManyCards();
    void discoveryFindsPolledTechnologies_data();
    void discoveryFindsPolledTechnologies();
    void discoveryListening();
    void readerApplicationsFindPolledTags_data();
    void readerApplicationsFindPolledTags();
    void emvcoLoopbackSteps();
    void emvcoLoopingLog();
    void repliesKeepUpWithAFastLogOnTheWire();
    void felicaRun_data();
    void felicaRun();
    void hceReaderSession();
    void ndefRead_data();
    void ndefRead();
    void ndefLongMessage_data();
    void ndefLongMessage();
    void ndefWriteThenRead();
    void gpioLevels();

    void eventsStopWithTheirApplication_data();
    void eventsStopWithTheirApplication();
    void everyEventFitsItsLayout();
    void malformedOnRequest_data();
    void malformedOnRequest();

private:
    // A plugged board whose applications run fast, and a client on its port.
    void start(BoardOptions options = {});
    static BoardOptions fastOptions();
    void enterMode(uint8_t mode);
    // Sends a command vector and checks that it is answered with success.
    void run(const QByteArray &vector);
    // Sends a command frame and returns the reply: the first frame that is not an event.
    QByteArray reply(const QByteArray &frame);
    // The next frame that is the event `code`, skipping others; empty after the time-out.
    QByteArray nextEvent(uint8_t code, int timeoutMs = 3000);
    QList<QByteArray> events(uint8_t code, int count, int timeoutMs = 5000);

    std::unique_ptr<QTemporaryDir> m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    PtyClient m_client;
};

void tst_BoardApplications::init()
{
    m_registry = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid());
}

void tst_BoardApplications::cleanup()
{
    m_client.close();
    m_board.reset();
    m_registry.reset();
}

BoardOptions tst_BoardApplications::fastOptions()
{
    BoardOptions options;
    options.engines.qFactor.blockInterval = 2ms;
    options.engines.qFactor.sweepPause = 20ms;
    options.engines.rssi.period = 10ms;
    options.engines.discovery.cycle = 10ms;
    options.engines.emvco.cycle = 10ms;
    options.engines.felica.lineInterval = 5ms;
    options.engines.externalReader.step = 5ms;
    options.engines.externalReader.pause = 30ms;
    return options;
}

void tst_BoardApplications::start(BoardOptions options)
{
    options.registryDir = m_registry->path().toStdString();
    m_board = std::make_unique<VirtualBoard>(options);
    std::string error;
    QVERIFY2(m_board->plug(&error), error.c_str());
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
}

void tst_BoardApplications::enterMode(uint8_t mode)
{
    QCOMPARE(hex(reply(bytes("A30200") + char(mode))), hex(bytes("04 A3 FF 00 00")));
}

void tst_BoardApplications::run(const QByteArray &vector)
{
    QCOMPARE(hex(reply(command(vector))), hex(success(quint8(vector[0]))));
}

QByteArray tst_BoardApplications::reply(const QByteArray &frame)
{
    if (!m_client.write(frame))
        return {};
    QByteArray answer;
    do {
        answer = m_client.readFrame(3000);
    } while (answer.size() >= 3 && quint8(answer[2]) == 0xF0);
    return answer;
}

QByteArray tst_BoardApplications::nextEvent(uint8_t code, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QByteArray frame = m_client.readFrame(int(timeoutMs - timer.elapsed()));
        if (frame.isEmpty())
            break;
        if (isEvent(frame, code))
            return frame;
    }
    return {};
}

QList<QByteArray> tst_BoardApplications::events(uint8_t code, int count, int timeoutMs)
{
    QList<QByteArray> found;
    QElapsedTimer timer;
    timer.start();
    while (found.size() < count && timer.elapsed() < timeoutMs) {
        const QByteArray frame = nextEvent(code, int(timeoutMs - timer.elapsed()));
        if (frame.isEmpty())
            break;
        found.append(frame);
    }
    return found;
}

void tst_BoardApplications::modeGating_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("vector");
    QTest::addColumn<bool>("taken");

    const QByteArray qStart = "9B00 01 00CD3B10 00D09670 00001388";
    QTest::newRow("Q-factor start in Default") << int(MODE_DEFAULT) << qStart << true;
    QTest::newRow("Q-factor start in idle") << 0x00 << qStart << false;
    QTest::newRow("Q-factor start in Reader") << int(MODE_READER) << qStart << false;
    QTest::newRow("Q-factor stop in Reader")
        << int(MODE_READER) << QByteArray("9B00 00 00000000 00000000 00000000") << true;
    QTest::newRow("switching point in Default")
        << int(MODE_DEFAULT) << QByteArray("8400 01 03 50 32") << true;
    QTest::newRow("switching point in Reader") << int(MODE_READER) << QByteArray("8400 01 03 50 32") << false;
    QTest::newRow("switching point stop in idle") << 0x00 << QByteArray("8400 00 03 00 00") << true;
    QTest::newRow("DDPC in Reader") << int(MODE_READER) << QByteArray("8500 03 50 32") << false;
    QTest::newRow("signal detector in Tunneling") << 0x42 << QByteArray("8600 41 04") << false;
    QTest::newRow("RF test output in Default")
        << int(MODE_DEFAULT) << QByteArray("9100 02 1194 78 01") << true;
    QTest::newRow("RF test output in Reader")
        << int(MODE_READER) << QByteArray("9100 02 1194 78 01") << false;
    QTest::newRow("RF test output idle setting in Reader")
        << int(MODE_READER) << QByteArray("9100 00 1518 64 01") << true;
    for (int app = 1; app <= 6; ++app) {
        const QByteArray start = "9C00 0" + QByteArray::number(app) + " 00 00";
        QTest::addRow("application %d in Reader", app) << int(MODE_READER) << start << true;
        QTest::addRow("application %d in Default", app) << int(MODE_DEFAULT) << start << false;
    }
    QTest::newRow("application stop in Default") << int(MODE_DEFAULT) << QByteArray("9C00 00 00 00") << true;
    QTest::newRow("records in any mode") << 0x00 << QByteArray("8900 01 0CE4 00 C350") << true;
}

// An application's start outside its mode is refused with the state error (system reader board,
// component SDK, code 4), and nothing starts.
void tst_BoardApplications::modeGating()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, vector);
    QFETCH(bool, taken);
    start(fastOptions());
    enterMode(uint8_t(mode));
    const QByteArray command = ::command(bytes(vector.constData()));
    const QByteArray refusal = QByteArray(1, 5) + command.left(1) + bytes("FF 21 0004");
    QCOMPARE(hex(m_client.transact(command)), hex(taken ? success(quint8(command[0])) : refusal));
    if (!taken) {
        QCOMPARE(m_board->runningApplication(), quint8(0));
        QCOMPARE(hex(m_client.read(1, 150)), QByteArray()); // no event follows
    }
}

void tst_BoardApplications::successStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("vector");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("record, board status")
        << 0x20 << QByteArray("8900 01 0CE4 00 C350") << QByteArray("05 89 FF 20 0000");
    QTest::newRow("record, plain") << 0x00 << QByteArray("8900 01 0CE4 00 C350")
                                   << QByteArray("05 89 FF 00 0000");
    QTest::newRow("measurement with data")
        << 0x20 << QByteArray("8A00") << QByteArray("09 8A FF 20 0000 1F070064");
    QTest::newRow("RF query: status not looked at, code is the CRC")
        << 0x20 << QByteArray("B000 0000") << QByteArray("05 B0 FF 20 FFFF");
    QTest::newRow("version") << 0x20 << QByteArray("A200") << QByteArray("07 A2 FF 20 01 01 05 00");
    QTest::newRow("refusal keeps its own") << 0x20 << QByteArray("8900 01") << QByteArray("05 89 FF 21 0301");
    QTest::newRow("mode switch acknowledgement stays 00")
        << 0x20 << QByteArray("A300 47") << QByteArray("04 A3 FF 00 00");
    QTest::newRow("identification has no status")
        << 0x20 << QByteArray("A100 01") << QByteArray("0C A1 FF 4B564F375858 4B454200");
}

void tst_BoardApplications::successStatus()
{
    QFETCH(int, status);
    QFETCH(QByteArray, vector);
    QFETCH(QByteArray, reply);
    BoardOptions options;
    options.successStatus = uint8_t(status);
    start(options);
    QCOMPARE(hex(m_client.transact(command(bytes(vector.constData())))), hex(bytes(reply.constData())));
    // The information record still says that it holds data.
    QCOMPARE(hex(m_client.transact(bytes("A6020001")).mid(1, 3)), hex(bytes("A6 FF 00")));
}

void tst_BoardApplications::qFactorPayloads()
{
    BoardOptions options = fastOptions();
    options.engines.qFactor.centreHz = 13'560'000;
    options.engines.qFactor.q = 45.2;
    options.engines.qFactor.samplesPerBlock = 2;
    start(options);
    enterMode(MODE_DEFAULT);
    // 13.45 to 13.67 MHz in steps of 55 kHz: five points, so the lone last sample rides along.
    run(bytes("9B00 01 00CD3B10 00D09670 0000D6D8"));

    QCOMPARE(hex(payload(nextEvent(0xEB))), hex(bytes("00CD3B10 0000D6D8 FF44 FFC9")));
    QCOMPARE(hex(payload(nextEvent(0xEB))), hex(bytes("00CEE8C0 0000D6D8 0000 FFC9 FF46")));
    // Centre 13.56 MHz, upper and lower corner, Q 45.2.
    QCOMPARE(hex(payload(nextEvent(0xEC))), hex(bytes("00CEE8C0 00D135EE 00CCA20E 000011A8")));
    // The next sweep begins anew.
    QCOMPARE(hex(payload(nextEvent(0xEB))), hex(bytes("00CD3B10 0000D6D8 FF44 FFC9")));
}

void tst_BoardApplications::qFactorSweepOf321Points()
{
    start(fastOptions());
    enterMode(MODE_DEFAULT);
    // The tool's sweep: 12.8 to 14.4 MHz in steps of 5 kHz.
    run(bytes("9B00 01 00C35000 00DBBA00 00001388"));
    quint32 expected = 12'800'000;
    int points = 0;
    int blocks = 0;
    for (;;) {
        const QByteArray frame = m_client.readFrame(3000);
        QVERIFY2(!frame.isEmpty(), "the sweep stopped short");
        if (isEvent(frame, 0xEC))
            break;
        QVERIFY(isEvent(frame, 0xEB));
        const QByteArray p = payload(frame);
        const int samples = int((p.size() - 8) / 2);
        QVERIFY2(samples >= 2 && p.size() % 2 == 0, qPrintable(hex(p.left(12))));
        QCOMPARE(qFromBigEndian<quint32>(p.constData()), expected);
        QCOMPARE(qFromBigEndian<quint32>(p.constData() + 4), quint32(5000));
        expected += quint32(samples) * 5000;
        points += samples;
        ++blocks;
    }
    QCOMPARE(points, 321);
    QCOMPARE(expected, quint32(14'405'000));
    QVERIFY(blocks > 1);
}

void tst_BoardApplications::rssiThresholdsAreTheDdpcMeasurements()
{
    start(fastOptions());
    enterMode(MODE_DEFAULT);
    run(bytes("8400 01 03 50 32")); // 80 % and 50 %
    const QList<QByteArray> rssi = events(0xED, 2);
    QCOMPARE(rssi.size(), 2);
    for (const QByteArray &event : rssi)
        QCOMPARE(hex(payload(event).left(4)), hex(bytes("06D6 047E")));
    run(bytes("8400 00 03 00 00"));
    QCOMPARE(hex(m_client.transact(bytes("8504 00 03 50 32"))), hex(bytes("09 85 FF 000000 06D6 047E")));
}

void tst_BoardApplications::ddpcSwitchesAtTheThresholds_data()
{
    QTest::addColumn<QByteArray>("start"); // with the high and the reduced amplitude
    QTest::addColumn<int>("noise");
    QTest::addColumn<QList<int>>("switches"); // the readings at which the state changes, when known

    // 80 % and 50 % give the thresholds 1750 and 1150. The field ramps from 1050 up to 1850 in
    // steps of 20 and back down: reduced power from the first reading above 1750, high power
    // again from the first below 1150; a reading on a threshold switches nothing.
    QTest::newRow("ramp") << QByteArray("8400 01 03 50 32") << 0 << QList<int>{1770, 1130, 1770, 1130};
    QTest::newRow("thresholds the other way round")
        << QByteArray("8400 01 03 32 50") << 0 << QList<int>{1770, 1130, 1770, 1130};
    // Noise narrower than the band between the thresholds: one switch a crossing, no chatter.
    QTest::newRow("noisy ramp") << QByteArray("8400 01 03 50 32") << 250 << QList<int>{};
}

void tst_BoardApplications::ddpcSwitchesAtTheThresholds()
{
    QFETCH(QByteArray, start);
    QFETCH(int, noise);
    QFETCH(QList<int>, switches);
    BoardOptions options = fastOptions();
    options.engines.rssi.level = 1450;
    options.engines.rssi.swing = 400;
    options.engines.rssi.swingPeriod = 800ms; // 80 readings of 10 ms
    options.engines.rssi.noise = uint16_t(noise);
    this->start(options);
    enterMode(MODE_DEFAULT);
    run(bytes(start.constData()));

    const QList<QByteArray> rssi = events(0xED, 160);
    QCOMPARE(rssi.size(), 160);
    QList<int> readings;
    QList<int> switchedAt;
    int state = 0;
    for (const QByteArray &event : rssi) {
        const QByteArray p = payload(event);
        QCOMPARE(
            QSet<int>({qFromBigEndian<quint16>(p.constData()), qFromBigEndian<quint16>(p.constData() + 2)}),
            QSet<int>({1750, 1150}));
        const int reading = qFromBigEndian<quint16>(p.constData() + 4);
        const int next = quint8(p[6]);
        // Reduced power only above the higher threshold, high power only below the lower.
        const int expected = state == 0 ? (reading > 1750 ? 1 : 0) : (reading < 1150 ? 0 : 1);
        QVERIFY2(next == expected,
                 qPrintable(QString("state %1 after %2 at reading %3").arg(next).arg(state).arg(reading)));
        if (next != state)
            switchedAt.append(reading);
        readings.append(reading);
        state = next;
    }
    QCOMPARE(switchedAt.size(), 4); // up and down in each of the two swings
    if (noise == 0) {
        QCOMPARE(switchedAt, switches);
        QCOMPARE(readings.mid(0, 3), (QList<int>{1050, 1070, 1090}));
        QCOMPARE(readings.mid(39, 3), (QList<int>{1830, 1850, 1830}));
        QCOMPARE(readings.mid(80, 1), QList<int>{1050});
    }
}

void tst_BoardApplications::fieldChangesReachARunningEvaluation()
{
    start(fastOptions());
    enterMode(MODE_DEFAULT);
    run(bytes("8400 01 03 50 32"));
    QVERIFY(!events(0xED, 2).isEmpty());
    const auto fieldAt = [this](uint16_t level) {
        auto settings = m_board->engineSettings();
        settings.rssi.level = level;
        settings.rssi.swing = 0;
        settings.rssi.noise = 0;
        m_board->setEngineSettings(settings);
        QByteArray p;
        do {
            p = payload(nextEvent(0xED));
        } while (!p.isEmpty() && qFromBigEndian<quint16>(p.constData() + 4) != level);
        return p;
    };
    QCOMPARE(hex(fieldAt(3000)), hex(bytes("06D6 047E 0BB8 01")));
    QCOMPARE(hex(fieldAt(1500)), hex(bytes("06D6 047E 05DC 01"))); // within the band: it stays
    QCOMPARE(hex(fieldAt(100)), hex(bytes("06D6 047E 0064 00")));
}

void tst_BoardApplications::rfTestOutputRecorded()
{
    start(fastOptions());
    enterMode(MODE_DEFAULT);
    QVERIFY(!m_board->lastRecord(0x91));
    run(bytes("9100 02 1194 78 01")); // PRBS9, 4500 mV, amplitude code 120
    QCOMPARE(hex(asBytes(*m_board->lastRecord(0x91))), hex(bytes("02 1194 78 01")));
    const auto transcript = m_board->transcript();
    QCOMPARE(QString::fromStdString(transcript[transcript.size() - 2].note),
             QString("RF test output: waveform 2 VDD_TX 4500 mV level 120 flag 1"));
    // The idle setting of the stop replaces it; a refused setting does not.
    run(bytes("9100 00 1518 64 01"));
    enterMode(MODE_READER);
    QCOMPARE(hex(reply(command(bytes("9100 03 1194 78 01")))), hex(bytes("05 91 FF 21 0004")));
    QCOMPARE(hex(asBytes(*m_board->lastRecord(0x91))), hex(bytes("00 1518 64 01")));
}

void tst_BoardApplications::discoveryCycles()
{
    start(fastOptions());
    enterMode(MODE_READER);
    run(bytes("9D00") + pollingRecord(true, false));
    run(bytes("9C00 02 00 00"));
    // Empty cycles while the field is empty.
    QCOMPARE(hex(payload(nextEvent(0xE0))), hex(bytes("80 00")));
    QCOMPARE(hex(payload(nextEvent(0xE0))), hex(bytes("80 00")));

    VirtualTag card = tag("01020304");
    card.bitRatePiccToPcd = 1;
    card.bitRatePcdToPicc = 2;
    QVERIFY(m_board->presentTag(card));
    // The cycle that finds it reports the wake-ups before it, then the card.
    QByteArray frame;
    do {
        frame = m_client.readFrame(3000);
    } while (isEvent(frame, 0xE0) && payload(frame) == bytes("8000"));
    QVERIFY(isEvent(frame, 0xEA));
    QCOMPARE(payload(frame).size(), 1);
    QVERIFY(quint8(payload(frame)[0]) >= 2);
    QCOMPARE(hex(payload(m_client.readFrame())), hex(bytes("80 01 04 00 01 02 04 01020304 000000000000")));
    // A found card is no wake-up: the next cycle reports it at once.
    QCOMPARE(hex(m_client.readFrame()), hex(bytes("03 EA F0 00")));
    QCOMPARE(hex(payload(m_client.readFrame())), hex(bytes("80 01 04 00 01 02 04 01020304 000000000000")));
}

void tst_BoardApplications::discoveryManyCards_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<QList<int>>("counts"); // announced per frame
    QTest::addColumn<QList<int>>("sizes");  // payload bytes per frame

    QTest::newRow("16 in one frame") << 16 << 16 << QList<int>{16} << QList<int>{242};
    QTest::newRow("20 in two frames") << 20 << 16 << QList<int>{16, 4} << QList<int>{242, 62};
    QTest::newRow("5 in frames of 2") << 5 << 2 << QList<int>{2, 2, 1} << QList<int>{32, 32, 17};
    // Asked for: 17 announced, as much as one frame holds carried.
    QTest::newRow("17 announced on request") << 17 << 17 << QList<int>{17} << QList<int>{254};
}

void tst_BoardApplications::discoveryManyCards()
{
    QFETCH(int, cards);
    QFETCH(int, maxEntries);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, sizes);
    BoardOptions options = fastOptions();
    options.engines.discovery.cycle = 50ms;
    options.engines.discovery.maxEntriesPerFrame = unsigned(maxEntries);
    for (int i = 0; i < cards; ++i)
        options.tags.push_back(tag(QByteArray::number(0x10 + i, 16).constData()));
    start(options);
    enterMode(MODE_READER);
    run(bytes("9C00 02 00 00"));
    for (int frame = 0; frame < counts.size(); ++frame) {
        const QByteArray event = nextEvent(0xE0);
        QVERIFY(!event.isEmpty());
        const QByteArray p = payload(event);
        QCOMPARE(int(p.size()), sizes[frame]);
        QCOMPARE(quint8(p[0]), quint8(frame == 0 ? 0x80 : 0x00)); // only the first starts the cycle
        QCOMPARE(int(quint8(p[1])), counts[frame]);
        QCOMPARE(hex(p.mid(2, 6)), hex(bytes("04 00 00 00 01") + char(0x10 + frame * maxEntries)));
    }
    QCOMPARE(quint8(payload(nextEvent(0xE0))[0]), quint8(0x80)); // the next cycle
}

void tst_BoardApplications::discoveryFindsPolledTechnologies_data()
{
    QTest::addColumn<QByteArray>("record"); // empty: none written
    QTest::addColumn<QByteArrayList>("found");

    // In the field: A 0A, B 0B, F F2 and F4 (reported at 212 and 424 kbit/s), V 05, ACM AC.
    QTest::newRow("A and B") << pollingRecord({POLL_ENABLED, POLL_A, POLL_B}) << QByteArrayList{"0A", "0B"};
    QTest::newRow("F at 212 kbit/s") << pollingRecord({POLL_ENABLED, POLL_F212})
                                     << QByteArrayList{"F2", "F4"};
    QTest::newRow("F at 424 kbit/s") << pollingRecord({POLL_ENABLED, POLL_F424})
                                     << QByteArrayList{"F2", "F4"};
    QTest::newRow("V and ACM") << pollingRecord({POLL_ENABLED, POLL_V, POLL_ACM})
                               << QByteArrayList{"05", "AC"};
    QTest::newRow("polling switched off") << pollingRecord({POLL_A, POLL_B}) << QByteArrayList{};
    QTest::newRow("no record: the power-up loop polls all")
        << QByteArray() << QByteArrayList{"0A", "0B", "F2", "F4", "05", "AC"};
}

// The detect events carry only the cards of the technologies the polling record polls.
void tst_BoardApplications::discoveryFindsPolledTechnologies()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArrayList, found);
    BoardOptions options = fastOptions();
    options.tags = {tagOf("0A", 0),    tagOf("0B", 1), tagOf("F2", 2, 1),
                    tagOf("F4", 2, 2), tagOf("05", 3), tagOf("AC", 4)};
    start(options);
    enterMode(MODE_READER);
    if (!record.isEmpty())
        run(bytes("9D00") + record);
    run(bytes("9C00 02 00 00"));
    for (int cycle = 0; cycle < 2; ++cycle)
        QCOMPARE(detectedIds(payload(nextEvent(0xE0))), found);

    // A polling record written while the loop runs holds from its next cycle.
    run(bytes("9D00") + pollingRecord({POLL_ENABLED, POLL_B}));
    QByteArray p;
    do {
        p = payload(nextEvent(0xE0));
    } while (!p.isEmpty() && detectedIds(p) != QByteArrayList{"0B"});
    QCOMPARE(detectedIds(p), QByteArrayList{"0B"});
}

void tst_BoardApplications::discoveryListening()
{
    BoardOptions options = fastOptions();
    options.engines.discovery.cycle = 1000ms; // out of the way
    start(options);
    enterMode(MODE_READER);
    run(bytes("9300 D0 00 00"));
    run(bytes("9D00") + pollingRecord(false, true));
    run(bytes("9C00 02 00 00"));
    m_board->setExternalReader(true);
    QByteArray steps;
    for (const QByteArray &event : events(0xE3, 5))
        steps += payload(event);
    QCOMPARE(hex(steps), hex(bytes("01 03 04 05 02")));

    // A reader polling B finds a board that listens to A only deaf, until it listens to B. A
    // session under way ends at once.
    m_board->setExternalReader(true, 1);
    for (QByteArray step = payload(nextEvent(0xE3, 300)); !step.isEmpty() && step != bytes("02");)
        step = payload(nextEvent(0xE3, 300));
    QCOMPARE(nextEvent(0xE3, 300), QByteArray());
    QByteArray listenB = pollingRecord(false, true);
    listenB[LISTEN_B] = 1;
    run(bytes("9D00") + listenB);
    QCOMPARE(hex(payload(nextEvent(0xE3))), hex(bytes("01")));

    // Without listening in the record, the reader finds nothing.
    run(bytes("9C00 00 00 00"));
    run(bytes("9D00") + pollingRecord(false, false));
    run(bytes("9C00 02 00 00"));
    QCOMPARE(nextEvent(0xE3, 300), QByteArray());
}

void tst_BoardApplications::readerApplicationsFindPolledTags_data()
{
    QTest::addColumn<QByteArray>("startApp");
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("found");   // the first event after the A card came
    QTest::addColumn<QByteArray>("removal"); // what a removal of the card in work reports

    QTest::newRow("EMVCo loopback") << QByteArray("9C00 01 00 00") << 0xE7 << bytes("01 00 00 00 00 FF 00 00")
                                    << bytes("00 00 00 00 00 FF 00 00");
    QTest::newRow("NDEF") << QByteArray("9C00 04 00 00") << 0xEF
                          << bytes("00 04 00 00 00 04 04A10BFF 000000000000") << bytes("03");
}

// With A and B polled, an F card in the field is not there for them: it is neither read nor a
// second card, and taking it away is no removal.
void tst_BoardApplications::readerApplicationsFindPolledTags()
{
    QFETCH(QByteArray, startApp);
    QFETCH(int, event);
    QFETCH(QByteArray, found);
    QFETCH(QByteArray, removal);
    start(fastOptions());
    enterMode(MODE_READER);
    run(bytes("9D00") + pollingRecord(false, false));
    run(bytes(startApp.constData()));
    QVERIFY(m_board->presentTag(tagOf("F2", 2, 1)));
    QCOMPARE(nextEvent(uint8_t(event), 150), QByteArray());
    QVERIFY(m_board->presentTag(tag("04A10BFF")));
    QCOMPARE(hex(payload(nextEvent(uint8_t(event)))), hex(found));
    m_board->clearTranscript();
    QVERIFY(m_board->removeTag(vec(bytes("F2"))));
    QTest::qWait(100);
    for (const VirtualBoard::TranscriptEntry &entry : m_board->transcript()) {
        const QByteArray frame = asBytes(entry.frame);
        QVERIFY2(!isEvent(frame, uint8_t(event)) || payload(frame) != removal, entry.note.c_str());
    }
}

void tst_BoardApplications::emvcoLoopbackSteps()
{
    start(fastOptions());
    enterMode(MODE_READER);
    run(bytes("9E00 00 00 00 00"));
    run(bytes("9C00 01 00 00"));
    const QByteArray first = nextEvent(0xF0);
    QCOMPARE(payload(first).mid(4), QByteArray("Continuous command: loopback"));

    VirtualTag card = tag("0A0B0C0D");
    card.protocol = 4;
    card.technology = 1;
    QVERIFY(m_board->presentTag(card));
    QList<QByteArray> status;
    QList<QByteArray> lines;
    quint32 lastMicros = qFromBigEndian<quint32>(payload(first).constData());
    while (status.size() < 4) {
        const QByteArray frame = m_client.readFrame(3000);
        QVERIFY(!frame.isEmpty());
        if (isEvent(frame, 0xE7)) {
            status.append(payload(frame));
        } else {
            QVERIFY(isEvent(frame, 0xF0));
            const quint32 micros = qFromBigEndian<quint32>(payload(frame).constData());
            QVERIFY(micros >= lastMicros);
            lastMicros = micros;
            lines.append(payload(frame).mid(4));
        }
    }
    QCOMPARE(hex(status[0]), hex(bytes("01 00 00 00 00 FF 00 00")));
    QCOMPARE(hex(status[1]), hex(bytes("01 01 00 00 00 01 04 00")));
    QCOMPARE(hex(status[2]), hex(bytes("01 01 01 00 00 01 04 00")));
    QCOMPARE(hex(status[3]), hex(bytes("01 01 01 01 00 01 04 01")));
    lines.append(payload(nextEvent(0xF0)).mid(4));
    QCOMPARE(lines, (QList<QByteArray>{"Polling: card 0A0B0C0D", "Activated: technology 1, protocol 4",
                                       "Loopback: APDU echoed", "Transaction complete"}));

    QVERIFY(m_board->removeTag(card.uid));
    QCOMPARE(hex(payload(nextEvent(0xE7))), hex(bytes("00 00 00 00 00 FF 00 00")));
    QVERIFY(m_board->presentTag(tag("01")));
    QVERIFY(m_board->presentTag(tag("02")));
    QByteArray collision;
    do {
        collision = payload(nextEvent(0xE7));
    } while (!collision.isEmpty() && quint8(collision[4]) == 0);
    QCOMPARE(hex(collision), hex(bytes("01 00 00 00 03 FF 00 00")));
}

void tst_BoardApplications::emvcoLoopingLog()
{
    BoardOptions options = fastOptions();
    options.engines.emvco.cycle = 5000ms;
    options.tags.push_back(tag("04A10BFF"));
    start(options);
    enterMode(MODE_READER);
    run(bytes("9E00 00 00 00 00"));
    run(bytes("9C00 01 00 00"));
    QVERIFY(!nextEvent(0xF0).isEmpty());
    // WUPA in a loop, written while the loopback runs.
    QVERIFY(m_client.write(command(bytes("9E00 00 00 02 01"))));
    const auto looping = [](const QByteArray &frame) {
        return isEvent(frame, 0xF0) && payload(frame).mid(4).startsWith("WUPA ");
    };
    QByteArray last;
    do {
        last = m_client.readFrame(1000);
    } while (!last.isEmpty() && !looping(last));
    QVERIFY(!last.isEmpty());
    // The board's rate, on its own clock: each line carries its time and its number in the loop,
    // so a reader that is late for a while (a busy machine) does not count.
    const auto numberOf = [](const QByteArray &line) {
        return line.mid(5, line.indexOf(':') - 5).toLongLong();
    };
    const quint32 firstMicros = qFromBigEndian<quint32>(payload(last).constData());
    const qint64 firstNumber = numberOf(payload(last).mid(4));
    quint32 micros = firstMicros;
    qint64 number = firstNumber;
    // Read in large pieces: a reader that waits for every frame on its own falls behind on a
    // busy machine, and a full port holds the board up.
    QByteArray pending;
    const auto frameSize = [&pending] { return 1 + (quint8(pending[0]) == 0 ? 256 : quint8(pending[0])); };
    while (micros - firstMicros < 1'000'000) {
        if (pending.isEmpty() || pending.size() < frameSize()) {
            const QByteArray piece = m_client.read(4096, 500);
            QVERIFY(!piece.isEmpty());
            pending += piece;
            continue;
        }
        const QByteArray frame = pending.left(frameSize());
        pending.remove(0, frame.size());
        if (looping(frame)) {
            micros = qFromBigEndian<quint32>(payload(frame).constData());
            last = payload(frame).mid(4);
            const qint64 next = numberOf(last);
            QVERIFY2(next > number, last.constData());
            number = next;
        }
    }
    while (!pending.isEmpty() && pending.size() >= frameSize())
        pending.remove(0, frameSize());
    if (!pending.isEmpty()) // the rest of a frame begun
        QCOMPARE(m_client.read(frameSize() - pending.size(), 1000).size(), frameSize() - pending.size());
    const double perSecond = double(number - firstNumber) * 1e6 / double(micros - firstMicros);
    qInfo("%lld looping lines in %u us of the board's time: %.0f a second (the board's default rate)",
          number - firstNumber, micros - firstMicros, perSecond);
    QVERIFY2(perSecond >= 2000 && perSecond <= 3000, qPrintable(QString::number(perSecond)));
    QVERIFY2(last.endsWith(": ATQA from 04A10BFF"), last.constData());

    // Another short command ends the loop.
    QVERIFY(m_client.write(command(bytes("9E00 00 00 04 00"))));
    QByteArray frame;
    do {
        frame = m_client.readFrame(1000);
    } while (!frame.isEmpty() && !(isEvent(frame, 0xF0) && payload(frame).mid(4).startsWith("RATS")));
    QCOMPARE(payload(frame).mid(4), QByteArray("RATS: ATS received"));
    QCOMPARE(nextEvent(0xF0, 100), QByteArray());
}

// On a real wire the looping log is faster than the line: the board sends what fits and drops the
// rest, and a command's reply waits behind a few events only, within the host's shortest
// time-out (300 ms for a record).
void tst_BoardApplications::repliesKeepUpWithAFastLogOnTheWire()
{
    BoardOptions options = fastOptions();
    options.wireModel = true;
    start(options);
    enterMode(MODE_READER);
    run(bytes("9E00 00 00 02 01"));
    run(bytes("9C00 01 00 00"));
    QVERIFY(!events(0xF0, 50).isEmpty());
    // Counted in bytes on the line ahead of the reply, not in milliseconds of this machine: at
    // 115200 baud 250 ms carry 2,880 bytes.
    constexpr qsizetype LINE_BYTES_IN_250_MS = 2880;
    const QByteArray question = command(bytes("9E00 00 00 02 01"));
    for (int i = 0; i < 5; ++i) {
        m_board->clearTranscript();
        run(bytes("9E00 00 00 02 01"));
        const auto transcript = m_board->transcript();
        auto entry =
            std::find_if(transcript.begin(), transcript.end(), [&](const VirtualBoard::TranscriptEntry &e) {
                return e.fromHost && asBytes(e.frame) == question;
            });
        QVERIFY(entry != transcript.end());
        qsizetype ahead = 0;
        for (++entry; entry != transcript.end() &&
                      (entry->fromHost || entry->frame.size() < 3 || entry->frame[2] != 0xFF);
             ++entry) {
            if (!entry->fromHost)
                ahead += qsizetype(entry->frame.size());
        }
        QVERIFY(entry != transcript.end());
        QVERIFY2(ahead < LINE_BYTES_IN_250_MS,
                 qPrintable(QStringLiteral("%1 bytes ahead of the reply").arg(ahead)));
    }
}

void tst_BoardApplications::felicaRun_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<FelicaOutcome>("outcome");
    QTest::addColumn<QByteArrayList>("lines");

    const QByteArray performance = "9900 00 02 0064 0003 00 0000 0000";
    QTest::newRow("performance, passed")
        << performance << FelicaOutcome::Pass
        << QByteArrayList{"Performance test: 424 kbit/s, timeout 100 ms, 3 tests", "Test 1 of 3: passed",
                          "Test 2 of 3: passed", "Test 3 of 3: passed", "Test finished!"};
    QTest::newRow("performance, failed")
        << performance << FelicaOutcome::Fail
        << QByteArrayList{"Performance test: 424 kbit/s, timeout 100 ms, 3 tests", "Test 1 of 3: passed",
                          "Test 2 of 3: no response", "Test execution failed"};
    QTest::newRow("not started") << performance << FelicaOutcome::StartFail
                                 << QByteArrayList{"Starting tests failed"};
    QTest::newRow("reader/writer") << QByteArray("9900 01 00 0000 0000 03 000A 0014") << FelicaOutcome::Pass
                                   << QByteArrayList{
                                          "Reader/writer test: variant 3, guard times 10 ms on, 20 ms off",
                                          "Polling: response received",
                                          "Read without encryption: response received", "Test finished!"};
    QTest::newRow("generic") << QByteArray("9900 01 00 0000 0000 0C 0000 0000 06 0600FFFF0000 00")
                             << FelicaOutcome::Pass
                             << QByteArrayList{"Generic test, commands: 2",
                                               "Command 1: 06 00 FF FF 00 00",
                                               "Response 1: 06 01 FF FF 00 00",
                                               "Command 2: (empty)",
                                               "Response 2: none",
                                               "Test finished!"};
    QTest::newRow("generic, failed") << QByteArray("9900 01 00 0000 0000 0C 0000 0000 02 0A0B")
                                     << FelicaOutcome::Fail
                                     << QByteArrayList{"Generic test, commands: 1", "Command 1: 0A 0B",
                                                       "Response 1: timeout", "Test execution failed"};
    QTest::newRow("no test configured")
        << QByteArray() << FelicaOutcome::Pass << QByteArrayList{"Starting tests failed"};
}

void tst_BoardApplications::felicaRun()
{
    QFETCH(QByteArray, record);
    QFETCH(FelicaOutcome, outcome);
    QFETCH(QByteArrayList, lines);
    start(fastOptions());
    m_board->setFelicaOutcome(outcome);
    enterMode(MODE_READER);
    if (!record.isEmpty())
        run(bytes(record.constData()));
    run(bytes("9C00 05 00 00"));
    QByteArrayList logged;
    for (const QByteArray &event : events(0xF0, int(lines.size())))
        logged.append(payload(event).mid(4));
    QCOMPARE(logged, lines);
    QCOMPARE(nextEvent(0xF0, 100), QByteArray()); // the end of the test is the end of the log
}

void tst_BoardApplications::hceReaderSession()
{
    start(fastOptions());
    enterMode(MODE_READER);
    run(bytes("9C00 03 00 00"));
    QCOMPARE(nextEvent(0xE3, 100), QByteArray()); // no reader, no session
    run(bytes("9300 D1 01 04 55 03 61 62 63"));
    m_board->clearTranscript();
    m_board->setExternalReader(true);
    QByteArray steps;
    for (const QByteArray &event : events(0xE3, 5))
        steps += payload(event);
    QCOMPARE(hex(steps), hex(bytes("01 03 04 05 02")));
    const auto transcript = m_board->transcript();
    QVERIFY(std::any_of(transcript.begin(), transcript.end(), [](const VirtualBoard::TranscriptEntry &e) {
        return e.note == "external reader: data exchange, read 8 bytes: D1 01 04 55 03 61 62 63";
    }));

    // The reader leaves within a session: deactivated (unless the exchange came first) and
    // field removed at once, then nothing.
    QByteArray activated;
    do {
        activated = payload(nextEvent(0xE3));
    } while (activated != bytes("03") && !activated.isEmpty());
    m_board->setExternalReader(false);
    QByteArray rest;
    while (!rest.endsWith(bytes("02")) && rest.size() < 3)
        rest += payload(nextEvent(0xE3, 1000));
    QVERIFY2(rest == bytes("0502") || rest == bytes("040502"), qPrintable(hex(rest)));
    QCOMPARE(nextEvent(0xE3, 150), QByteArray());
}

void tst_BoardApplications::ndefRead_data()
{
    QTest::addColumn<QByteArray>("ndef"); // "none": no NDEF message
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("URL") << QByteArray("url") << bytes("D1 01 0C 55 04 6578616D706C652E636F6D");
    QTest::newRow("text") << QByteArray("text") << bytes("D1 01 05 54 02 656E 4869");
    QTest::newRow("vCard") << QByteArray("vcard")
                           << bytes("D2 0A 0B 746578742F7663617264 424547494E3A5643415244");
    QTest::newRow("empty") << QByteArray("empty") << bytes("D0 00 00");
    QTest::newRow("no NDEF") << QByteArray("none") << QByteArray();
}

void tst_BoardApplications::ndefRead()
{
    QFETCH(QByteArray, ndef);
    QFETCH(QByteArray, message);
    start(fastOptions());
    enterMode(MODE_READER);
    run(bytes("9C00 04 00 00"));
    VirtualTag card = tag("04A10BFF", ndef == "none" ? std::nullopt : std::optional(message));
    card.protocol = 2;
    QVERIFY(m_board->presentTag(card));
    const QByteArray read = nextEvent(0xEF);
    QCOMPARE(hex(read.left(1)), hex(QByteArray(1, char(2 + 16 + message.size()))));
    QCOMPARE(hex(payload(read)), hex(bytes("00 02 00 00 00 04 04A10BFF 000000000000") + message));
    QCOMPARE(nextEvent(0xEF, 100), QByteArray());
}

void tst_BoardApplications::ndefLongMessage_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("payloads"); // of the notifications, id byte included

    // 238 message bytes fill notification 0; an event of more than 252 bytes says that more come.
    QTest::newRow("400 bytes") << 400 << QList<int>{254, 163};
    QTest::newRow("236 bytes, complete at 252") << 236 << QList<int>{252};
    QTest::newRow("237 bytes, an empty last part") << 237 << QList<int>{253, 1};
    QTest::newRow("490 bytes, two full events") << 490 << QList<int>{254, 253, 1};
}

void tst_BoardApplications::ndefLongMessage()
{
    QFETCH(int, size);
    QFETCH(QList<int>, payloads);
    QByteArray message;
    for (int i = 0; i < size; ++i)
        message += char(i * 13 + 1);
    start(fastOptions());
    enterMode(MODE_READER);
    run(bytes("9C00 04 00 00"));
    QVERIFY(m_board->presentTag(tag("04A10BFF", message)));
    QByteArray read;
    for (int i = 0; i < payloads.size(); ++i) {
        const QByteArray event = nextEvent(0xEF);
        QCOMPARE(int(payload(event).size()), payloads[i]);
        QCOMPARE(quint8(event[0]), quint8(payloads[i] + 2)); // 256 body bytes: length byte 0
        QCOMPARE(int(payload(event)[0]), i == 0 ? 0 : 1);
        read += payload(event).mid(i == 0 ? 16 : 1);
    }
    QCOMPARE(hex(read), hex(message));
    QCOMPARE(nextEvent(0xEF, 100), QByteArray());
}

void tst_BoardApplications::ndefWriteThenRead()
{
    start(fastOptions());
    enterMode(MODE_READER);
    const VirtualTag first = tag("01", bytes("D0 00 00"));
    QVERIFY(m_board->presentTag(first));
    run(bytes("9C00 04 00 00"));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("00 04 00 00 00 01 01 000000000000000000 D00000")));

    // A write armed while the tag lies in the field goes to it: the reader finds it again.
    const QByteArray message = bytes("D1 01 04 55 03 61 62 63");
    run(bytes("9F00") + message);
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("02 0000")));
    QCOMPARE(m_board->tags().front().ndef, std::optional(vec(message)));
    // Taken away and held to the antenna again, it reads what was written, whatever its presenter
    // remembers of it.
    QVERIFY(m_board->removeTag(first.uid));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("03")));
    QVERIFY(m_board->presentTag(first));
    QCOMPARE(hex(payload(nextEvent(0xEF)).mid(16)), hex(message));
    QVERIFY(m_board->removeTag(first.uid));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("03")));

    // A read-only tag refuses the write, which then waits for the next tag.
    VirtualTag locked = tag("02");
    locked.readOnly = true;
    QVERIFY(m_board->presentTag(locked));
    QVERIFY(!nextEvent(0xEF).isEmpty());
    const QByteArray second = bytes("D1 01 02 55 00 78");
    run(bytes("9F00") + second);
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("02 0001")));
    QVERIFY(m_board->removeTag(locked.uid));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("03")));
    QVERIFY(m_board->presentTag(tag("03")));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("02 0000")));
    QCOMPARE(nextEvent(0xEF, 100), QByteArray()); // written, not read as well
    // Started again, the application reads the tag in the field: it holds the message.
    run(bytes("9C00 00 00 00"));
    run(bytes("9C00 04 00 00"));
    QCOMPARE(hex(payload(nextEvent(0xEF)).mid(16)), hex(second));
    QVERIFY(m_board->removeTag(vec(bytes("03"))));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("03")));

    // A cancelled write leaves the next tag alone; a second tag is reported as such, and so is a
    // write armed while both lie there.
    run(bytes("9F00") + message);
    run(bytes("9F00"));
    QVERIFY(m_board->presentTag(tag("04")));
    QCOMPARE(hex(payload(nextEvent(0xEF)).left(7)), hex(bytes("00 04 00 00 00 01 04")));
    QVERIFY(m_board->presentTag(tag("05")));
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("04")));
    run(bytes("9F00") + message);
    QCOMPARE(hex(payload(nextEvent(0xEF))), hex(bytes("04")));
    QVERIFY(!m_board->presentTag(tag("05")));
}

void tst_BoardApplications::gpioLevels()
{
    BoardOptions options = fastOptions();
    options.engines.gpio.inputs = {false, true, false, false, false, false, false, true};
    start(options);
    enterMode(MODE_READER);
    // Pin 0 an output at high level, pin 1 an input, pin 2 an output at low level.
    run(bytes("8700 010100 000000 010000 000000 000000 000000 000000 000000"));
    run(bytes("9C00 06 00 00"));
    QCOMPARE(hex(payload(nextEvent(0xE9))), hex(bytes("01 01 00 00 00 00 00 01")));
    m_board->setGpioInputs({false, false, true, false, false, false, false, true});
    QCOMPARE(hex(payload(nextEvent(0xE9))), hex(bytes("01 00 00 00 00 00 00 01"))); // pin 2 is no input
    run(bytes("8700 010000 010100"));
    QCOMPARE(hex(payload(nextEvent(0xE9))), hex(bytes("00 01 01 00 00 00 00 01")));
    // An input change that changes no level sends nothing.
    m_board->setGpioInputs({true, true, true, false, false, false, false, true});
    QCOMPARE(nextEvent(0xE9, 100), QByteArray());
}

void tst_BoardApplications::eventsStopWithTheirApplication_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArrayList>("setup"); // commands before the start
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("stop");
    QTest::addColumn<int>("event");

    const QByteArray appStop = "9C00 00 00 00";
    QTest::newRow("Q-factor") << int(MODE_DEFAULT) << QByteArrayList{}
                              << QByteArray("9B00 01 00C35000 00DBBA00 00001388")
                              << QByteArray("9B00 00 00000000 00000000 00000000") << 0xEB;
    QTest::newRow("RSSI") << int(MODE_DEFAULT) << QByteArrayList{} << QByteArray("8400 01 03 50 32")
                          << QByteArray("8400 00 03 00 00") << 0xED;
    QTest::newRow("discovery") << int(MODE_READER) << QByteArrayList{} << QByteArray("9C00 02 00 00")
                               << appStop << 0xE0;
    QTest::newRow("EMVCo looping WUPA") << int(MODE_READER) << QByteArrayList{"9E00 00 00 02 01"}
                                        << QByteArray("9C00 01 00 00") << appStop << 0xF0;
    QTest::newRow("FeliCa") << int(MODE_READER) << QByteArrayList{"9900 00 01 0064 FFFF 00 0000 0000"}
                            << QByteArray("9C00 05 00 00") << appStop << 0xF0;
    QTest::newRow("HCE") << int(MODE_READER) << QByteArrayList{} << QByteArray("9C00 03 00 00") << appStop
                         << 0xE3;
    QTest::newRow("by a mode switch") << int(MODE_READER) << QByteArrayList{} << QByteArray("9C00 02 00 00")
                                      << QByteArray("A300 47") << 0xE0;
}

void tst_BoardApplications::eventsStopWithTheirApplication()
{
    QFETCH(int, mode);
    QFETCH(QByteArrayList, setup);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, stop);
    QFETCH(int, event);
    BoardOptions options = fastOptions();
    options.engines.externalReader.on = true;
    options.engines.externalReader.pause = 5ms;
    options.engines.emvco.loopLinesPerSecond = 5000;
    this->start(options);
    enterMode(uint8_t(mode));
    for (const QByteArray &vector : setup)
        run(bytes(vector.constData()));
    run(bytes(start.constData()));
    QVERIFY(!events(uint8_t(event), 3).isEmpty());

    const QByteArray stopFrame = command(bytes(stop.constData()));
    // Only what follows the stop counts; in one row the stop is the very frame that entered the mode.
    m_board->clearTranscript();
    QVERIFY(m_client.write(stopFrame));
    QByteArray frame;
    do {
        frame = m_client.readFrame(3000);
    } while (frame.size() >= 3 && quint8(frame[2]) == 0xF0);
    QCOMPARE(frame.mid(1, 2), stopFrame.left(1) + char(0xFF));
    QCOMPARE(hex(m_client.read(1, 200)), QByteArray()); // nothing after the reply

    const auto transcript = m_board->transcript();
    const auto stopped =
        std::find_if(transcript.begin(), transcript.end(), [&](const VirtualBoard::TranscriptEntry &e) {
            return e.fromHost && asBytes(e.frame) == stopFrame;
        });
    QVERIFY(stopped != transcript.end());
    // The board finishes at most the one event it had begun to send; the rest is dropped, and the
    // reply is the last it sends. Counted in frames, not milliseconds: when the host is slow to
    // read, that one event takes as long as the host does.
    int events = 0;
    auto entry = std::next(stopped);
    const auto marker = [](const VirtualBoard::TranscriptEntry &e) {
        return e.fromHost || e.frame.size() < 3 ? 0 : e.frame[2];
    };
    for (; entry != transcript.end() && marker(*entry) != 0xFF; ++entry)
        events += marker(*entry) == 0xF0;
    QVERIFY2(events <= 1, qPrintable(QString::number(events)));
    QVERIFY(entry != transcript.end());
    QCOMPARE(std::distance(entry, transcript.end()), 1);
}

// Every application at full tilt, with the largest cases each has: no event breaks its layout
// or outgrows a frame.
void tst_BoardApplications::everyEventFitsItsLayout()
{
    BoardOptions options = fastOptions();
    options.engines.externalReader.on = true;
    options.engines.emvco.loopLinesPerSecond = 5000;
    options.engines.gpio.period = 5ms;
    for (int i = 0; i < 40; ++i)
        options.tags.push_back(tag(QByteArray::number(0x100000 + i, 16).constData()));
    start(options);

    const auto runFor = [this](const QList<QByteArray> &vectors, std::chrono::milliseconds time) {
        for (const QByteArray &vector : vectors)
            run(bytes(vector.constData()));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < time.count())
            std::ignore = m_client.readFrame(int(time.count()));
    };
    enterMode(MODE_DEFAULT);
    runFor({"9B00 01 00C35000 00DBBA00 00001388", "8400 01 03 64 00"}, 400ms);
    run(bytes("9B00 00 00000000 00000000 00000000"));
    enterMode(MODE_READER);
    run(bytes("9D00") + pollingRecord(true, true));
    runFor({"9300 D0 00 00", "9C00 02 00 00"}, 200ms);
    runFor({"9E00 01 00 00 00", "9C00 01 00 00"}, 100ms); // a collision
    runFor({"9E00 00 00 02 01"}, 100ms);
    runFor({"9E00 00 02 00 00"}, 100ms);
    const QByteArray longCommand = "C8" + QByteArray(200 * 2, 'C');
    runFor({"9900 01 00 0000 0000 0C 0000 0000 " + longCommand + " 02 0600", "9C00 05 00 00"}, 200ms);
    runFor({"8700 010100 000000 010000", "9C00 06 00 00"}, 100ms);
    run(bytes("9C00 04 00 00"));
    m_board->removeAllTags();
    for (int size : {0, 1, 236, 237, 238, 239, 490, 491, 2000}) {
        QByteArray message(size, 'm');
        QVERIFY(m_board->presentTag(tag("77", message)));
        QVERIFY(m_board->presentTag(tag("78")));
        QVERIFY(m_board->removeTag(vec(bytes("78"))));
        QVERIFY(m_board->removeTag(vec(bytes("77"))));
    }
    run(bytes("9F00 D00000"));
    QVERIFY(m_board->presentTag(tag("79")));
    runFor({}, 100ms);

    int checked = 0;
    QSet<int> codes;
    for (const VirtualBoard::TranscriptEntry &entry : m_board->transcript()) {
        if (entry.fromHost || entry.frame.size() < 3 || entry.frame[2] != 0xF0)
            continue;
        const QByteArray frame = asBytes(entry.frame);
        const QString problem = layoutProblem(frame);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + ": " + hex(frame.left(24)) + " / " +
                                               QString::fromStdString(entry.note)));
        codes.insert(quint8(frame[1]));
        ++checked;
    }
    QCOMPARE(codes, (QSet<int>{0xEB, 0xEC, 0xED, 0xE0, 0xEA, 0xE3, 0xF0, 0xE7, 0xE9, 0xEF}));
    qInfo("%d events checked", checked);
}

void tst_BoardApplications::malformedOnRequest_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("tooLong");
    QTest::addColumn<int>("size");

    const struct
    {
        int code;
        int shortSize;
        int longSize;
    } layouts[] = {{0xEB, 9, 254}, {0xEC, 15, 17}, {0xED, 6, 8}, {0xE0, 1, 254},  {0xEA, 0, 2}, {0xE3, 0, 2},
                   {0xF0, 3, 254}, {0xE7, 7, 9},   {0xE9, 7, 9}, {0xEF, 15, 254}, {0xEE, 0, 2}};
    for (const auto &layout : layouts) {
        QTest::addRow("%02X too short", layout.code) << layout.code << false << layout.shortSize;
        QTest::addRow("%02X too long", layout.code) << layout.code << true << layout.longSize;
    }
}

void tst_BoardApplications::malformedOnRequest()
{
    QFETCH(int, code);
    QFETCH(bool, tooLong);
    QFETCH(int, size);
    start();
    m_board->injectMalformedEvent(uint8_t(code), tooLong ? kvo::vboard::malformed::Kind::Long
                                                         : kvo::vboard::malformed::Kind::Short);
    const QByteArray frame = m_client.readFrame();
    QCOMPARE(int(payload(frame).size()), size);
    QCOMPARE(quint8(frame[0]), quint8(size + 2));
    QVERIFY(isEvent(frame, uint8_t(code)));
}

QTEST_GUILESS_MAIN(tst_BoardApplications)
#include "tst_BoardApplications.moc"
