#pragma once

#include "hip/HipCommands.h"

#include <QMetaType>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace kvo::hip {

// Operating modes of the board's firmware, and the restart into its boot loader.
enum class Mode : int {
    Idle = 0,
    Default = 1,
    Default240 = 2,
    Tunneling = 3,
    Debug = 4,
    Demo = 5,
    Chgn = 6,
    Chgn240 = 7,
    Reader = 8,
    Boot = 9, // not a firmware mode: the request to restart into the boot loader
};

// The command that selects each mode and its display text. The mode bytes are not in the order
// of the enumeration, so only this table gives them. Defined after the command constants it
// copies, which are therefore built first.
inline const std::map<Mode, std::pair<std::vector<uint8_t>, QString>> MODE_MAP{
    {Mode::Idle, {SET_MODE_IDLE, QStringLiteral("Idle")}},
    {Mode::Default, {SET_MODE_DEFAULT, QStringLiteral("Default")}},
    {Mode::Default240, {SET_MODE_DEFAULT240, QStringLiteral("Default KMB61420")}},
    {Mode::Tunneling, {SET_MODE_TUNNELING, QStringLiteral("Tunneling")}},
    {Mode::Debug, {SET_MODE_DEBUG, QStringLiteral("Debug")}},
    {Mode::Demo, {SET_MODE_DEMO, QStringLiteral("Demo")}},
    {Mode::Chgn, {SET_MODE_CHGN, QStringLiteral("Charging NFC-Forum")}},
    {Mode::Chgn240, {SET_MODE_CHGN240, QStringLiteral("Charging NFC-Forum for KMB61420")}},
    {Mode::Reader, {SET_MODE_READER, QStringLiteral("Reader Applications")}},
    {Mode::Boot, {RESET_BOOT, QStringLiteral("Boot")}},
};

} // namespace kvo::hip

Q_DECLARE_METATYPE(kvo::hip::Mode)
