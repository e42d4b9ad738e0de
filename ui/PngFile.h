#pragma once

#include <QImage>

class QString;

namespace kvo::ui {

// Reads a PNG file with Qt's built-in reader. A reader left to find the format itself first loads
// every image plugin of the system to ask it, which holds up the start by tens of milliseconds.
[[nodiscard]] QImage readPngFile(const QString &fileName);

} // namespace kvo::ui
