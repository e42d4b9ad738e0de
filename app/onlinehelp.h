#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

class QWidget;

namespace kvo::ui {

class PlatformUtils;

// The host of the online manual, which the online check also tries, and its HTTPS port.
inline const QString MANUAL_HOST = QStringLiteral("docs.vorlant-electronics.example");
inline constexpr uint16_t MANUAL_PORT = 443;

// The manual of the given tool version; an empty version names the latest manual.
QUrl manualUrl(const QString &version);

// Opens this version's manual in the browser; where the manual's host cannot be reached, or no
// browser opens, a box with the manual's link says so.
void showManual(QWidget *parent, const PlatformUtils &platform);

} // namespace kvo::ui
