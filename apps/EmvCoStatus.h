#pragma once

#include "model/TypeNames.h"

#include <QMetaType>

#include <cstdint>

namespace kvo::apps {

// The state of one EMVCo transaction step. The board may send any byte; a receiver must take
// values outside the list.
enum class LedState : uint8_t { None = 0, Active = 1, Warn = 2, Fail = 3 };

// The technology of the card in the field; any value outside the list (255 by default) names none.
enum class NFCTech : uint8_t { TypeA = 0, TypeB = 1, TypeF = 2 };

// One EMVCo status event of the board, decoded unchecked.
struct EmvCoStatus
{
    LedState polling = LedState::None;
    LedState activate = LedState::None;
    LedState test = LedState::None;
    LedState complete = LedState::None;
    LedState collision = LedState::None;
    kvo::model::NfcProtocolType protocol = kvo::model::NfcProtocolType::Undefined;
    NFCTech cardType = NFCTech(255);
    bool emv = false;

    friend bool operator==(const EmvCoStatus &, const EmvCoStatus &) = default;
};

} // namespace kvo::apps

Q_DECLARE_METATYPE(kvo::apps::EmvCoStatus)
