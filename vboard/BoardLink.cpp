#include "vboard/BoardLink.h"

#include "hip/SerialLine.h"
#include "vboard/Frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace kvo::vboard {

namespace {

using Clock = BoardLink::Clock;

// While no process has the slave open the master reports a hang-up at once, so it is looked at
// again after this long instead of being polled.
constexpr std::chrono::milliseconds CLOSED_PORT_CHECK{5};

// A real board has a processor of its own. On a busy host the I/O thread would wait its turn at
// every wake-up and the board's answers would be late by the host's scheduling, not the wire.
// It sleeps in poll between frames, so the priority costs the other threads next to nothing.
// Set by the thread that starts it, which holds the lock the new thread takes first, so that it
// holds before the new thread does anything; false where the system refuses it.
bool setRealTimePriority(pthread_t thread)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return ::pthread_setschedparam(thread, SCHED_FIFO, &param) == 0;
}

// The fallback, which only the thread itself can set, as only it knows its id. Where the system
// allows neither, the board keeps the default.
void raiseOwnNiceness()
{
    std::ignore = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10);
}

std::string privateDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kvo-vboard-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a folder for the board's port in " + pattern);
    return pattern;
}

// Absolute, since the registry entry hands it to processes that may run elsewhere.
std::string resolvePortPath(const BoardOptions &options, std::string &privateDir)
{
    std::string path;
    if (!options.portPath.empty())
        path = options.portPath;
    else if (!options.registryDir.empty())
        path = options.registryDir + '/' + options.name + ".tty";
    else
        path = (privateDir = privateDirectory()) + '/' + options.name + ".tty";
    return std::filesystem::absolute(path).lexically_normal().string();
}

} // namespace

BoardLink::BoardLink(BoardOptions options)
    : m_options(std::move(options))
    , m_port(resolvePortPath(m_options, m_privateDir))
    , m_core(m_options)
{
    if (!m_options.registryDir.empty())
        m_entry.emplace(m_options.registryDir, m_options.name);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Cannot create the board's wake-up pipe");
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    // A host writes its first command as soon as plug() returns, and a busy machine can leave a
    // new thread waiting seconds for its first turn: the board is handed out only once its thread
    // runs, with its priority.
    std::unique_lock lock(m_mutex);
    m_thread = std::thread([this] { run(); });
    m_realTime = setRealTimePriority(m_thread.native_handle());
    m_threadStarted.wait(lock, [this] { return m_running; });
}

BoardLink::~BoardLink()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        closePort();
    }
    wake();
    m_thread.join();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    if (!m_privateDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_privateDir, ignored);
    }
}

bool BoardLink::plug(std::string *error)
{
    std::lock_guard lock(m_mutex);
    m_restartAt.reset();
    m_returnAt.reset();
    if (m_plugged)
        return true;
    m_core.powerUp();
    const bool plugged = openPort(error);
    wake();
    return plugged;
}

void BoardLink::unplug()
{
    std::lock_guard lock(m_mutex);
    m_restartAt.reset();
    m_returnAt.reset();
    closePort();
    wake();
}

bool BoardLink::isPlugged() const
{
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

bool BoardLink::waitUntilPlugged(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_pluggedChanged.wait_for(lock, timeout, [this] { return m_plugged; });
}

bool BoardLink::hasHost() const
{
    std::lock_guard lock(m_mutex);
    return m_hostOpen;
}

std::size_t BoardLink::unsentBytes() const
{
    std::lock_guard lock(m_mutex);
    return backlog();
}

int BoardLink::restarts() const
{
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

void BoardLink::dropNextReply()
{
    std::lock_guard lock(m_mutex);
    m_dropNext = true;
}

void BoardLink::cutNextReply(std::size_t keepBytes)
{
    std::lock_guard lock(m_mutex);
    m_cutNext = keepBytes;
}

void BoardLink::delayNextReply(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delayNext = delay;
}

void BoardLink::stall(std::chrono::milliseconds duration)
{
    // The I/O thread needs the lock for everything it does, so it stands still meanwhile.
    std::lock_guard lock(m_mutex);
    std::this_thread::sleep_for(duration);
}

void BoardLink::send(std::vector<uint8_t> bytes, std::string note)
{
    std::lock_guard lock(m_mutex);
    if (!m_plugged || bytes.empty())
        return;
    m_toHost.push_back(
        {std::move(bytes), Clock::now(), std::move(note), CoreReply::After::Nothing, 0, std::nullopt, -1});
    wake();
}

std::vector<TranscriptEntry> BoardLink::transcript() const
{
    std::lock_guard lock(m_mutex);
    return {m_transcript.begin(), m_transcript.end()};
}

void BoardLink::clearTranscript()
{
    std::lock_guard lock(m_mutex);
    m_transcript.clear();
}

bool BoardLink::openPort(std::string *error)
{
    std::string reason;
    const bool opened =
        (!m_entry || RegistryEntry::makeDirectory(m_options.registryDir, &reason)) && m_port.open(&reason) &&
        (!m_entry ||
         m_entry->write({m_port.linkPath(), m_options.serialNumber, m_options.usbDescription}, &reason));
    if (!opened) {
        m_port.close();
        if (error)
            *error = reason;
        return false;
    }
    setPlugged(true);
    return true;
}

void BoardLink::closePort()
{
    if (!m_plugged)
        return;
    // The entry goes first: a host that sees the port vanish must not find it listed any more.
    if (m_entry)
        m_entry->remove();
    m_port.close();
    setPlugged(false);
}

void BoardLink::setPlugged(bool plugged)
{
    m_plugged = plugged;
    m_hostOpen = false;
    ++m_generation;
    m_framer.reset();
    m_fromHost.clear();
    m_toHost.clear();
    m_txBlocked = false;
    m_answerReads.reset();
    m_pluggedChanged.notify_all();
}

void BoardLink::wake()
{
    const char byte = 1;
    std::ignore = ::write(m_wakeWrite, &byte, 1);
}

void BoardLink::run()
{
    std::unique_lock lock(m_mutex);
    if (!m_realTime)
        raiseOwnNiceness();
    m_running = true;
    m_threadStarted.notify_all();
    while (!m_stopping) {
        Clock::time_point now = Clock::now();
        serviceTimers(now);
        if (m_plugged) {
            const bool slaveClosed = m_port.slaveClosed();
            if (!m_hostOpen && !slaveClosed)
                m_hostOpen = true;
            else if (m_hostOpen && slaveClosed)
                noteHostClosed();
        }
        deliverHostFrames(now);
        serviceApplications(now);
        writeHost(now);

        // Descriptors left at -1 are passed over.
        pollfd fds[3] = {{m_wakeRead, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
        if (m_plugged && m_hostOpen) {
            fds[1] = {m_port.masterFd(), POLLIN, 0};
            if (m_txBlocked)
                fds[1].events |= POLLOUT; // the pty could not take all that was due
        }
        if (m_restartAt && m_answerReads && !m_answerRead)
            fds[2] = {m_answerReads->fd(), POLLIN, 0};
        std::optional<Clock::time_point> deadline = nextDeadline();
        if (m_plugged && !m_hostOpen) {
            const auto check = now + CLOSED_PORT_CHECK;
            deadline = deadline ? std::min(*deadline, check) : check;
        }
        timespec timeout{};
        timespec *timeoutPointer = nullptr;
        if (deadline) {
            const auto wait = std::max(std::chrono::nanoseconds::zero(), *deadline - now);
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
            timeoutPointer = &timeout;
        }
        const unsigned long generation = m_generation;

        lock.unlock();
        const int ready = ::ppoll(fds, 3, timeoutPointer, nullptr);
        lock.lock();

        if (ready > 0 && (fds[0].revents & POLLIN)) {
            char drain[64];
            while (::read(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (ready > 0 && generation == m_generation) {
            if (fds[1].revents & POLLIN)
                readHost(Clock::now());
            if (fds[1].revents & POLLHUP)
                noteHostClosed();
            if ((fds[2].revents & POLLIN) && m_answerReads && m_answerReads->takeReads())
                noteAnswerRead(Clock::now());
        }
    }
}

void BoardLink::readHost(Clock::time_point now)
{
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_port.masterFd(), buffer, sizeof buffer);
        if (count <= 0)
            return;
        // Each byte is stamped with the time it is through the wire and framed at once, so the
        // frame is handled once, when it is whole, and not a wake-up per byte.
        for (ssize_t i = 0; i < count; ++i) {
            Clock::time_point arrival = now;
            if (m_options.wireModel) {
                arrival = std::max(now, m_rxLineFree) + kvo::serial::lineTime(1);
                m_rxLineFree = arrival;
            }
            if (auto frame = m_framer.push(buffer[i], arrival))
                m_fromHost.push_back({std::move(*frame), arrival, now});
        }
    }
}

void BoardLink::deliverHostFrames(Clock::time_point now)
{
    while (!m_fromHost.empty() && m_fromHost.front().arrival <= now) {
        const InFrame frame = std::move(m_fromHost.front());
        m_fromHost.pop_front();
        handleFrame(frame);
    }
    if (std::vector<uint8_t> dropped = m_framer.expire(now); !dropped.empty())
        record({now, true, std::move(dropped), "incomplete frame dropped", now});
}

void BoardLink::handleFrame(const InFrame &frame)
{
    CoreReply reply = m_core.handle(frame.bytes, frame.arrival);
    std::string note = reply.note;
    if (m_dropNext && !reply.frame.empty())
        note += " (reply dropped)";
    record({frame.arrival, true, frame.bytes, std::move(note), frame.read});
    dropEvents(reply.stoppedSources);
    queueReply(std::move(reply), frame.arrival);
}

void BoardLink::dropEvents(const std::vector<int> &sources)
{
    if (sources.empty())
        return;
    // A frame already on its way stays whole; the rest of a stopped application's events is gone.
    std::erase_if(m_toHost, [&sources](const OutFrame &frame) {
        return !frame.start && frame.written == 0 &&
               std::find(sources.begin(), sources.end(), frame.source) != sources.end();
    });
}

void BoardLink::serviceApplications(Clock::time_point now)
{
    const std::size_t waiting = backlog();
    if (!m_plugged || waiting >= EVENT_BACKLOG)
        return;
    const auto due = m_core.nextEventDue();
    if (!due || *due > now)
        return;
    std::vector<BoardEvent> events;
    m_core.emitDueEvents(now, EVENT_BACKLOG - waiting, events);
    for (BoardEvent &event : events)
        m_toHost.push_back({std::move(event.frame), now, std::move(event.note), CoreReply::After::Nothing, 0,
                            std::nullopt, event.source});
}

std::size_t BoardLink::backlog() const
{
    std::size_t bytes = 0;
    for (const OutFrame &frame : m_toHost)
        bytes += frame.bytes.size() - frame.written;
    return bytes;
}

void BoardLink::queueReply(CoreReply reply, Clock::time_point now)
{
    if (reply.frame.empty())
        return;
    OutFrame out{std::move(reply.frame), now, {}, reply.after, 0, std::nullopt, -1};
    if (m_dropNext) {
        m_dropNext = false;
        out.bytes.clear();
    }
    if (m_cutNext) {
        if (*m_cutNext < out.bytes.size()) {
            out.note = "cut from " + std::to_string(out.bytes.size()) + " bytes";
            out.bytes.resize(*m_cutNext);
        }
        m_cutNext.reset();
    }
    if (m_delayNext) {
        out.notBefore += *m_delayNext;
        out.note +=
            (out.note.empty() ? "" : ", ") + ("delayed " + std::to_string(m_delayNext->count()) + " ms");
        m_delayNext.reset();
    }
    if (out.bytes.empty()) {
        frameDone(out, now, std::nullopt);
        return;
    }
    if (out.after != CoreReply::After::Nothing) {
        // Watched from before the answer goes out, so no read of it can come unseen.
        m_answerReads.emplace(m_port.linkPath());
        if (!m_answerReads->isValid())
            m_answerReads.reset();
        m_answerRead = false;
    }
    m_toHost.push_back(std::move(out));
}

void BoardLink::writeHost(Clock::time_point now)
{
    while (m_plugged && !m_toHost.empty()) {
        OutFrame &frame = m_toHost.front();
        if (now < frame.notBefore)
            return;
        if (!m_hostOpen) { // nobody listens: the bytes are lost, as on a closed port
            OutFrame lost = std::move(frame);
            m_toHost.pop_front();
            frameDone(lost, now, std::nullopt);
            continue;
        }
        if (m_options.wireModel) {
            // The line's time is kept from when the frame was ready, not from when this thread
            // got to it, so a late wake-up catches up instead of adding to every later frame.
            if (!frame.start)
                frame.start = std::max(frame.notBefore, m_txLineFree);
            // A board on USB hands the host whole frames: this one goes out once its last byte
            // would have crossed the wire, never a byte at a time with the gaps of this thread's
            // scheduling between them.
            if (now < *frame.start + kvo::serial::lineTime(frame.bytes.size()))
                return;
        }
        m_txBlocked = false;
        // Reads reported so far took what went before this answer.
        if (frame.after != CoreReply::After::Nothing && frame.written == 0 && m_answerReads)
            std::ignore = m_answerReads->takeReads();
        const ssize_t count = ::write(m_port.masterFd(), frame.bytes.data() + frame.written,
                                      frame.bytes.size() - frame.written);
        if (count > 0)
            frame.written += static_cast<std::size_t>(count);
        if (frame.written < frame.bytes.size()) {
            m_txBlocked = true; // the pty is full: the rest goes as soon as the host reads
            return;
        }
        // Without the wire model a frame is through the wire once it is ready; a later write is
        // this thread's lateness, as under the model.
        const Clock::time_point done =
            m_options.wireModel ? *frame.start + kvo::serial::lineTime(frame.bytes.size()) : frame.notBefore;
        m_txLineFree = done;
        OutFrame sent = std::move(frame);
        m_toHost.pop_front();
        frameDone(sent, done, Clock::now());
    }
}

void BoardLink::frameDone(OutFrame &frame, Clock::time_point time, std::optional<Clock::time_point> written)
{
    if (written)
        record({time, false, std::move(frame.bytes), std::move(frame.note), *written});
    if (frame.after != CoreReply::After::Nothing) {
        m_restart = frame.after;
        // The grace counts from the write, where a late thread is later than the frame's time.
        m_restartAt = std::max(time, written.value_or(time)) + RESTART_GRACE;
        if (!written)
            m_answerReads.reset(); // nothing reached the host that it could lose
    }
}

void BoardLink::serviceTimers(Clock::time_point now)
{
    if (const auto due = restartDue(); due && now >= *due) {
        m_restartAt.reset();
        closePort();
        m_core.restart(m_restart);
        ++m_restarts;
        m_returnAt = now + m_options.portAwayDelay;
    }
    if (m_returnAt && now >= *m_returnAt) {
        m_returnAt.reset();
        std::string error;
        if (!openPort(&error))
            std::fprintf(stderr, "kvo-vboard %s: the port did not come back: %s\n", m_options.name.c_str(),
                         error.c_str());
    }
}

void BoardLink::noteHostClosed()
{
    // What the host wrote before it closed still reaches the board; what the board wrote and the
    // host did not read is gone with the host's end.
    readHost(Clock::now());
    m_port.discardUnread();
    m_hostOpen = false;
    m_txBlocked = false;
}

void BoardLink::noteAnswerRead(Clock::time_point now)
{
    // A host may take the answer in more than one read; the grace counts from the first.
    m_answerRead = true;
    if (m_restartAt)
        m_restartAt = std::max(*m_restartAt, now + RESTART_GRACE);
}

std::optional<Clock::time_point> BoardLink::restartDue() const
{
    if (!m_restartAt)
        return std::nullopt;
    if (!m_answerReads || m_answerRead || !m_hostOpen)
        return m_restartAt;
    return *m_restartAt + UNREAD_ANSWER_LIMIT;
}

std::optional<Clock::time_point> BoardLink::nextDeadline() const
{
    std::optional<Clock::time_point> deadline;
    const auto consider = [&deadline](std::optional<Clock::time_point> time) {
        if (time && (!deadline || *time < *deadline))
            deadline = time;
    };
    consider(restartDue());
    consider(m_returnAt);
    consider(m_framer.expiry());
    if (m_plugged && backlog() < EVENT_BACKLOG)
        consider(m_core.nextEventDue());
    if (!m_fromHost.empty())
        consider(m_fromHost.front().arrival);
    if (m_plugged && m_hostOpen && !m_txBlocked && !m_toHost.empty()) {
        const OutFrame &frame = m_toHost.front();
        if (frame.notBefore > Clock::now())
            consider(frame.notBefore);
        else if (m_options.wireModel)
            consider(frame.start.value_or(std::max(frame.notBefore, m_txLineFree)) +
                     kvo::serial::lineTime(frame.bytes.size()));
    }
    return deadline;
}

void BoardLink::record(TranscriptEntry entry)
{
    m_transcript.push_back(std::move(entry));
    while (m_transcript.size() > m_options.transcriptLimit)
        m_transcript.pop_front();
}

} // namespace kvo::vboard
