/*
 * Tests the online manual's address and the online check. manualUrl makes an https address on
 * MANUAL_HOST whose path carries the given version, or "latest" when it is empty.
 * PlatformUtilsLinux is given a host name, a port and a time-out, and its isOnline is checked
 * against loopback sockets that accept, refuse or never answer, and against a name that does not
 * resolve, each within bounded time. The last test runs the platform's own check against the real
 * network and bounds only its duration.
 */
#include "app/PlatformUtils.h"
#include "app/PlatformUtilsLinux.h"
#include "app/onlinehelp.h"
#include "support/RunTimeout.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using kvo::ui::PlatformUtilsLinux;
using namespace std::chrono_literals;

namespace {

// A TCP socket bound to a free loopback port: listening with the given backlog, or only bound, so
// that connections to it are refused.
class LoopbackPort
{
public:
    // A negative backlog leaves the socket bound but not listening, so connections are refused.
    explicit LoopbackPort(int backlog)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address is left with port 0, so bind picks a free port, which getsockname then reads
        // back; any failing step leaves m_port at 0, which the test checks.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            (backlog >= 0 && ::listen(m_fd, backlog) != 0) ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    // Clients are closed first, then the socket they connected to.
    ~LoopbackPort()
    {
        for (int fd : m_clients)
            ::close(fd);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackPort(const LoopbackPort &) = delete;
    LoopbackPort &operator=(const LoopbackPort &) = delete;

    uint16_t port() const { return m_port; }

    // Connects a client that is never accepted; true once the connection is made.
    bool connectClient()
    {
        // Non-blocking, so connect returns at once and the wait below has its own bound of 2000
        // ms.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Kept before the connect is tried, so the destructor closes it even if the connection
        // fails.
        m_clients.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        // The kernel completes the handshake into the backlog without an accept, so the socket
        // becomes writable once the client is connected.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return true;
        pollfd writable{fd, POLLOUT, 0};
        // errno is read before poll runs, so it is still the one left by connect.
        return errno == EINPROGRESS && ::poll(&writable, 1, 2000) == 1;
    }

private:
    int m_fd;
    uint16_t m_port = 0;
    std::vector<int> m_clients;
};

// The four states of the target that onlineCheck compares.
enum class Host { Listening, Refusing, Unanswering, Unresolvable };

} // namespace

// Lets Host be used as a column of test data.
Q_DECLARE_METATYPE(Host)

class tst_OnlineHelp : public QObject
{
    Q_OBJECT
private slots:
    void manualAddress_data();
    void manualAddress();
    void onlineCheck_data();
    void onlineCheck();
    void manualHostCheckEndsInTime();
};

void tst_OnlineHelp::manualAddress_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("path");
    QTest::newRow("this version") << "1.5.0"
                                  << "/KVO7xxK_MOX_Config_Tool/v1.5.0/user_manual/index.html";
    QTest::newRow("no version") << ""
                                << "/KVO7xxK_MOX_Config_Tool/latest/user_manual/index.html";
}

void tst_OnlineHelp::manualAddress()
{
    QFETCH(QString, version);
    QFETCH(QString, path);
    const QUrl manual = kvo::ui::manualUrl(version);
    QVERIFY(manual.isValid());
    QCOMPARE(manual.scheme(), QStringLiteral("https"));
    QCOMPARE(manual.host(), kvo::ui::MANUAL_HOST);
    QVERIFY2(manual.path().endsWith(path), qPrintable(manual.toString()));
}

void tst_OnlineHelp::onlineCheck_data()
{
    QTest::addColumn<Host>("host");
    QTest::addColumn<bool>("online");
    QTest::newRow("host accepts") << Host::Listening << true;
    QTest::newRow("host refuses") << Host::Refusing << false;
    QTest::newRow("host never answers") << Host::Unanswering << false;
    QTest::newRow("name does not resolve") << Host::Unresolvable << false;
}

void tst_OnlineHelp::onlineCheck()
{
    QFETCH(Host, host);
    QFETCH(bool, online);
    constexpr std::chrono::milliseconds timeout = 400ms;
    // A backlog of 0 holds one connection that nobody accepts; the next one gets no answer.
    LoopbackPort target(host == Host::Refusing ? -1 : 0);
    // Port 0 means the socket could not be set up.
    QVERIFY(target.port() != 0);
    if (host == Host::Unanswering)
        QVERIFY(target.connectClient());
    const QString name =
        host == Host::Unresolvable ? QStringLiteral("manual.invalid") : QStringLiteral("127.0.0.1");

    const PlatformUtilsLinux platform(name, target.port(), timeout);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(platform.isOnline(), online);
    const qint64 elapsedMs = clock.elapsed();
    // Only the host that never answers waits out the time-out; none waits for the system's own
    // time-outs, which for a connection that is never accepted last minutes.
    if (host == Host::Unanswering)
        QVERIFY2(elapsedMs >= timeout.count() - 20, qPrintable(QString::number(elapsedMs)));
    // Every case ends within its time-out plus the shared run margin.
    QVERIFY2(elapsedMs < timeout.count() + RUN_TIMEOUT_MS, qPrintable(QString::number(elapsedMs)));
}

void tst_OnlineHelp::manualHostCheckEndsInTime()
{
    // Whatever the network here does, the answer comes within the platform's time-out.
    const std::unique_ptr<kvo::ui::PlatformUtils> platform = kvo::ui::createPlatformUtils();
    QElapsedTimer clock;
    clock.start();
    std::ignore = platform->isOnline();
    QVERIFY2(clock.elapsed() < PlatformUtilsLinux::ONLINE_CHECK_TIMEOUT.count() + RUN_TIMEOUT_MS,
             qPrintable(QString::number(clock.elapsed())));
}

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(tst_OnlineHelp)
#include "tst_OnlineHelp.moc"
