#pragma once

#include "model/BoardData.h"

#include <QString>

#include <optional>

class QWidget;

namespace kvo::config {

// The port stored for the device; empty when none was chosen (no key, an empty value or "<none>").
// GUI thread.
[[nodiscard]] QString storedSerialPort(const QString &device);

// The port stored for the device (empty: the first device) when a port of exactly that name is
// present now, otherwise an empty text. With reportErrors the user is told why there is none; the
// result is the same either way. GUI thread.
[[nodiscard]] QString getConfiguredSerialPort(QWidget *parent, const QString &device, bool reportErrors);

// Runs the connection wizard modally over parent, stores the port of the board it found and
// returns that board's set-up; nothing when the wizard was aborted. The set-up may be incomplete
// (a board that reports no chip): test it before use. GUI thread.
[[nodiscard]] std::optional<kvo::model::BoardData> scanForBoards(QWidget *parent);

} // namespace kvo::config
