/*
 * Exercises the virtual board's scenario loader, its control socket and its executable against
 * each other. Scenario rows load a fixture or inline JSON and match the text of any thrown error.
 * Control tests plug a VirtualBoard, serve it through a ControlServer on a socket in a fresh
 * temporary registry, send one-line JSON requests through ControlClient, and check the board's
 * serial answers through the PtyClient. init makes the registry before each test; cleanup closes
 * the pty, resets the server before the board it was built from, and removes the registry last.
 * The executable tests start the built program with KVO_VBOARD_REGISTRY set to that registry and
 * watch the entry, socket and tty files it creates and removes.
 */
#include "PtyClient.h"
#include "support/RunTimeout.h"

#include "vboard/ControlProtocol.h"
#include "vboard/ControlServer.h"
#include "vboard/Scenario.h"
#include "vboard/VirtualBoard.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using kvo::vboard::BoardOptions;
using kvo::vboard::ControlServer;
using kvo::vboard::Scenario;
using kvo::vboard::VirtualBoard;
using Json = nlohmann::json;

namespace {

// A plain client of the control socket: one request line, one reply line.
class ControlClient
{
public:
    // Closes the socket only if connect created one; m_fd stays -1 until then.
    ~ControlClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Opens a Unix stream socket and connects it to the path, returning false if connect fails.
    // The path is copied together with its terminating NUL, so it must fit in sun_path.
    bool connect(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
        return ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    // Sends the line with a newline appended, then reads the reply one byte at a time until the
    // next newline, which is dropped. A short send gives an empty array. An end of stream or a
    // read error before the newline gives whatever was read so far. MSG_NOSIGNAL keeps a closed
    // peer from raising SIGPIPE in the test process.
    QByteArray requestRaw(const QByteArray &line)
    {
        const QByteArray out = line + '\n';
        if (::send(m_fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL) != out.size())
            return {};
        QByteArray reply;
        char byte;
        while (::recv(m_fd, &byte, 1, 0) == 1 && byte != '\n')
            reply += byte;
        return reply;
    }
    // Serializes the request as one line of compact JSON and parses the reply line. A reply that
    // is not JSON, an empty one included, makes Json::parse throw.
    Json request(const Json &request)
    {
        return Json::parse(requestRaw(QByteArray::fromStdString(request.dump())).toStdString());
    }

private:
    int m_fd = -1;
};

// A bare success is exactly {"ok": true}: an object whose single key is ok, set to true. A reply
// that carries data, such as {"ok": true, "plugged": true} with size 2, fails this check, so
// status and transcript replies are tested through their fields instead.
bool succeeded(const Json &reply)
{
    return reply.is_object() && reply.value("ok", false) && reply.size() == 1;
}

// Upper-case hex with a space between bytes, so a failed QCOMPARE prints readable frames; bytes
// 0x07 0xA2 become "07 A2".
QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

} // namespace

// Qt Test runs init before and cleanup after every slot, including every row of a data-driven
// slot. Each test that needs a board builds its own inside the registry that init made.
class tst_BoardControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Each _data slot supplies the rows that the slot of the same name runs once per row.
    void scenario_data();
    void scenario();
    void scenarioReachesTheBoard();
    void applicationScenario();

    void requestErrors_data();
    void requestErrors();
    void controlReachesTheBoard();
    void controlReachesTheApplications();
    void controlReachesTheBootLoader();
    void socketIsPrivateAndSingle();

    void executableAnnouncesAndCleansUp();
    void executableSerialNumbers();
    void executableSendsOneRequest();
    void helpListsEveryRequest();

private:
    void startControlled();
    // The executable with the private registry, until its entry is there.
    void startExecutable(QProcess &process, const QStringList &arguments, const QString &name);
    QJsonObject entryOf(const QString &name) const;

    // Fresh for every test, so the sockets, entries and ttys of one test never meet those of the
    // next.
    std::unique_ptr<QTemporaryDir> m_registry;
    // Reset after the server in cleanup, because the server is constructed from this board.
    std::unique_ptr<VirtualBoard> m_board;
    std::unique_ptr<ControlServer> m_server;
    // Serial side of the board: writes frames to the board's port and reads its replies.
    PtyClient m_pty;
    ControlClient m_control;
};

// Each test starts from an empty registry directory; if it cannot be made, the failed check fails
// the test.
void tst_BoardControl::init()
{
    m_registry = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid());
}

// Tears down in reverse order of setup. The pty closes first, then the server goes before the
// board it serves. The temporary directory is removed last, together with whatever files remain in
// it.
void tst_BoardControl::cleanup()
{
    m_pty.close();
    m_server.reset();
    m_board.reset();
    m_registry.reset();
}

// The registry is set in the options so the board's own files land in the per-test directory, and
// the socket vboard0.sock goes beside them. start reports why it failed through error, which
// QVERIFY2 prints. A failed check here returns only from this helper.
void tst_BoardControl::startControlled()
{
    BoardOptions options;
    options.registryDir = m_registry->path().toStdString();
    m_board = std::make_unique<VirtualBoard>(options);
    QVERIFY(m_board->plug());
    m_server = std::make_unique<ControlServer>(*m_board, m_registry->filePath("vboard0.sock").toStdString());
    std::string error;
    QVERIFY2(m_server->start(&error), error.c_str());
    QVERIFY(m_pty.open(QString::fromStdString(m_board->portPath())));
    QVERIFY(m_control.connect(QString::fromStdString(m_server->socketPath())));
}

// The "--name" pair always comes before the extra arguments. The process writes its entry and
// socket some time after it starts, so the check polls until both exist or RUN_TIMEOUT_MS passes.
void tst_BoardControl::startExecutable(QProcess &process, const QStringList &arguments, const QString &name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child learns the registry from its environment, not from an argument.
    environment.insert("KVO_VBOARD_REGISTRY", m_registry->path());
    process.setProcessEnvironment(environment);
    process.start(KVO_VBOARD_EXECUTABLE, QStringList{"--name", name} + arguments);
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_registry->filePath(name + ".json")) &&
                                 QFileInfo::exists(m_registry->filePath(name + ".sock")),
                             RUN_TIMEOUT_MS);
}

// Parses the registry entry <name>.json. A file that cannot be opened gives an empty object, so
// later value() lookups return empty values instead of failing.
QJsonObject tst_BoardControl::entryOf(const QString &name) const
{
    QFile file(m_registry->filePath(name + ".json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void tst_BoardControl::scenario_data()
{
    QTest::addColumn<QString>("file"); // a fixture, or empty for the inline text
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // what the error names; empty = loads

    // A row loads a fixture from KVO_TEST_DATA_DIR when file is set, and otherwise parses the
    // inline text.
    QTest::newRow("stacked set-up file") << "vboard-stacked-kvo741k.json" << QByteArray() << "";
    QTest::newRow("empty object") << "" << QByteArray("{}") << "";
    QTest::newRow("broken file") << "vboard-broken.json" << QByteArray() << "not valid JSON";
    QTest::newRow("missing file") << "vboard-none.json" << QByteArray() << "Cannot open";
    // Error rows check only that the message names the offending key or value back, not its full
    // wording.
    QTest::newRow("misspelt key") << "" << QByteArray(R"({"firmwareVersoin": "1.5.0"})") << "firmwareVersoin";
    QTest::newRow("misspelt info key")
        << "" << QByteArray(R"({"info": {"silicon": "KVO731K"}})") << "silicon";
    QTest::newRow("flag as text") << "" << QByteArray(R"({"wireModel": "yes"})") << "wireModel";
    QTest::newRow("mode out of range") << "" << QByteArray(R"({"startMode": 300})") << "startMode";
    // The message must name the part of the set-up string that is not known, not the whole string.
    QTest::newRow("unknown set-up") << "" << QByteArray(R"({"setup": "KVO7XXKEB+KVO799K+x"})") << "KVO799K";
    QTest::newRow("unknown layout") << "" << QByteArray(R"({"info": {"layout": "long"}})") << "layout";
    QTest::newRow("not an object") << "" << QByteArray(R"([1, 2])") << "object";
    QTest::newRow("applications") << "vboard-applications.json" << QByteArray() << "";
    // 22 hex digits make an 11-byte identifier, one more than the "1 to 10" that the control
    // socket's message states in requestErrors.
    QTest::newRow("identifier too long")
        << "" << QByteArray(R"({"tags": [{"uid": "0102030405060708090A0B"}]})") << "uid";
    QTest::newRow("identifier not hex") << "" << QByteArray(R"({"tags": [{"uid": "0G"}]})") << "uid";
    QTest::newRow("tags not a list") << "" << QByteArray(R"({"tags": {"uid": "01"}})") << "tags";
    QTest::newRow("misspelt tag key")
        << "" << QByteArray(R"({"tags": [{"uid": "01", "prot": 4}]})") << "prot";
    QTest::newRow("unknown NDEF type")
        << "" << QByteArray(R"({"tags": [{"ndef": {"type": "sms"}}]})") << "type";
    QTest::newRow("NDEF key of another type")
        << "" << QByteArray(R"({"tags": [{"ndef": {"type": "url", "text": "x"}}]})") << "text";
    QTest::newRow("URL without its address")
        << "" << QByteArray(R"({"tags": [{"ndef": {"type": "url"}}]})") << "uri";
    // The expected text includes the quotes, so a message that merely contains the letter q
    // somewhere else does not match.
    QTest::newRow("Q out of range") << "" << QByteArray(R"({"qFactor": {"q": 0.1}})") << "\"q\"";
    QTest::newRow("one sample a block")
        << "" << QByteArray(R"({"qFactor": {"samplesPerBlock": 1}})") << "samplesPerBlock";
    QTest::newRow("misspelt application key") << "" << QByteArray(R"({"rssi": {"period": 50}})") << "period";
    QTest::newRow("period of 0") << "" << QByteArray(R"({"discovery": {"cycleMs": 0}})") << "cycleMs";
    QTest::newRow("unknown outcome") << "" << QByteArray(R"({"felica": {"outcome": "maybe"}})") << "outcome";
    // Seven levels, where the options hold an array of eight inputs (see applicationScenario).
    QTest::newRow("seven GPIO inputs")
        << "" << QByteArray(R"({"gpio": {"inputs": [0, 0, 0, 0, 0, 0, 0]}})") << "inputs";
    // 256 is one more than a byte can hold.
    QTest::newRow("status byte over 255") << "" << QByteArray(R"({"successStatus": 256})") << "successStatus";
    QTest::newRow("negative field level") << "" << QByteArray(R"({"rssi": {"level": -1}})") << "level";
    QTest::newRow("field swing as text") << "" << QByteArray(R"({"rssi": {"swing": "wide"}})") << "swing";
    QTest::newRow("field noise over 10000") << "" << QByteArray(R"({"rssi": {"noise": 10001}})") << "noise";
    QTest::newRow("reader of technology V")
        << "" << QByteArray(R"({"externalReader": {"technology": 3}})") << "technology";
}

// Only std::runtime_error and the types derived from it are caught. Their what() text is then
// checked: an empty error column demands that nothing was thrown, and otherwise the text must
// contain the column. The thrown text is printed on failure.
void tst_BoardControl::scenario()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QString thrown;
    try {
        if (file.isEmpty())
            std::ignore = Scenario::fromJson(Json::parse(text.toStdString()));
        else
            std::ignore = Scenario::load(QString(KVO_TEST_DATA_DIR "/" + file).toStdString());
    } catch (const std::runtime_error &e) {
        thrown = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
    else
        QVERIFY2(thrown.contains(error), qPrintable(thrown));
}

// Loading with a base keeps the fields the fixture does not set, which is why registryDir is
// compared against the base. The board built from the loaded options answers the version query
// with the same bytes that controlReachesTheBoard expects after setting 1.4.2.
void tst_BoardControl::scenarioReachesTheBoard()
{
    BoardOptions base;
    base.registryDir = m_registry->path().toStdString();
    const Scenario scenario = Scenario::load(KVO_TEST_DATA_DIR "/vboard-stacked-kvo741k.json", base);
    // The fixture leaves the board unplugged, but the test plugs it by hand below.
    QVERIFY(!scenario.plugged);
    QVERIFY(scenario.options.wireModel);
    QCOMPARE(scenario.options.portAwayDelay, std::chrono::milliseconds(500));
    QCOMPARE(scenario.options.registryDir, base.registryDir);

    m_board = std::make_unique<VirtualBoard>(scenario.options);
    QVERIFY(m_board->plug());
    QVERIFY(m_pty.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010402")));
    // Two queries that differ only in their last byte; both replies are sliced at the same
    // offsets. The offset 1 + 155 is where the siliconName set by setInfo shows in
    // controlReachesTheBoard.
    const QByteArray mcu = m_pty.transact(QByteArray::fromHex("A6020001"));
    const QByteArray ic = m_pty.transact(QByteArray::fromHex("A6020002"));
    QCOMPARE(mcu.mid(1 + 155, 7), QByteArray(7, '\0')); // the MCU board leaves the chip open
    QCOMPARE(ic.mid(1 + 155, 8), QByteArray("KVO741K", 8));
    QCOMPARE(mcu.mid(1 + 115, 2), QByteArray("C", 2));

    // A version the board cannot report is refused when the board is made.
    BoardOptions badVersion = scenario.options;
    // A two-part version is refused when the board is built. The control socket refuses the same
    // form with a major.minor.patch message (see requestErrors).
    badVersion.firmwareVersion = "1.5";
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, VirtualBoard{badVersion});
}

// Every application key of the fixture reaches the options, and the tags answer as their keys say.
void tst_BoardControl::applicationScenario()
{
    // Loaded without a base, so whatever the fixture leaves out comes from the default
    // BoardOptions.
    const Scenario scenario = Scenario::load(KVO_TEST_DATA_DIR "/vboard-applications.json");
    const BoardOptions &options = scenario.options;
    QCOMPARE(options.successStatus, uint8_t(0x20));
    QVERIFY(!options.modeGating);
    QCOMPARE(options.engines.qFactor.centreHz, uint32_t(13'600'000));
    QCOMPARE(options.engines.qFactor.q, 45.2);
    QCOMPARE(options.engines.qFactor.samplesPerBlock, 50u);
    QCOMPARE(options.engines.qFactor.blockInterval, std::chrono::milliseconds(5));
    QCOMPARE(options.engines.qFactor.sweepPause, std::chrono::milliseconds(0));
    QCOMPARE(options.engines.rssi.period, std::chrono::milliseconds(50));
    QCOMPARE(options.engines.rssi.level, std::optional<uint16_t>(1500));
    // swing compares equal to nullopt, so the fixture leaves this optional empty while it sets
    // level.
    QCOMPARE(options.engines.rssi.swing, std::nullopt);
    QCOMPARE(options.engines.rssi.swingPeriod, std::chrono::milliseconds(8000));
    QCOMPARE(options.engines.rssi.noise, uint16_t(0));
    QCOMPARE(options.engines.discovery.cycle, std::chrono::milliseconds(100));
    QCOMPARE(options.engines.discovery.maxEntriesPerFrame, 4u);
    QCOMPARE(options.engines.emvco.cycle, std::chrono::milliseconds(20));
    QCOMPARE(options.engines.emvco.loopLinesPerSecond, 3000u);
    QCOMPARE(options.engines.felica.outcome, kvo::vboard::FelicaOutcome::Fail);
    QCOMPARE(options.engines.felica.lineInterval, std::chrono::milliseconds(10));
    QVERIFY(options.engines.externalReader.on);
    QCOMPARE(options.engines.externalReader.technology, uint8_t(1));
    QCOMPARE(options.engines.externalReader.step, std::chrono::milliseconds(20));
    QCOMPARE(options.engines.externalReader.pause, std::chrono::milliseconds(500));
    QCOMPARE(options.engines.gpio.inputs,
             (std::array<bool, 8>{false, true, false, false, true, false, false, true}));
    QCOMPARE(options.engines.gpio.period, std::chrono::milliseconds(250));

    // Hex of a tag's NDEF bytes, or the word none for a tag without a message, so both cases
    // compare as text.
    const auto message = [](const kvo::vboard::VirtualTag &tag) {
        return tag.ndef ? hex(QByteArray(reinterpret_cast<const char *>(tag.ndef->data()),
                                         qsizetype(tag.ndef->size())))
                        : QByteArray("none");
    };
    // Six tags in fixture order; the checks below depend on each index.
    QCOMPARE(options.tags.size(), std::size_t(6));
    QCOMPARE(message(options.tags[0]), hex(QByteArray::fromHex("D1010C5504") + "example.com"));
    QCOMPARE(options.tags[1].uid.size(), std::size_t(10));
    QCOMPARE(options.tags[1].protocol, uint8_t(2));
    // These are the same bytes that presenting a text tag with the text "Hi" produces in
    // controlReachesTheApplications.
    QCOMPARE(message(options.tags[1]), hex(QByteArray::fromHex("D101055402") + "enHi"));
    QCOMPARE(message(options.tags[2]), hex(QByteArray::fromHex("D20A0B") + "text/vcardBEGIN:VCARD"));
    QCOMPARE(options.tags[2].technology, uint8_t(3));
    QCOMPARE(options.tags[2].bitRatePiccToPcd, uint8_t(4));
    QVERIFY(options.tags[2].readOnly);
    // Tags 3 and 4 carry the same three-byte message, and tag 4 additionally has emv off.
    QCOMPARE(message(options.tags[3]), QByteArray("D0 00 00"));
    QCOMPARE(message(options.tags[4]), QByteArray("D0 00 00"));
    QVERIFY(!options.tags[4].emv);
    QCOMPARE(message(options.tags[5]), QByteArray("none"));

    // Two tags of one identifier make no board.
    BoardOptions twice = options;
    // A copy of the options that differs only in giving tag 1 the identifier of tag 0 is enough to
    // make the constructor throw.
    twice.tags[1].uid = twice.tags[0].uid;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, VirtualBoard{twice});
}

void tst_BoardControl::requestErrors_data()
{
    // Requests are sent raw, so a row can be text that is not JSON or a JSON value that is not an
    // object. error holds a fragment that the reply's error text must contain.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("status") << "parse";
    QTest::newRow("not an object") << QByteArray(R"(["status"])") << "JSON object";
    QTest::newRow("no command") << QByteArray(R"({"version": "1.5.0"})") << "\"command\"";
    QTest::newRow("unknown command") << QByteArray(R"({"command": "reboot"})") << "reboot";
    QTest::newRow("version with two parts")
        << QByteArray(R"({"command": "setFirmwareVersion", "version": "1.5"})") << "major.minor.patch";
    QTest::newRow("version with four parts")
        << QByteArray(R"({"command": "setFirmwareVersion", "version": "1.5.0.1"})") << "major.minor.patch";
    QTest::newRow("version part over 255")
        << QByteArray(R"({"command": "setFirmwareVersion", "version": "256.0.0"})") << "major.minor.patch";
    QTest::newRow("version with an empty part")
        << QByteArray(R"({"command": "setFirmwareVersion", "version": "1..0"})") << "major.minor.patch";
    QTest::newRow("version in letters")
        << QByteArray(R"({"command": "setFirmwareVersion", "version": "a.b.c"})") << "major.minor.patch";
    QTest::newRow("version as a number")
        << QByteArray(R"({"command": "setFirmwareVersion", "version": 150})") << "text";
    QTest::newRow("odd hex") << QByteArray(R"({"command": "sendRaw", "hex": "A1F"})") << "odd";
    QTest::newRow("not hex") << QByteArray(R"({"command": "sendRaw", "hex": "A1XY"})") << "hexadecimal";
    QTest::newRow("delay out of range")
        << QByteArray(R"({"command": "delayNextReply", "ms": -5})") << "\"ms\"";
    QTest::newRow("command id out of range")
        << QByteArray(R"({"command": "answerNext", "commandId": 256, "status": 1, "code": 0})")
        << "commandId";
    // 510 hex digits make a 255-byte payload. That is one more than the 254 the message names, and
    // 254 is the longest payload controlReachesTheApplications injects successfully.
    QTest::newRow("event too long") << QByteArray(R"({"command": "injectEvent", "code": 1, "payload": ")" +
                                                  QByteArray(255 * 2, 'A') + "\"}")
                                    << "254";
    QTest::newRow("bad info key") << QByteArray(R"({"command": "setInfo", "info": {"chip": "X"}})") << "chip";
    QTest::newRow("tag without a tag")
        << QByteArray(R"({"command": "presentTag", "uid": "01"})") << "\"tag\"";
    QTest::newRow("tag with a long identifier")
        << QByteArray(R"({"command": "presentTag", "tag": {"uid": "0102030405060708090A0B"}})") << "1 to 10";
    // 0A0B names no tag that was presented; the message spells the identifier back as spaced
    // upper-case hex.
    QTest::newRow("removing a tag not there")
        << QByteArray(R"({"command": "removeTag", "uid": "0A0B"})") << "No tag 0A 0B";
    QTest::newRow("reader on as text")
        << QByteArray(R"({"command": "externalReader", "on": "yes"})") << "\"on\"";
    QTest::newRow("three GPIO levels")
        << QByteArray(R"({"command": "setGpioInputs", "levels": [1, 0, 1]})") << "eight";
    QTest::newRow("GPIO level 2")
        << QByteArray(R"({"command": "setGpioInputs", "levels": [2, 0, 0, 0, 0, 0, 0, 0]})") << "inputs";
    QTest::newRow("unknown outcome") << QByteArray(R"({"command": "felicaOutcome", "outcome": "maybe"})")
                                     << "\"pass\"";
    QTest::newRow("configure a bad Q")
        << QByteArray(R"({"command": "configure", "qFactor": {"q": 0}})") << "\"q\"";
    QTest::newRow("configure an unknown application")
        << QByteArray(R"({"command": "configure", "radio": {}})") << "radio";
    // 66 is 0x42, and the message names the code in hex as 42. The same request with 0xED and
    // "short" succeeds in controlReachesTheApplications.
    QTest::newRow("malformed event of no application")
        << QByteArray(R"({"command": "injectMalformed", "code": 66, "kind": "short"})") << "42";
    QTest::newRow("malformed of another kind")
        << QByteArray(R"({"command": "injectMalformed", "code": 237, "kind": "odd"})") << "\"kind\"";
    QTest::newRow("system status over 255")
        << QByteArray(R"({"command": "systemStatus", "status": 300})") << "status";
    QTest::newRow("reader of technology V")
        << QByteArray(R"({"command": "externalReader", "on": true, "technology": 3})") << "technology";
    QTest::newRow("field level over 16 bits")
        << QByteArray(R"({"command": "field", "level": 70000})") << "level";
    QTest::newRow("RSSI period as part of the field")
        << QByteArray(R"({"command": "field", "periodMs": 50})") << "period";
    QTest::newRow("unknown field key") << QByteArray(R"({"command": "field", "loudness": 3})") << "loudness";
}

// After the refused request, the board must still give its default answer to the version query.
// This shows the refusal changed nothing: the answer after setFirmwareVersion 1.4.2 differs from
// it only in the last two bytes.
void tst_BoardControl::requestErrors()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, error);
    startControlled();
    const Json reply = Json::parse(m_control.requestRaw(request).toStdString());
    // The default is true, so a reply without an ok key fails as well.
    QCOMPARE(reply.value("ok", true), false);
    // A reply without an error key gives an empty text, and an empty text contains no row's
    // fragment.
    const QString text = QString::fromStdString(reply.value("error", std::string()));
    QVERIFY2(text.contains(error), qPrintable(text));
    // The board is unchanged and still answers.
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010500")));
}

void tst_BoardControl::controlReachesTheBoard()
{
    // Taken before the board exists, so it bounds every transcript timestamp from below.
    const auto started = std::chrono::steady_clock::now();
    startControlled();
    QVERIFY(succeeded(m_control.request({{"command", "setFirmwareVersion"}, {"version", "1.4.2"}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010402")));
    QVERIFY(succeeded(m_control.request({{"command", "setIdent"}, {"ident", "KVO716KIOTEB"}})));
    // Thirteen bytes are compared: the ident's twelve characters plus a terminating NUL, after the
    // first three bytes of the reply are skipped.
    QCOMPARE(m_pty.transact(QByteArray::fromHex("A1020001")).mid(3), QByteArray("KVO716KIOTEB", 13));
    QVERIFY(succeeded(m_control.request({{"command", "setInfo"}, {"info", {{"siliconName", "KVO716K"}}}})));
    // Eight bytes, the seven characters and a NUL, at the same offset scenarioReachesTheBoard
    // reads.
    QCOMPARE(m_pty.transact(QByteArray::fromHex("A6020001")).mid(1 + 155, 8), QByteArray("KVO716K", 8));

    // answerNext shapes only the next reply to the given command id. The status 0x21 and code
    // 0x0004 from the request appear in that reply after A3 FF.
    QVERIFY(succeeded(m_control.request(
        {{"command", "answerNext"}, {"commandId", 0xA3}, {"status", 0x21}, {"code", 0x0004}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A3020047"))), hex(QByteArray::fromHex("05A3FF210004")));
    // With body, the given bytes form the reply and a count byte is put in front: A2 FF 00 is
    // answered as 03 A2 FF 00.
    QVERIFY(
        succeeded(m_control.request({{"command", "answerNext"}, {"commandId", 0xA2}, {"body", "A2 FF 00"}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))), hex(QByteArray::fromHex("03A2FF00")));
    // keep 2 lets only the first two bytes of the next reply through, and the 300 ms read that
    // follows must find nothing more.
    QVERIFY(succeeded(m_control.request({{"command", "cutNextReply"}, {"keep", 2}})));
    QVERIFY(m_pty.write(QByteArray::fromHex("A20100")));
    QCOMPARE(hex(m_pty.read(2, RUN_TIMEOUT_MS)), hex(QByteArray::fromHex("07A2")));
    QCOMPARE(m_pty.read(1, 300), QByteArray()); // the rest is cut
    // The whole next reply is withheld, so not even one byte arrives within 300 ms.
    QVERIFY(succeeded(m_control.request({{"command", "dropNextReply"}})));
    QVERIFY(m_pty.write(QByteArray::fromHex("A20100")));
    QCOMPARE(m_pty.read(1, 300), QByteArray());
    QVERIFY(succeeded(m_control.request({{"command", "injectEvent"}, {"code", 0xEE}, {"payload", "03"}})));
    QCOMPARE(hex(m_pty.readFrame()), hex(QByteArray::fromHex("03EEF003")));
    // sendRaw writes the bytes as given, with no count in front, and case does not matter: "00ff"
    // arrives as exactly 00 FF.
    QVERIFY(succeeded(m_control.request({{"command", "sendRaw"}, {"hex", "00ff"}})));
    QCOMPARE(hex(m_pty.read(2, RUN_TIMEOUT_MS)), hex(QByteArray::fromHex("00FF")));
    // Only whether failBlock is accepted is checked here.
    QVERIFY(succeeded(m_control.request({{"command", "failBlock"}, {"index", 0}})));

    const Json status = m_control.request({{"command", "status"}});
    QCOMPARE(status.value("firmwareVersion", ""), std::string("1.4.2"));
    QCOMPARE(status.value("bootLoader", true), false);
    QCOMPARE(status.value("rfConfigCrc", 0), 0xFFFF);
    QCOMPARE(status.value("port", ""), m_board->portPath());

    // The transcript still holds the first exchange, made right after setFirmwareVersion: entry 0
    // is the host's question and entry 1 is the board's 1.4.2 answer, both as spaced hex.
    const Json transcript = m_control.request({{"command", "transcript"}});
    const Json &entries = transcript.at("entries");
    QVERIFY(entries.size() >= 2);
    QCOMPARE(entries[0].value("from", ""), std::string("host"));
    QCOMPARE(entries[0].value("frame", ""), std::string("A2 01 00"));
    QCOMPARE(entries[1].value("from", ""), std::string("board"));
    QCOMPARE(entries[1].value("frame", ""), std::string("07 A2 FF 00 01 01 04 02"));
    QVERIFY(entries[1].value("timeMs", -1.0) >= entries[0].value("timeMs", -1.0));
    // When the board's thread read the question and wrote the answer, on this machine's steady
    // clock once the epoch is added: within this test, read before written, written after the
    // answer was due on the wire.
    using Ms = std::chrono::duration<double, std::milli>;
    const double epoch = transcript.value("epochClockMs", -1.0);
    // The -1e12 default places a missing handledMs far before the start of the test, so the bounds
    // below fail.
    const double read = epoch + entries[0].value("handledMs", -1e12);
    const double written = epoch + entries[1].value("handledMs", -1e12);
    QVERIFY(read >= Ms(started.time_since_epoch()).count());
    QVERIFY(written >= read);
    QVERIFY(written <= Ms(std::chrono::steady_clock::now().time_since_epoch()).count());
    QVERIFY(entries[1].value("handledMs", -1.0) >= entries[1].value("timeMs", 0.0));
    // After clearTranscript, the next transcript request lists no entries.
    QVERIFY(succeeded(m_control.request({{"command", "clearTranscript"}})));
    QVERIFY(m_control.request({{"command", "transcript"}}).at("entries").empty());

    // Unplugging hangs up the pty, and status then reports plugged as false. After plug, the pty
    // must be reopened on the port path. The board still answers with version 1.4.2, so the
    // setting survives replugging.
    QVERIFY(succeeded(m_control.request({{"command", "unplug"}})));
    QVERIFY(m_pty.hungUp(RUN_TIMEOUT_MS));
    QCOMPARE(m_control.request({{"command", "status"}}).value("plugged", true), false);
    QVERIFY(succeeded(m_control.request({{"command", "plug"}})));
    m_pty.close();
    QVERIFY(m_pty.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010402")));
}

void tst_BoardControl::controlReachesTheApplications()
{
    startControlled();
    // Fetches a fresh status reply on each call and returns its tags array.
    const auto tagsListed = [this] { return m_control.request({{"command", "status"}}).at("tags"); };
    QVERIFY(succeeded(m_control.request(
        {{"command", "presentTag"},
         {"tag", {{"uid", "04A10BFF"}, {"ndef", {{"type", "text"}, {"text", "Hi"}}}, {"readOnly", true}}}})));
    QVERIFY(succeeded(m_control.request({{"command", "presentTag"}, {"tag", {{"uid", "01"}}}})));
    // Tags are listed in the order they were presented, with identifiers in upper-case hex.
    QVERIFY(tagsListed() == Json::parse(R"(["04A10BFF", "01"])"));
    const std::vector<kvo::vboard::VirtualTag> tags = m_board->tags();
    QVERIFY(tags[0].readOnly);
    QCOMPARE(tags[0].ndef,
             std::optional(std::vector<uint8_t>{0xD1, 0x01, 0x05, 0x54, 0x02, 'e', 'n', 'H', 'i'}));
    QVERIFY(!tags[1].ndef);
    // The tag is removed by its identifier in lower case, so matching does not depend on hex case.
    QVERIFY(succeeded(m_control.request({{"command", "removeTag"}, {"uid", "04a10bff"}})));
    QVERIFY(tagsListed() == Json::parse(R"(["01"])"));
    QVERIFY(succeeded(m_control.request({{"command", "removeAllTags"}})));
    QVERIFY(tagsListed() == Json::array());

    QVERIFY(succeeded(m_control.request({{"command", "externalReader"}, {"on", true}})));
    QCOMPARE(m_control.request({{"command", "status"}}).value("externalReader", false), true);
    // The levels mix numbers and a bool: 1 and true both read as a high input, which gives the
    // array compared below.
    QVERIFY(succeeded(
        m_control.request({{"command", "setGpioInputs"}, {"levels", {0, 1, 0, 0, 0, 0, 1, true}}})));
    QVERIFY(succeeded(m_control.request({{"command", "felicaOutcome"}, {"outcome", "startFail"}})));
    // configure changes only the keys it names, inside the applications it names. rssi keeps its
    // other settings and qFactor keeps its centreHz.
    QVERIFY(succeeded(m_control.request(
        {{"command", "configure"}, {"rssi", {{"periodMs", 40}}}, {"qFactor", {{"q", 12.5}}}})));
    const kvo::vboard::EngineSettings settings = m_board->engineSettings();
    QVERIFY(settings.externalReader.on);
    QCOMPARE(settings.gpio.inputs,
             (std::array<bool, 8>{false, true, false, false, false, false, true, true}));
    QCOMPARE(settings.felica.outcome, kvo::vboard::FelicaOutcome::StartFail);
    QCOMPARE(settings.rssi.period, std::chrono::milliseconds(40));
    QCOMPARE(settings.qFactor.q, 12.5);
    QCOMPARE(settings.qFactor.centreHz, uint32_t(13'560'000)); // what the request leaves out stays
    // The technology is given while the reader is turned off. It is still 2 after the reader is
    // turned on again with no technology given.
    QVERIFY(succeeded(m_control.request({{"command", "externalReader"}, {"on", false}, {"technology", 2}})));
    QVERIFY(succeeded(m_control.request({{"command", "externalReader"}, {"on", true}})));
    // A null swing empties the optional. The period of 40 set by configure earlier stays, because
    // field sets only the level, swing, swingPeriodMs and noise keys.
    QVERIFY(succeeded(m_control.request(
        {{"command", "field"}, {"level", 1200}, {"swing", nullptr}, {"swingPeriodMs", 5000}, {"noise", 7}})));
    const kvo::vboard::RssiSettings field = m_board->engineSettings().rssi;
    QCOMPARE(field.level, std::optional<uint16_t>(1200));
    QCOMPARE(field.swing, std::nullopt);
    QCOMPARE(field.swingPeriod, std::chrono::milliseconds(5000));
    QCOMPARE(field.noise, uint16_t(7));
    QCOMPARE(field.period, std::chrono::milliseconds(40));
    QCOMPARE(m_board->engineSettings().externalReader.technology, uint8_t(2));

    // systemStatus makes the board send an event frame at once, which readFrame picks up.
    QVERIFY(succeeded(m_control.request({{"command", "systemStatus"}, {"status", 2}})));
    QCOMPARE(hex(m_pty.readFrame()), hex(QByteArray::fromHex("03EEF002")));
    // Each malformed kind sends a fixed frame. The short one is compared whole, and the long one
    // is compared on its first seven bytes only.
    QVERIFY(
        succeeded(m_control.request({{"command", "injectMalformed"}, {"code", 0xED}, {"kind", "short"}})));
    QCOMPARE(hex(m_pty.readFrame()), hex(QByteArray::fromHex("08EDF0012C00C803E8")));
    QVERIFY(succeeded(m_control.request({{"command", "injectMalformed"}, {"code", 0xF0}, {"kind", "long"}})));
    QCOMPARE(m_pty.readFrame().left(7), QByteArray::fromHex("00F0F0000003E8"));
    // The longest an injected event can be: a full frame.
    QVERIFY(succeeded(m_control.request(
        {{"command", "injectEvent"}, {"code", 0xEF}, {"payload", std::string(254 * 2, 'A')}})));
    // 508 hex digits make a 254-byte payload, and the frame read is three bytes longer than that.
    QCOMPARE(m_pty.readFrame().size(), 257);
}

// The boot loader's faults from the control socket: a lost block is not answered, a corrupted
// one is answered as good and spoils the image's CRC.
void tst_BoardControl::controlReachesTheBootLoader()
{
    // Built by hand instead of through startControlled, because the board must start in its boot
    // loader. Passing nullptr means start gives no error text.
    BoardOptions options;
    options.registryDir = m_registry->path().toStdString();
    options.startInBootLoader = true;
    m_board = std::make_unique<VirtualBoard>(options);
    QVERIFY(m_board->plug());
    m_server = std::make_unique<ControlServer>(*m_board, m_registry->filePath("vboard0.sock").toStdString());
    QVERIFY(m_server->start(nullptr));
    QVERIFY(m_pty.open(QString::fromStdString(m_board->portPath())));
    QVERIFY(m_control.connect(QString::fromStdString(m_server->socketPath())));

    // Block 0 is set to be lost and block 1 to be corrupted; each fault applies to the block with
    // that index.
    QVERIFY(succeeded(m_control.request({{"command", "loseBlock"}, {"index", 0}})));
    QVERIFY(succeeded(m_control.request({{"command", "corruptBlock"}, {"index", 1}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("800100"))), hex(QByteArray::fromHex("0580FF000000")));
    // Two 128-byte blocks of 0xFF, whose headers differ.
    const QByteArray data(128, '\xFF');
    const QByteArray first = QByteArray::fromHex("8187 00 0000 00010000") + data;
    const QByteArray second = QByteArray::fromHex("8187 00 0001 00010080") + data;
    // The first write of block 0 is lost and gets no reply within 300 ms, but the same frame sent
    // again is answered.
    QVERIFY(m_pty.write(first));
    QCOMPARE(m_pty.read(1, 300), QByteArray()); // lost
    QCOMPARE(hex(m_pty.transact(first)), hex(QByteArray::fromHex("0381FF00")));
    QCOMPARE(hex(m_pty.transact(second)), hex(QByteArray::fromHex("0381FF00")));
    // The CRC of 256 bytes 0xFF, which the corrupted block no longer has.
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("8203005B2F"))), hex(QByteArray::fromHex("0382FF01")));
}

void tst_BoardControl::socketIsPrivateAndSingle()
{
    startControlled();
    const QString path = QString::fromStdString(m_server->socketPath());
    // None of the group or other read and write bits may be set on the socket file.
    QCOMPARE(QFileInfo(path).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFileDevice::Permissions());

    // A second board of the same name does not take over a live socket...
    ControlServer second(*m_board, path.toStdString());
    std::string error;
    // Start fails while the first server is still listening, and the error names another board.
    QVERIFY(!second.start(&error));
    QVERIFY2(QString::fromStdString(error).contains("Another board"), error.c_str());
    // ...but replaces the socket file of one that ended without removing it.
    m_server.reset();
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.toLocal8Bit().constData(), size_t(path.size()) + 1);
    QCOMPARE(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(stale);
    // A new server replaces that stale file and answers status on it.
    ControlServer third(*m_board, path.toStdString());
    QVERIFY2(third.start(&error), error.c_str());
    ControlClient client;
    QVERIFY(client.connect(path));
    QCOMPARE(client.request({{"command", "status"}}).value("plugged", false), true);

    // A file that is not a socket is left alone.
    QFile plain(m_registry->filePath("other.sock"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A regular file at the socket path makes start fail and is not deleted.
    ControlServer fourth(*m_board, plain.fileName().toStdString());
    QVERIFY(!fourth.start(&error));
    QVERIFY(plain.exists());
}

void tst_BoardControl::executableAnnouncesAndCleansUp()
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KVO_VBOARD_REGISTRY", m_registry->path());
    process.setProcessEnvironment(environment);
    // A board made from a set-up string; the silicon name it reports is read below at the offset
    // used elsewhere in this file.
    process.start(KVO_VBOARD_EXECUTABLE,
                  {"--name", "bench", "--setup", "KVO7XXKEB+KVO741K+50x50_T2_W075_G025"});
    QVERIFY(process.waitForStarted());
    const QString entry = m_registry->filePath("bench.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(entry), RUN_TIMEOUT_MS);
    QVERIFY(QFileInfo::exists(m_registry->filePath("bench.sock")));

    // The executable exposes the board's port as <name>.tty in the registry.
    QVERIFY(m_pty.open(m_registry->filePath("bench.tty")));
    QCOMPARE(m_pty.transact(QByteArray::fromHex("A6020001")).mid(1 + 155, 8), QByteArray("KVO741K", 8));
    ControlClient control;
    QVERIFY(control.connect(m_registry->filePath("bench.sock")));
    // Unplugging removes the registry entry and plugging writes it back, while the control socket
    // stays usable in between.
    QCOMPARE(control.request({{"command", "unplug"}}).value("ok", false), true);
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(control.request({{"command", "plug"}}).value("ok", false), true);
    QVERIFY(QFile::exists(entry));

    // On terminate, the process must exit normally with code 0 after removing its entry and
    // socket. bench.tty must no longer be a symbolic link. waitForFinished(-1) waits without a
    // time limit.
    process.terminate();
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!QFileInfo::exists(m_registry->filePath("bench.sock")));
    QVERIFY(!QFileInfo(m_registry->filePath("bench.tty")).isSymLink());
}

// Two boards differ in their serial numbers without being told; told one, a board announces it.
void tst_BoardControl::executableSerialNumbers()
{
    QProcess third;
    QProcess bench;
    QProcess told;
    startExecutable(third, {}, "vboard2");
    startExecutable(bench, {}, "bench");
    startExecutable(told, {"--serial", "004711"}, "told");
    // The expected values here and below equal the name's trailing number plus one, padded to six
    // digits: vboard2 gives 000003, vboard0 gives 000001 and vb12 gives 000013.
    QCOMPARE(entryOf("vboard2").value("serialNumber").toString(), QString("000003"));
    // bench has no trailing number, so only its length and its difference from vboard2's serial
    // are checked.
    const QString derived = entryOf("bench").value("serialNumber").toString();
    QCOMPARE(derived.size(), 6);
    QVERIFY(derived != "000003");
    QCOMPARE(entryOf("told").value("serialNumber").toString(), QString("004711"));
    // Terminates all three processes before the pure function checks, so no board outlives the
    // test.
    for (QProcess *process : {&third, &bench, &told}) {
        process->terminate();
        QVERIFY(process->waitForFinished(-1));
    }
    QCOMPARE(QString::fromStdString(kvo::vboard::serialNumberFor("vboard0")), QString("000001"));
    QCOMPARE(QString::fromStdString(kvo::vboard::serialNumberFor("vb12")), QString("000013"));
}

void tst_BoardControl::executableSendsOneRequest()
{
    QProcess board;
    startExecutable(board, {}, "ctl");
    const QString socket = m_registry->filePath("ctl.sock");
    // Runs the executable once as a client, waits for it without a time limit, and returns its
    // exit code with its trimmed stdout and stderr.
    const auto control = [](const QStringList &arguments) {
        QProcess client;
        client.start(KVO_VBOARD_EXECUTABLE, arguments);
        client.waitForFinished(-1);
        return std::tuple{client.exitCode(), client.readAllStandardOutput().trimmed(),
                          client.readAllStandardError().trimmed()};
    };

    // The reply goes to stdout and exit code 0 follows. The port in the reply is the registry's
    // ctl.tty path.
    auto [code, out, err] = control({"--control", socket, R"({"command": "status"})"});
    QCOMPARE(code, 0);
    const Json status = Json::parse(out.toStdString());
    QCOMPARE(status.value("ok", false), true);
    QCOMPARE(status.value("plugged", false), true);
    QCOMPARE(QString::fromStdString(status.value("port", "")), m_registry->filePath("ctl.tty"));

    // State set by one client process is seen by the next, because both reach the same running
    // board.
    std::tie(code, out, err) =
        control({"--control", socket, R"({"command": "presentTag", "tag": {"uid": "01"}})"});
    QCOMPARE(code, 0);
    std::tie(code, out, err) = control({"--control", socket, R"({"command": "status"})"});
    QVERIFY(Json::parse(out.toStdString()).at("tags") == Json::parse(R"(["01"])"));

    // A refused request: its reply, and a failing exit status.
    std::tie(code, out, err) = control({"--control", socket, R"({"command": "reboot"})"});
    QCOMPARE(code, 1);
    QVERIFY2(out.contains("Unknown command"), out.constData());
    // With no board at the path, the message goes to stderr and the exit code is 1.
    std::tie(code, out, err) = control({"--control", m_registry->filePath("none.sock"), "{}"});
    QCOMPARE(code, 1);
    QVERIFY2(err.contains("no board serves"), err.constData());
    // A --control with no request also exits with 1.
    std::tie(code, out, err) = control({"--control", socket});
    QCOMPARE(code, 1);

    board.terminate();
    QVERIFY(board.waitForFinished(-1));
}

// The help lists every control request with an example, and each example is a request the
// board takes, in the order listed.
void tst_BoardControl::helpListsEveryRequest()
{
    QProcess help;
    help.start(KVO_VBOARD_EXECUTABLE, {"--help"});
    QVERIFY(help.waitForFinished(-1));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    // Each fragment must appear somewhere in the help text; a missing one is named in the failure.
    for (const char *key :
         {"KVO_VBOARD_REGISTRY", "writes no entry", "--control SOCKET", "--serial", "successStatus",
          "modeGating", "tags", "qFactor", "rssi", "level", "swingPeriodMs", "noise", "discovery", "emvco",
          "felica", "externalReader", "technology", "gpio"})
        QVERIFY2(text.contains(key), key);

    startControlled();
    // Every example is sent over one connection to one controlled board, so an example may depend
    // on the state left by those before it. Each must also appear verbatim in the help, and a
    // refusal prints the example together with its reply.
    for (const kvo::vboard::ControlProtocol::Request &request : kvo::vboard::ControlProtocol::requests()) {
        QVERIFY2(text.contains(request.example), request.example);
        const Json reply = m_control.request(Json::parse(request.example));
        QVERIFY2(reply.value("ok", false), (std::string(request.example) + " -> " + reply.dump()).c_str());
    }
}

// Runs the tests under a QCoreApplication with no GUI. The moc include that follows is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_BoardControl)
#include "tst_BoardControl.moc"
