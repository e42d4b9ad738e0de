#pragma once

#include "hip/HipComm.h"

#include "vboard/VirtualBoard.h"

#include "support/BoardRegistry.h"
#include "support/BoardTranscript.h"

#include <QString>

#include <memory>
#include <string>

// A virtual board plugged in this process, and the host's HipComm on it once a test opens one.
// Without a registry folder in its options the board's port lies in a private temporary folder,
// so test programs running side by side never meet. The link is closed before the board goes.
class PluggedBoard
{
public:
    PluggedBoard() = default;
    ~PluggedBoard() { unplug(); }
    PluggedBoard(const PluggedBoard &) = delete;
    PluggedBoard &operator=(const PluggedBoard &) = delete;

    // False, with the reason in error, when the pty could not be made.
    [[nodiscard]] bool plug(const kvo::vboard::BoardOptions &options = {}, std::string *error = nullptr)
    {
        unplug();
        m_board = std::make_unique<kvo::vboard::VirtualBoard>(options);
        if (m_board->plug(error))
            return true;
        m_board.reset();
        return false;
    }

    // Opens the host's link on the board's port and clears the transcript, so it holds only what
    // the test sends. Throws CommException as HipComm does.
    kvo::hip::HipComm &openLink()
    {
        m_link = std::make_unique<kvo::hip::HipComm>(portName());
        m_board->clearTranscript();
        return *m_link;
    }
    void closeLink() { m_link.reset(); }
    void unplug()
    {
        m_link.reset();
        m_board.reset();
    }

    kvo::vboard::VirtualBoard &board() { return *m_board; }
    kvo::hip::HipComm &link() { return *m_link; }
    // The name the host opens the port by.
    QString portName() const { return BoardRegistry::portName(*m_board); }

private:
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
    std::unique_ptr<kvo::hip::HipComm> m_link;
};
