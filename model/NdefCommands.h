#pragma once

#include "model/CardDetail.h"
#include "model/KvoCommand.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// What the NDEF application reports to its view, as commands of the view's command bridge.
namespace kvo::model::commands::ndef {

// A tag was read.
class NDEFRead : public KvoCommand
{
public:
    NDEFRead(std::unique_ptr<CardDetail> card, std::vector<uint8_t> message)
        : cardDetail(std::move(card))
        , ndefMessage(std::move(message))
    {}

    std::unique_ptr<CardDetail> cardDetail; // may be null
    // The message read; empty when the tag holds none, two bytes (big-endian status) for a failed read.
    std::vector<uint8_t> ndefMessage;
};

// A write ended.
class TagWritten : public KvoCommand
{
public:
    explicit TagWritten(uint16_t writeStatus)
        : status(writeStatus)
    {}

    uint16_t status; // 0: written
};

// The tag has left the field.
class TagRemoved : public KvoCommand
{
};

// More than one card is in the field.
class MultipleCardsFound : public KvoCommand
{
};

} // namespace kvo::model::commands::ndef
