#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

// The identity of this build: product, maker, file extension, product lines and board names.
namespace version {

enum Diversity : int32_t {
    MOX = 0, // NFC reader line (this build)
    WLC = 1, // wireless-charging line
};

inline const QMap<Diversity, QString> DiversityNames{
    {MOX, QStringLiteral("MOX")},
    {WLC, QStringLiteral("WLC")},
};

// This build is the reader line.
inline constexpr Diversity THIS_DIVERSITY = MOX;

inline const QString TARSOLA_COMPANY_NAME = QStringLiteral("Vorlant Electronics Corp.");
inline const QString TARSOLA_COMPANY_SHORTNAME = QStringLiteral("Vorlant");
inline const QString TARSOLA_COMPANY_URL = QStringLiteral("https://www.vorlant-electronics.example");
inline const QString TARSOLA_PRODUCT_NAME = QStringLiteral("KVO7xxK MOX Config Tool");
inline const QString TARSOLA_PRODUCT_DESCRIPTION =
    QStringLiteral("Configuration Utility for KVO7xxK. \n"
                   "Made by the reader tools team of Vorlant Electronics Corp.");
inline const QString TARSOLA_VERSION = QStringLiteral("1.5.0");
inline const QString TARSOLA_CFGFILE_EXT = QStringLiteral("vltmox");

inline const QString TARSOLA_READER_IOT_SILICON_NAME = QStringLiteral("KVO716K");
inline const QString TARSOLA_SUPPORTED_EB_KVO716IOT = QStringLiteral("KVO716KIOTEB");
inline const QString TARSOLA_SUPPORTED_EB_KVO7XXKEB = QStringLiteral("KVO7XXKEB");
inline const QString TARSOLA_SUPPORTED_EB_KVO716IOT_LEGACY = QStringLiteral("KVO716K for IoT");

// Wireless-charging boards and chips: empty in the reader build, whose paths never use them.
inline const QString TARSOLA_POLLER410_NAME;
inline const QString TARSOLA_POLLER420_NAME;
inline const QString TARSOLA_POLLER_SILICON410_NAME;
inline const QString TARSOLA_POLLER_SILICON420_NAME;
inline const QString TARSOLA_LISTENER_SILICON_NAME;

// MCU firmware the evaluation board must run; any other version offers the upgrade.
inline const QString QUORVANE_VERSION = QStringLiteral("1.5.0");

} // namespace version
