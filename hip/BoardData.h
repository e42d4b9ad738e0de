#pragma once

#include "hip/BoardType.h"
#include "hip/DeviceType.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QString>

#include <vector>

namespace kvo::hip {

// What a board reports about itself in its information reply. Texts come from fixed-width,
// NUL-padded fields on the wire. Distinct from the model's set-up key of the same name.
struct BoardData
{
    Q_DECLARE_TR_FUNCTIONS(kvo::hip::BoardData)

public:
    BoardType boardType = BoardType::Legacy;  // Legacy when the reply had the short layout
    DeviceType deviceType = DeviceType::None; // set only on the placeholder of a board without information
    bool dataAvailable = false; // the reply's status was 0; records without it are not handed on
    QString boardTypeName;
    QString manufacturer;
    QString date;
    QString boardID;
    QString boardName;
    QString appUrl;
    QString boardVersion;
    QString antennaName;
    QString siliconName;
    QString siliconDesignStep;

    // The description shown with the board identity, one "Label: value" line per field.
    [[nodiscard]] QString info() const;
    [[nodiscard]] QString ident() const { return boardName; }

    friend bool operator==(const BoardData &, const BoardData &) = default;
};

using BoardTypeList = std::vector<BoardData>;

// The first non-empty value of the field in list order, or an empty text: the board name may
// come from the MCU board's record and the chip from the IC board's.
[[nodiscard]] QString getBoardListMemberValue(const std::vector<BoardData> &boards,
                                              QString BoardData::*member);

} // namespace kvo::hip

Q_DECLARE_METATYPE(kvo::hip::BoardData)
Q_DECLARE_METATYPE(kvo::hip::BoardTypeList)
