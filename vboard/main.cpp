// kvo-vboard: one virtual evaluation board on a pseudo-terminal, announced in the registry and
// controlled through its socket, until SIGINT or SIGTERM.

#include "vboard/ControlServer.h"
#include "vboard/RegistryEntry.h"
#include "vboard/Scenario.h"
#include "vboard/VirtualBoard.h"

#include "hip/BoardUsbIds.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *USAGE = R"(Usage: kvo-vboard [options]
Runs one virtual evaluation board until interrupted.

  --scenario FILE   start-up state as JSON (options below take precedence)
  --name NAME       board name: registry entry NAME.json, socket NAME.sock (default vboard0)
  --registry DIR    registry folder (default: $KVO_VBOARD_REGISTRY)
  --port PATH       port symlink (default: DIR/NAME.tty)
  --setup SETUP     board set-up, one of --list-setups
  --fw-version V    firmware version, as 1.5.0
  --boot-loader     start in the boot loader (no valid firmware)
  --wire-model      pace both directions at 115200 baud 8N1
  --unplugged       start unplugged (plug through the control socket)
  --list-setups     print the board set-ups and exit
  --help            print this and exit
)";

struct Arguments
{
    std::optional<std::string> scenario, name, registry, port, setup, version;
    bool bootLoader = false;
    bool wireModel = false;
    bool unplugged = false;
};

// Parses the command line; exits on --help, --list-setups and on errors.
Arguments parse(int argc, char **argv)
{
    Arguments arguments;
    const std::vector<std::pair<const char *, std::optional<std::string> *>> valued{
        {"--scenario", &arguments.scenario}, {"--name", &arguments.name},
        {"--registry", &arguments.registry}, {"--port", &arguments.port},
        {"--setup", &arguments.setup},       {"--fw-version", &arguments.version}};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(EXIT_SUCCESS);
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
        for (const auto &[name, target] : valued) {
            if (option == name) {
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

kvo::vboard::Scenario scenarioFrom(const Arguments &arguments)
{
    using kvo::vboard::Scenario;
    kvo::vboard::BoardOptions base;
    if (const char *registry = std::getenv(kvo::usb::REGISTRY_ENV))
        base.registryDir = registry;
    Scenario scenario = arguments.scenario ? Scenario::load(*arguments.scenario, base) : Scenario{base};
    kvo::vboard::BoardOptions &options = scenario.options;
    if (arguments.setup && !kvo::vboard::applySetup(options, *arguments.setup))
        throw std::runtime_error("Unknown board set-up \"" + *arguments.setup + "\" (see --list-setups)");
    if (arguments.name)
        options.name = *arguments.name;
    if (arguments.registry)
        options.registryDir = *arguments.registry;
    if (arguments.port)
        options.portPath = *arguments.port;
    if (arguments.version)
        options.firmwareVersion = *arguments.version;
    options.startInBootLoader = options.startInBootLoader || arguments.bootLoader;
    options.wireModel = options.wireModel || arguments.wireModel;
    scenario.plugged = scenario.plugged && !arguments.unplugged;
    return scenario;
}

} // namespace

int main(int argc, char **argv)
{
    const Arguments arguments = parse(argc, argv);

    // Blocked before any thread starts, so every thread leaves them to sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const kvo::vboard::Scenario scenario = scenarioFrom(arguments);
        kvo::vboard::VirtualBoard board(scenario.options);
        std::unique_ptr<kvo::vboard::ControlServer> control;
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
        if (scenario.plugged) {
            std::string error;
            if (!board.plug(&error))
                throw std::runtime_error("Cannot plug the board: " + error);
        }
        std::printf("kvo-vboard %s: port %s%s%s\n", scenario.options.name.c_str(), board.portPath().c_str(),
                    control ? ", control " : "", control ? control->socketPath().c_str() : "");
        std::fflush(stdout);

        int signal = 0;
        sigwait(&stopSignals, &signal);
        return EXIT_SUCCESS;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kvo-vboard: %s\n", e.what());
        return EXIT_FAILURE;
    }
}
