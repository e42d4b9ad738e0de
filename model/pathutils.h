#pragma once

#include <QString>

namespace kvo::model {

// The form of a path handed to the conversion library: here the cleaned absolute path of an
// existing file or folder; empty (with a debug line) when the path does not exist.
QString makePathAccessible(const QString &path);

} // namespace kvo::model
