#pragma once

#include "model/BoardData.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kvo::config {

// A supported evaluation set-up: the text shown to the user and the board, chip and antenna that
// identify it (and, joined, name its default project).
using SetupEntry = std::pair<QString, kvo::model::BoardData>;

// The set-ups this product line knows, in menu order; built once, never changed.
[[nodiscard]] const std::vector<SetupEntry> &supportedSetups();

// The serial devices of this product line, in order; the first is the one applications use.
[[nodiscard]] QStringList getSerialDeviceNames();

} // namespace kvo::config
