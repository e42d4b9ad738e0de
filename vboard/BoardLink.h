#pragma once

#include "vboard/BoardCore.h"
#include "vboard/BoardOptions.h"
#include "vboard/CommandFramer.h"
#include "vboard/HostReadWatch.h"
#include "vboard/PtyPort.h"
#include "vboard/RegistryEntry.h"
#include "vboard/TranscriptEntry.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kvo::vboard {

// The board's link to the host: the pty, the registry entry, the wire timing, the faults and the
// transcript, driven by one I/O thread. Every member but run() may be called from any thread;
// all state is guarded by m_mutex, which the I/O thread drops only while it waits in poll.
class BoardLink
{
public:
    using Clock = std::chrono::steady_clock;

    // How long an acknowledged restart leaves the port up once the acknowledgement has gone out,
    // and once the host has first read since, so the host can take it. A real board's answer
    // waits in the host's system however late the host is, where a hang-up here would drop it.
    static constexpr std::chrono::milliseconds RESTART_GRACE{100};
    // A host that keeps the port open and reads nothing for this long is stuck; the board restarts.
    static constexpr std::chrono::seconds UNREAD_ANSWER_LIMIT{10};
    // The applications make no new events while this much waits for the wire, so a host that
    // does not read (or a slow wire) holds them up instead of filling memory, and a reply never
    // waits behind more than about this.
    static constexpr std::size_t EVENT_BACKLOG = 512;

    explicit BoardLink(BoardOptions options);
    ~BoardLink();

    bool plug(std::string *error);
    void unplug();
    bool isPlugged() const;
    bool waitUntilPlugged(std::chrono::milliseconds timeout) const;
    std::string portPath() const { return m_port.linkPath(); }
    std::string entryPath() const { return m_entry ? m_entry->path() : std::string(); }
    bool hasHost() const;
    std::size_t unsentBytes() const;
    int restarts() const;

    // Runs `action` on the board's state under the lock.
    template <typename Action> auto withCore(Action &&action)
    {
        std::lock_guard lock(m_mutex);
        return action(m_core);
    }
    template <typename Action> auto withCore(Action &&action) const
    {
        std::lock_guard lock(m_mutex);
        return action(static_cast<const BoardCore &>(m_core));
    }
    // The same for a change that may give the applications something to send at once.
    template <typename Action> auto updateCore(Action &&action)
    {
        std::lock_guard lock(m_mutex);
        struct Wake
        {
            BoardLink *link;
            ~Wake() { link->wake(); }
        } wake{this};
        return action(m_core);
    }

    void dropNextReply();
    void cutNextReply(std::size_t keepBytes);
    void delayNextReply(std::chrono::milliseconds delay);
    void stall(std::chrono::milliseconds duration);
    void send(std::vector<uint8_t> bytes, std::string note);

    std::vector<TranscriptEntry> transcript() const;
    void clearTranscript();

private:
    struct OutFrame
    {
        std::vector<uint8_t> bytes;
        Clock::time_point notBefore;
        std::string note;
        CoreReply::After after = CoreReply::After::Nothing;
        std::size_t written = 0;
        std::optional<Clock::time_point> start; // when its first byte went on the wire
        int source = -1;                        // the application of an event, else -1
    };
    struct InFrame
    {
        std::vector<uint8_t> bytes;
        Clock::time_point arrival; // when its last byte is on the board's side of the wire
        Clock::time_point read;    // when the I/O thread took it from the port
    };

    void run();
    bool openPort(std::string *error);
    void closePort();
    void setPlugged(bool plugged); // a fresh link state either way
    void wake();
    void readHost(Clock::time_point now);
    void deliverHostFrames(Clock::time_point now);
    void handleFrame(const InFrame &frame);
    void queueReply(CoreReply reply, Clock::time_point now);
    void dropEvents(const std::vector<int> &sources);
    void serviceApplications(Clock::time_point now);
    std::size_t backlog() const;
    void writeHost(Clock::time_point now);
    void frameDone(OutFrame &frame, Clock::time_point time, std::optional<Clock::time_point> written);
    void serviceTimers(Clock::time_point now);
    void noteHostClosed();
    void noteAnswerRead(Clock::time_point now);
    // When the pending restart may take the port away; nothing without one.
    std::optional<Clock::time_point> restartDue() const;
    std::optional<Clock::time_point> nextDeadline() const;
    void record(TranscriptEntry entry);

    const BoardOptions m_options;
    std::string m_privateDir; // holds the port link when there is no registry
    PtyPort m_port;
    std::optional<RegistryEntry> m_entry;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_pluggedChanged;
    BoardCore m_core;
    CommandFramer m_framer;
    bool m_plugged = false;
    bool m_hostOpen = false;
    unsigned long m_generation = 0; // counts port changes, so a poll on a closed port is ignored
    std::deque<InFrame> m_fromHost; // cut from the host's bytes as they are read, oldest first
    Clock::time_point m_rxLineFree;
    std::deque<OutFrame> m_toHost;
    Clock::time_point m_txLineFree;
    bool m_txBlocked = false;                     // the pty took fewer bytes than were due
    std::optional<Clock::time_point> m_restartAt; // port goes away for a restart
    CoreReply::After m_restart = CoreReply::After::Nothing;
    // While the answer that asks for a restart is on its way: whether the host read since it went
    // out. None when no read can be seen (the answer had no bytes, or the system refused a watch).
    std::optional<HostReadWatch> m_answerReads;
    bool m_answerRead = false;
    std::optional<Clock::time_point> m_returnAt; // port comes back after a restart
    int m_restarts = 0;

    // faults for the next reply
    bool m_dropNext = false;
    std::optional<std::size_t> m_cutNext;
    std::optional<std::chrono::milliseconds> m_delayNext;

    std::deque<TranscriptEntry> m_transcript;

    std::condition_variable m_threadStarted;
    bool m_running = false;  // the I/O thread has started and serves the port
    bool m_realTime = false; // the starting thread gave it a real-time priority
    bool m_stopping = false;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

} // namespace kvo::vboard
