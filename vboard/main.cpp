// kvo-vboard: one virtual evaluation board on a pseudo-terminal, announced in the registry and
// controlled through its socket, until SIGINT or SIGTERM.

#include "vboard/ControlProtocol.h"
#include "vboard/ControlServer.h"
#include "vboard/LocalSocket.h"
#include "vboard/RegistryEntry.h"
#include "vboard/Scenario.h"
#include "vboard/VirtualBoard.h"

#include "hip/BoardUsbIds.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// This is the head of the help, and it is also printed after an unknown option. parse handles the
// second usage form before it looks at any other option.
constexpr const char *USAGE = R"(Usage: kvo-vboard [options]
       kvo-vboard --control SOCKET 'JSON'
Runs one virtual evaluation board until interrupted, or sends one control request to a running
board and prints its reply (exit status 0 when the reply says "ok": true).

  --scenario FILE   start-up state as JSON (options below take precedence; keys below)
  --name NAME       board name: registry entry NAME.json, socket NAME.sock (default vboard0)
  --registry DIR    registry folder (default: $KVO_VBOARD_REGISTRY)
  --port PATH       port symlink (default: DIR/NAME.tty)
  --serial NUMBER   USB serial number (default: from the name, vboard0 000001, vboard1 000002)
  --setup SETUP     board set-up, one of --list-setups
  --fw-version V    firmware version, as 1.5.0
  --boot-loader     start in the boot loader (no valid firmware)
  --wire-model      pace both directions at 115200 baud 8N1
  --unplugged       start unplugged (plug through the control socket)
  --list-setups     print the board set-ups and exit
  --control SOCKET  send the JSON request to the board serving SOCKET, print its reply, exit
  --help            print this and exit

Registry: the board announces its port in DIR/NAME.json and takes control requests on
DIR/NAME.sock. Without --registry and without $KVO_VBOARD_REGISTRY it writes no entry and opens
no control socket (the tool, which reads the registry only when that variable is set, would
not list it): its port then lies in a private folder under $TMPDIR or /tmp, printed at the
start.
)";

// Printed only by --help, between USAGE and the control request list; nothing here acts on this
// text.
constexpr const char *APPLICATIONS = R"(
Applications, started by the host's commands in their mode (Default 0x41, Reader 0x47; a start in
another mode is refused with status 0x21, code 0x0004) and sending their events until stopped:
  0x9B Q-factor sweep (Default)        0xEB data blocks over the band, then 0xEC result, repeated
  0x84 switching point (Default)       0xED RSSI of the field each period, DDPC state 0 (high
                                       power) to 1 above the higher threshold, back below the lower
  0x85, 0x86, 0x91 (Default)           DDPC thresholds, signal detector, RF test output: replies
  0x9C 1 EMVCo loopback (Reader)       0xF0 log, 0xE7 steps; short commands by 0x9E records
  0x9C 2 discovery (Reader)            0xE0 each cycle, 0xEA (LPCD), 0xE3 (listening)
  0x9C 3 host card emulation (Reader)  0xE3 when an external reader reads the 0x93 message
  0x9C 4 NDEF (Reader)                 0xEF reads, writes (0x9F arms one), removals
  0x9C 5 FeliCa (Reader)               0xF0 log of the 0x99 test, ending as the outcome says
  0x9C 6 GPIO (Reader)                 0xE9 levels: outputs from 0x87, inputs from the control
The EMVCo loopback, discovery and NDEF find only the tags of the technologies the last polling
record 0x9D polls (every one until a record comes); discovery's listen phase answers the external
reader when the record listens to the reader's technology. A write armed while a tag lies alone
in the field goes to it at once, and a tag the board wrote keeps that message when presented again.
)";

constexpr const char *SCENARIO_KEYS = R"(
Scenario keys (--scenario FILE, one JSON object):
  setup, name, portPath, registryDir, serialNumber, description, ident, bootLoaderIdent,
  firmwareVersion, bootLoaderVersion, developmentFirmware, deviceKind ("reader", "listener"),
  startInBootLoader, startMode, wireModel, portAwayDelayMs, plugged, info {layout, chipOnIcBoard,
  boardTypeName, manufacturer, date, boardId, boardName, appUrl, boardVersion, antennaName,
  siliconName, siliconDesignStep}
  successStatus     status byte of successful replies (0; 32 = 0x20, reader board system)
  modeGating        refuse an application's start outside its mode (true)
  tags              tags in the field: [{"uid": "04A10BFF", "protocol": 4, "technology": 0
                    (0 A, 1 B, 2 F, 3 V, 4 ACM), "bitRatePiccToPcd": 0, "bitRatePcdToPicc": 0,
                    "readOnly": false, "emv": true, "ndef": ...}]; "ndef" is hex bytes or
                    {"type": "url", "code": 4, "uri": "example.com"}, {"type": "text",
                    "language": "en", "text": "Hi"}, {"type": "vcard", "vcard": "BEGIN:VCARD..."},
                    {"type": "empty"} or {"type": "raw", "hex": "D00000"}; without "ndef" the tag
                    holds no message
  qFactor           {"centreHz": 13560000, "q": 30, "samplesPerBlock": 40,
                    "blockIntervalMs": 10, "sweepPauseMs": 200}
  rssi              {"periodMs": 100, "level": null, "swing": null, "swingPeriodMs": 20000,
                    "noise": 30}: the field, an RSSI from level - swing up to level + swing and
                    back each swing period, each reading off by up to the noise; a null level
                    lies midway between the thresholds, a null swing goes 200 past the farther
  discovery         {"cycleMs": 200, "maxEntriesPerFrame": 16 (more: malformed on purpose)}
  emvco             {"cycleMs": 100, "loopLinesPerSecond": 2500}
  felica            {"outcome": "pass" | "fail" | "startFail", "lineIntervalMs": 20}
  externalReader    {"on": false, "technology": 0 (0 A, 1 B, 2 F), "stepMs": 50, "pauseMs": 1000}
  gpio              {"inputs": [0, 0, 0, 0, 0, 0, 0, 0], "periodMs": 0 (only on change)}
)";

// Prints the help in a fixed order. The control request part is read from
// ControlProtocol::requests(), so each request appears with the example and meaning that table
// holds.
void printHelp()
{
    std::fputs(USAGE, stdout);
    std::fputs(APPLICATIONS, stdout);
    std::puts("\nControl requests (one JSON object per line; reply {\"ok\": true, ...} or {\"ok\": false, "
              "\"error\": ...}):");
    for (const auto &request : kvo::vboard::ControlProtocol::requests())
        std::printf("  %s\n      %s\n", request.example, request.meaning);
    std::fputs(SCENARIO_KEYS, stdout);
}

// One request to a board's control socket; prints the reply. The exit status says whether the
// board took the request.
int sendControlRequest(const std::string &socketPath, const std::string &request)
{
    namespace local = kvo::vboard::localsocket;
    // When makeAddress refuses the path, the process ends with failure before any connection is
    // tried.
    sockaddr_un address{};
    if (!local::makeAddress(socketPath, address)) {
        std::fprintf(stderr, "kvo-vboard: the socket path is too long: %s\n", socketPath.c_str());
        return EXIT_FAILURE;
    }
    const int fd = local::connectTo(address);
    if (fd < 0) {
        std::fprintf(stderr, "kvo-vboard: no board serves %s: %s\n", socketPath.c_str(),
                     std::strerror(errno));
        return EXIT_FAILURE;
    }
    std::string reply;
    char byte;
    // The newline ends the request, since the board takes one JSON object per line. If sending
    // fails, the loop below never reads, and the empty reply is then reported as the board not
    // answering.
    const bool sent = local::sendAll(fd, request + '\n');
    // Reads one byte at a time up to the first newline, so only the first reply line is kept. A
    // closed connection or a receive error also stops it, keeping what came so far.
    while (sent && ::recv(fd, &byte, 1, 0) == 1 && byte != '\n')
        reply += byte;
    ::close(fd);
    if (reply.empty()) {
        std::fprintf(stderr, "kvo-vboard: the board at %s did not answer\n", socketPath.c_str());
        return EXIT_FAILURE;
    }
    std::puts(reply.c_str());
    // Success needs the exact unspaced text "ok":true somewhere in the reply, e.g. {"ok":true,...}
    // exits with success and {"ok":false,"error":...} with failure.
    return reply.find("\"ok\":true") != std::string::npos ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Holds what the command line gave. An empty optional leaves the scenario's or the default value
// in place, and each flag can only switch its setting on, or plugging off.
struct Arguments
{
    std::optional<std::string> scenario, name, registry, port, serial, setup, version;
    bool bootLoader = false;
    bool wireModel = false;
    bool unplugged = false;
};

// Parses the command line; exits on --help, --list-setups and on errors.
Arguments parse(int argc, char **argv)
{
    Arguments arguments;
    // Each valued option points at the field it fills. A repeated option overwrites the earlier
    // value, so the last one wins.
    const std::vector<std::pair<const char *, std::optional<std::string> *>> valued{
        {"--scenario", &arguments.scenario}, {"--name", &arguments.name},
        {"--registry", &arguments.registry}, {"--port", &arguments.port},
        {"--serial", &arguments.serial},     {"--setup", &arguments.setup},
        {"--fw-version", &arguments.version}};
    // Options act in order. --help, --control and --list-setups end the process at once, so later
    // arguments are never checked, while an unknown option before them exits with an error first.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            printHelp();
            std::exit(EXIT_SUCCESS);
        }
        if (option == "--control") {
            // --control must be the first argument and be followed by exactly the socket and the
            // request, which makes argc 4; any other arrangement is refused.
            if (argc != 4 || i != 1) {
                std::fprintf(stderr, "kvo-vboard: --control takes the socket and one request alone\n");
                std::exit(EXIT_FAILURE);
            }
            // Exits with the status of the request, and no board is started in this mode.
            std::exit(sendControlRequest(argv[2], argv[3]));
        }
        if (option == "--list-setups") {
            for (const std::string &name : kvo::vboard::setupNames())
                std::puts(name.c_str());
            std::exit(EXIT_SUCCESS);
        }
        if (option == "--boot-loader") {
            arguments.bootLoader = true;
            continue;
        }
        if (option == "--wire-model") {
            arguments.wireModel = true;
            continue;
        }
        if (option == "--unplugged") {
            arguments.unplugged = true;
            continue;
        }
        bool known = false;
        // Every entry is checked even after a match; the names differ, so at most one matches.
        for (const auto &[name, target] : valued) {
            if (option == name) {
                // A valued option given as the last argument ends with an error. Otherwise the
                // next argument becomes its value, even one that starts with --.
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "kvo-vboard: %s needs a value\n", name);
                    std::exit(EXIT_FAILURE);
                }
                *target = argv[++i];
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "kvo-vboard: unknown option %s\n%s", option.c_str(), USAGE);
            std::exit(EXIT_FAILURE);
        }
    }
    return arguments;
}

// Layers the settings. The registry environment variable forms the base, the scenario file (when
// given) is loaded with that base, and then each command-line option replaces the matching value.
kvo::vboard::Scenario scenarioFrom(const Arguments &arguments)
{
    using kvo::vboard::Scenario;
    kvo::vboard::BoardOptions base;
    if (const char *registry = std::getenv(kvo::usb::REGISTRY_ENV))
        base.registryDir = registry;
    Scenario scenario = arguments.scenario ? Scenario::load(*arguments.scenario, base) : Scenario{base};
    kvo::vboard::BoardOptions &options = scenario.options;
    // The set-up is applied before the single options below, so an explicit option still replaces
    // any value the set-up wrote.
    if (arguments.setup && !kvo::vboard::applySetup(options, *arguments.setup))
        throw std::runtime_error("Unknown board set-up \"" + *arguments.setup + "\" (see --list-setups)");
    if (arguments.name)
        options.name = *arguments.name;
    if (arguments.registry)
        options.registryDir = *arguments.registry;
    if (arguments.port)
        options.portPath = *arguments.port;
    if (arguments.serial)
        options.serialNumber = *arguments.serial;
    if (arguments.version)
        options.firmwareVersion = *arguments.version;
    // Flags only add: a scenario that starts in the boot loader or uses the wire model cannot be
    // switched back from the command line.
    options.startInBootLoader = options.startInBootLoader || arguments.bootLoader;
    options.wireModel = options.wireModel || arguments.wireModel;
    // Likewise --unplugged can only keep the board unplugged; it never plugs one that the scenario
    // leaves unplugged.
    scenario.plugged = scenario.plugged && !arguments.unplugged;
    return scenario;
}

} // namespace

int main(int argc, char **argv)
{
    // Parsing comes first, because it may print and exit before any board or thread exists.
    const Arguments arguments = parse(argc, argv);

    // Blocked before any thread starts, so every thread leaves them to sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Without this, the default action of SIGINT or SIGTERM would end the process at once,
    // skipping the destructors that run when main returns.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Any exception from the scenario, the board, the control socket or plugging is printed as one
    // line, and the process ends with failure.
    try {
        const kvo::vboard::Scenario scenario = scenarioFrom(arguments);
        // The board is declared before the control server that refers to it. On leaving this block
        // the server is therefore destroyed first and never outlives the board.
        kvo::vboard::VirtualBoard board(scenario.options);
        std::unique_ptr<kvo::vboard::ControlServer> control;
        // An empty registry folder means none was given, and then no control socket is opened.
        if (!scenario.options.registryDir.empty()) {
            control = std::make_unique<kvo::vboard::ControlServer>(
                board,
                scenario.options.registryDir + '/' + scenario.options.name + kvo::usb::CONTROL_SOCKET_SUFFIX);
            std::string error;
            // The registry folder is made by the first plug; the socket may come first.
            if (!kvo::vboard::RegistryEntry::makeDirectory(scenario.options.registryDir, &error) ||
                !control->start(&error))
                throw std::runtime_error(error);
        }
        // An unplugged board stays so until a plug request comes through the control socket.
        if (scenario.plugged) {
            std::string error;
            if (!board.plug(&error))
                throw std::runtime_error("Cannot plug the board: " + error);
        }
        // One line names the port, and the socket when one is open, so a caller can read where to
        // connect.
        std::printf("kvo-vboard %s: port %s%s%s\n", scenario.options.name.c_str(), board.portPath().c_str(),
                    control ? ", control " : "", control ? control->socketPath().c_str() : "");
        // Flushed because stdout to a pipe is fully buffered, and the process may then wait a long
        // time in sigwait.
        std::fflush(stdout);

        int signal = 0;
        // Blocks until SIGINT or SIGTERM arrives. Which signal came is not used, and both end the
        // board with success.
        sigwait(&stopSignals, &signal);
        return EXIT_SUCCESS;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kvo-vboard: %s\n", e.what());
        return EXIT_FAILURE;
    }
}
