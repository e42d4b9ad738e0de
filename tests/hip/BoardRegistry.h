#pragma once

#include "hip/BoardUsbIds.h"

#include "vboard/VirtualBoard.h"

#include <QDir>
#include <QList>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <string>

// A private virtual-board registry that the host's port list reads while this object lives, and
// the boards plugged into it. Boards named "vb<N>" are listed in the order they were made.
class BoardRegistry
{
public:
    BoardRegistry() { qputenv(kvo::usb::REGISTRY_ENV, QFile::encodeName(m_dir.path())); }
    ~BoardRegistry() { qunsetenv(kvo::usb::REGISTRY_ENV); }
    BoardRegistry(const BoardRegistry &) = delete;
    BoardRegistry &operator=(const BoardRegistry &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    kvo::vboard::BoardOptions options()
    {
        kvo::vboard::BoardOptions options;
        options.name = "vb" + std::to_string(m_boards++);
        options.registryDir = m_dir.path().toStdString();
        options.portAwayDelay = std::chrono::milliseconds(150);
        return options;
    }

    // Plugged, or null when the pty could not be made.
    static std::unique_ptr<kvo::vboard::VirtualBoard> plug(const kvo::vboard::BoardOptions &options)
    {
        auto board = std::make_unique<kvo::vboard::VirtualBoard>(options);
        return board->plug() ? std::move(board) : nullptr;
    }

    static QString portName(const kvo::vboard::VirtualBoard &board)
    {
        return QDir::cleanPath(QString::fromStdString(board.portPath()));
    }

private:
    QTemporaryDir m_dir;
    int m_boards = 0;
};

// The last frame the board took from the host with this command id, with the board's note on
// it; an entry with an empty frame when there is none.
inline kvo::vboard::VirtualBoard::TranscriptEntry lastFromHost(const kvo::vboard::VirtualBoard &board, uint8_t id)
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
