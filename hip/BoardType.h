#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <map>

namespace kvo::hip {

// Which board of a stacked set-up a request addresses; the value is the parameter byte of the
// identification and information requests.
enum class BoardType : uint8_t {
    Legacy = 0, // answered with the short information layout; never sent
    MCU = 1,    // the MCU main board, asked first
    IC = 2,     // the chip board stacked on it
};

// Texts for the debug output of the information request.
inline const std::map<BoardType, QString> boardTypeIds{
    {BoardType::Legacy, QStringLiteral("Legacy")},
    {BoardType::MCU, QStringLiteral("MCU")},
    {BoardType::IC, QStringLiteral("IC")},
};

} // namespace kvo::hip

Q_DECLARE_METATYPE(kvo::hip::BoardType)
