#pragma once

#include "vboard/Frames.h"
#include "vboard/VirtualBoard.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <vector>

// What a virtual board's transcript says the host sent, for tests that check the wire.

// The last frame the board took from the host with this command id, with the board's note on
// it; an entry with an empty frame when there is none.
inline kvo::vboard::VirtualBoard::TranscriptEntry lastFromHost(const kvo::vboard::VirtualBoard &board,
                                                               uint8_t id)
{
    const auto transcript = board.transcript();
    const auto last = std::find_if(transcript.rbegin(), transcript.rend(), [id](const auto &entry) {
        return entry.fromHost && !entry.frame.empty() && entry.frame[0] == id;
    });
    return last != transcript.rend() ? *last : kvo::vboard::VirtualBoard::TranscriptEntry{};
}

// The ids of the frames the board took from the host since its transcript was last cleared.
inline QList<uint8_t> hostCommands(const kvo::vboard::VirtualBoard &board)
{
    QList<uint8_t> ids;
    for (const auto &entry : board.transcript()) {
        if (entry.fromHost && !entry.frame.empty())
            ids.append(entry.frame[0]);
    }
    return ids;
}

// How many frames of this id with this marker (reply or event) the board has put on the wire
// since its transcript was last cleared.
inline int framesSent(const kvo::vboard::VirtualBoard &board, uint8_t id, uint8_t marker)
{
    const auto transcript = board.transcript();
    return int(std::count_if(transcript.begin(), transcript.end(), [id, marker](const auto &entry) {
        return !entry.fromHost && entry.frame.size() > 2 && entry.frame[1] == id && entry.frame[2] == marker;
    }));
}

// How many replies to this command id the board has put on the wire since its transcript was last
// cleared. An event the board sends after them reaches the host once its command transaction is
// over, not during it, where the host discards events.
inline int repliesSent(const kvo::vboard::VirtualBoard &board, uint8_t id)
{
    return framesSent(board, id, kvo::vboard::frames::REPLY_MARKER);
}

// How many events with this id the board has put on the wire since its transcript was last cleared.
inline int eventsSent(const kvo::vboard::VirtualBoard &board, uint8_t id)
{
    return framesSent(board, id, kvo::vboard::frames::EVENT_MARKER);
}

// Every frame, length byte included, that the board took from the host since its transcript was
// last cleared, in order; only those with the command id when one is given.
inline std::vector<std::vector<uint8_t>> hostFrames(const kvo::vboard::VirtualBoard &board, int id = -1)
{
    std::vector<std::vector<uint8_t>> frames;
    for (const auto &entry : board.transcript()) {
        if (entry.fromHost && !entry.frame.empty() && (id < 0 || entry.frame[0] == id))
            frames.push_back(entry.frame);
    }
    return frames;
}

// Whether the board was told to stop its application (0x9C with application 0).
inline bool applicationStopSent(const kvo::vboard::VirtualBoard &board)
{
    for (const std::vector<uint8_t> &frame : hostFrames(board, 0x9C)) {
        if (frame.size() > 3 && frame[3] == 0)
            return true;
    }
    return false;
}
