#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

namespace kvo::ui {

// The host of the online manual, which the online check also tries, and its HTTPS port.
inline const QString MANUAL_HOST = QStringLiteral("docs.vorlant-electronics.example");
inline constexpr uint16_t MANUAL_PORT = 443;

// The manual of the given tool version; an empty version names the latest manual.
QUrl manualUrl(const QString &version);

} // namespace kvo::ui
