#pragma once

#include "model/TypeNames.h"

#include <QMetaType>

#include <string>
#include <vector>

namespace kvo::model {

// One card the board found. The codes are copied from the board's report unchecked, so a value
// outside an enumeration's list is passed on as it came.
struct CardDetail
{
    std::string deviceId; // identifier bytes as upper-case hex, two digits each; empty without any
    NfcBaseType technology{};
    NfcProtocolType protocol{};
    NfcBitrate bitratePcdToPicc{};
    NfcBitrate bitratePiccToPcd{};
};

} // namespace kvo::model

Q_DECLARE_METATYPE(kvo::model::CardDetail)
Q_DECLARE_METATYPE(std::vector<kvo::model::CardDetail>)
