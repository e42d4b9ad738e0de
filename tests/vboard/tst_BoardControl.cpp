#include "PtyClient.h"

#include "vboard/ControlServer.h"
#include "vboard/Scenario.h"
#include "vboard/VirtualBoard.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
    ~ControlClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connect(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
        return ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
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
    Json request(const Json &request)
    {
        return Json::parse(requestRaw(QByteArray::fromStdString(request.dump())).toStdString());
    }

private:
    int m_fd = -1;
};

bool succeeded(const Json &reply)
{
    return reply.is_object() && reply.value("ok", false) && reply.size() == 1;
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

} // namespace

class tst_BoardControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scenario_data();
    void scenario();
    void scenarioReachesTheBoard();

    void requestErrors_data();
    void requestErrors();
    void controlReachesTheBoard();
    void socketIsPrivateAndSingle();

    void executableAnnouncesAndCleansUp();

private:
    void startControlled();

    std::unique_ptr<QTemporaryDir> m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    std::unique_ptr<ControlServer> m_server;
    PtyClient m_pty;
    ControlClient m_control;
};

void tst_BoardControl::init()
{
    m_registry = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid());
}

void tst_BoardControl::cleanup()
{
    m_pty.close();
    m_server.reset();
    m_board.reset();
    m_registry.reset();
}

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

void tst_BoardControl::scenario_data()
{
    QTest::addColumn<QString>("file"); // a fixture, or empty for the inline text
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // what the error names; empty = loads

    QTest::newRow("stacked set-up file") << "vboard-stacked-kvo741k.json" << QByteArray() << "";
    QTest::newRow("empty object") << "" << QByteArray("{}") << "";
    QTest::newRow("broken file") << "vboard-broken.json" << QByteArray() << "not valid JSON";
    QTest::newRow("missing file") << "vboard-none.json" << QByteArray() << "Cannot open";
    QTest::newRow("misspelt key") << "" << QByteArray(R"({"firmwareVersoin": "1.5.0"})") << "firmwareVersoin";
    QTest::newRow("misspelt info key")
        << "" << QByteArray(R"({"info": {"silicon": "KVO731K"}})") << "silicon";
    QTest::newRow("flag as text") << "" << QByteArray(R"({"wireModel": "yes"})") << "wireModel";
    QTest::newRow("mode out of range") << "" << QByteArray(R"({"startMode": 300})") << "startMode";
    QTest::newRow("unknown set-up") << "" << QByteArray(R"({"setup": "KVO7XXKEB+KVO799K+x"})") << "KVO799K";
    QTest::newRow("unknown layout") << "" << QByteArray(R"({"info": {"layout": "long"}})") << "layout";
    QTest::newRow("not an object") << "" << QByteArray(R"([1, 2])") << "object";
}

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

void tst_BoardControl::scenarioReachesTheBoard()
{
    BoardOptions base;
    base.registryDir = m_registry->path().toStdString();
    const Scenario scenario = Scenario::load(KVO_TEST_DATA_DIR "/vboard-stacked-kvo741k.json", base);
    QVERIFY(!scenario.plugged);
    QVERIFY(scenario.options.wireModel);
    QCOMPARE(scenario.options.portAwayDelay, std::chrono::milliseconds(500));
    QCOMPARE(scenario.options.registryDir, base.registryDir);

    m_board = std::make_unique<VirtualBoard>(scenario.options);
    QVERIFY(m_board->plug());
    QVERIFY(m_pty.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010402")));
    const QByteArray mcu = m_pty.transact(QByteArray::fromHex("A6020001"));
    const QByteArray ic = m_pty.transact(QByteArray::fromHex("A6020002"));
    QCOMPARE(mcu.mid(1 + 155, 7), QByteArray(7, '\0')); // the MCU board leaves the chip open
    QCOMPARE(ic.mid(1 + 155, 8), QByteArray("KVO741K", 8));
    QCOMPARE(mcu.mid(1 + 115, 2), QByteArray("C", 2));

    // A version the board cannot report is refused when the board is made.
    BoardOptions badVersion = scenario.options;
    badVersion.firmwareVersion = "1.5";
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, VirtualBoard{badVersion});
}

void tst_BoardControl::requestErrors_data()
{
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
    QTest::newRow("event too long") << QByteArray(R"({"command": "injectEvent", "code": 1, "payload": ")" +
                                                  QByteArray(255 * 2, 'A') + "\"}")
                                    << "254";
    QTest::newRow("bad info key") << QByteArray(R"({"command": "setInfo", "info": {"chip": "X"}})") << "chip";
}

void tst_BoardControl::requestErrors()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, error);
    startControlled();
    const Json reply = Json::parse(m_control.requestRaw(request).toStdString());
    QCOMPARE(reply.value("ok", true), false);
    const QString text = QString::fromStdString(reply.value("error", std::string()));
    QVERIFY2(text.contains(error), qPrintable(text));
    // The board is unchanged and still answers.
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010500")));
}

void tst_BoardControl::controlReachesTheBoard()
{
    startControlled();
    QVERIFY(succeeded(m_control.request({{"command", "setFirmwareVersion"}, {"version", "1.4.2"}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010402")));
    QVERIFY(succeeded(m_control.request({{"command", "setIdent"}, {"ident", "KVO716KIOTEB"}})));
    QCOMPARE(m_pty.transact(QByteArray::fromHex("A1020001")).mid(3), QByteArray("KVO716KIOTEB", 13));
    QVERIFY(succeeded(m_control.request({{"command", "setInfo"}, {"info", {{"siliconName", "KVO716K"}}}})));
    QCOMPARE(m_pty.transact(QByteArray::fromHex("A6020001")).mid(1 + 155, 8), QByteArray("KVO716K", 8));

    QVERIFY(succeeded(m_control.request(
        {{"command", "answerNext"}, {"commandId", 0xA3}, {"status", 0x21}, {"code", 0x0004}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A3020047"))), hex(QByteArray::fromHex("05A3FF210004")));
    QVERIFY(
        succeeded(m_control.request({{"command", "answerNext"}, {"commandId", 0xA2}, {"body", "A2 FF 00"}})));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))), hex(QByteArray::fromHex("03A2FF00")));
    QVERIFY(succeeded(m_control.request({{"command", "cutNextReply"}, {"keep", 2}})));
    QVERIFY(m_pty.write(QByteArray::fromHex("A20100")));
    QCOMPARE(hex(m_pty.read(8, 300)), hex(QByteArray::fromHex("07A2")));
    QVERIFY(succeeded(m_control.request({{"command", "dropNextReply"}})));
    QVERIFY(m_pty.write(QByteArray::fromHex("A20100")));
    QCOMPARE(m_pty.read(1, 300), QByteArray());
    QVERIFY(succeeded(m_control.request({{"command", "injectEvent"}, {"code", 0xEE}, {"payload", "03"}})));
    QCOMPARE(hex(m_pty.readFrame()), hex(QByteArray::fromHex("03EEF003")));
    QVERIFY(succeeded(m_control.request({{"command", "sendRaw"}, {"hex", "00ff"}})));
    QCOMPARE(hex(m_pty.read(2, 500)), hex(QByteArray::fromHex("00FF")));
    QVERIFY(succeeded(m_control.request({{"command", "failBlock"}, {"index", 0}})));

    const Json status = m_control.request({{"command", "status"}});
    QCOMPARE(status.value("firmwareVersion", ""), std::string("1.4.2"));
    QCOMPARE(status.value("bootLoader", true), false);
    QCOMPARE(status.value("rfConfigCrc", 0), 0xFFFF);
    QCOMPARE(status.value("port", ""), m_board->portPath());

    const Json transcript = m_control.request({{"command", "transcript"}});
    const Json &entries = transcript.at("entries");
    QVERIFY(entries.size() >= 2);
    QCOMPARE(entries[0].value("from", ""), std::string("host"));
    QCOMPARE(entries[0].value("frame", ""), std::string("A2 01 00"));
    QCOMPARE(entries[1].value("from", ""), std::string("board"));
    QCOMPARE(entries[1].value("frame", ""), std::string("07 A2 FF 00 01 01 04 02"));
    QVERIFY(entries[1].value("timeMs", -1.0) >= entries[0].value("timeMs", -1.0));
    QVERIFY(succeeded(m_control.request({{"command", "clearTranscript"}})));
    QVERIFY(m_control.request({{"command", "transcript"}}).at("entries").empty());

    QVERIFY(succeeded(m_control.request({{"command", "unplug"}})));
    QVERIFY(m_pty.hungUp(1000));
    QCOMPARE(m_control.request({{"command", "status"}}).value("plugged", true), false);
    QVERIFY(succeeded(m_control.request({{"command", "plug"}})));
    m_pty.close();
    QVERIFY(m_pty.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(hex(m_pty.transact(QByteArray::fromHex("A20100"))),
             hex(QByteArray::fromHex("07A2FF0001010402")));
}

void tst_BoardControl::socketIsPrivateAndSingle()
{
    startControlled();
    const QString path = QString::fromStdString(m_server->socketPath());
    QCOMPARE(QFileInfo(path).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFileDevice::Permissions());

    // A second board of the same name does not take over a live socket...
    ControlServer second(*m_board, path.toStdString());
    std::string error;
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
    ControlServer third(*m_board, path.toStdString());
    QVERIFY2(third.start(&error), error.c_str());
    ControlClient client;
    QVERIFY(client.connect(path));
    QCOMPARE(client.request({{"command", "status"}}).value("plugged", false), true);

    // A file that is not a socket is left alone.
    QFile plain(m_registry->filePath("other.sock"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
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
    process.start(KVO_VBOARD_EXECUTABLE,
                  {"--name", "bench", "--setup", "KVO7XXKEB+KVO741K+50x50_T2_W075_G025"});
    QVERIFY(process.waitForStarted());
    const QString entry = m_registry->filePath("bench.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(entry), 5000);
    QVERIFY(QFileInfo::exists(m_registry->filePath("bench.sock")));

    QVERIFY(m_pty.open(m_registry->filePath("bench.tty")));
    QCOMPARE(m_pty.transact(QByteArray::fromHex("A6020001")).mid(1 + 155, 8), QByteArray("KVO741K", 8));
    ControlClient control;
    QVERIFY(control.connect(m_registry->filePath("bench.sock")));
    QCOMPARE(control.request({{"command", "unplug"}}).value("ok", false), true);
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(control.request({{"command", "plug"}}).value("ok", false), true);
    QVERIFY(QFile::exists(entry));

    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!QFileInfo::exists(m_registry->filePath("bench.sock")));
    QVERIFY(!QFileInfo(m_registry->filePath("bench.tty")).isSymLink());
}

QTEST_GUILESS_MAIN(tst_BoardControl)
#include "tst_BoardControl.moc"
