#pragma once

#include "hip/BoardUsbIds.h"

#include "vboard/VirtualBoard.h"

#include "support/BoardTranscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <string>

// The virtual-board registry that the host's port list reads, emptied for the life of this object,
// and the boards plugged into it. Boards named "vb<N>" are listed in the order they were made. The
// folder is the process's own, named in the environment before main; one registry at a time.
class BoardRegistry
{
public:
    BoardRegistry()
        : m_dir(processDir())
    {
        if (++s_live > 1)
            qFatal("Two board registries at once: they would list each other's boards");
        m_valid = m_dir.exists() && empty();
    }
    ~BoardRegistry()
    {
        empty();
        --s_live;
    }
    BoardRegistry(const BoardRegistry &) = delete;
    BoardRegistry &operator=(const BoardRegistry &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }

    // The given options, for the next board listed here.
    kvo::vboard::BoardOptions options(kvo::vboard::BoardOptions options = {})
    {
        options.name = "vb" + std::to_string(m_boards++);
        options.registryDir = m_dir.path().toStdString();
        options.portAwayDelay = std::chrono::milliseconds(150);
        return options;
    }

    // Options for running the protocol views in a window: a tag in the field, and the EMVCo and
    // FeliCa engines fast enough that a run shows output within a second.
    static kvo::vboard::BoardOptions protocolViewOptions()
    {
        kvo::vboard::BoardOptions options;
        options.engines.emvco.cycle = std::chrono::milliseconds(50);
        options.engines.felica.lineInterval = std::chrono::milliseconds(5);
        options.tags.push_back(kvo::vboard::VirtualTag{});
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
    static QString processDir(); // BoardRegistryDir.cpp

    // What boards and tests left here: entries, port links, foreign files.
    bool empty()
    {
        bool emptied = true;
        for (const QFileInfo &entry :
             m_dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            emptied = QFile::remove(entry.filePath()) && emptied;
        return emptied;
    }

    inline static int s_live = 0;
    QDir m_dir;
    bool m_valid = false;
    int m_boards = 0;
};
