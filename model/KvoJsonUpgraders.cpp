/*
 * Rewrites the main object of an older project file step by step; each step turns one tool version
 * into the next by copying the object, setting its ConfigToolVersion text and adjusting the
 * sections that changed. Sections stored as arrays are edited through their first element, which
 * is taken out as an object, changed and written back into the array while the other elements
 * stay. Some defaults are added only where a file lacks them, while others are written whether or
 * not they are there. autoUpgradeRules ties each source version text to its step, and the reader
 * follows the chain by looking up the version the last step wrote.
 */
#include "model/KvoJsonUpgraders.h"

#include "model/utils.h"
#include "model/version.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <optional>

namespace kvo::model {

namespace {

const QString CONFIG_TOOL_VERSION = QStringLiteral("ConfigToolVersion");

// The part that every step up to 1.4.0 begins with.
QJsonObject versionOnlyUpgrade(const QJsonObject &main, QString &notes, const QString &toVersion)
{
    // Works on a copy; the note is appended first, and callers make their section edits on the
    // returned copy.
    QJsonObject upgraded = main;
    notes += QCoreApplication::translate("QObject", "Upgrading to version %1\n").arg(toVersion);
    upgraded[CONFIG_TOOL_VERSION] = toVersion;
    return upgraded;
}

// Element 0 of an array section, or nothing when the section is missing or an empty array.
std::optional<QJsonObject> firstElement(const QJsonObject &main, const QString &key)
{
    // A missing key or a non-array value reads as an empty array, and a first element that is not
    // an object comes back as an empty object.
    const QJsonArray section = main.value(key).toArray();
    if (section.isEmpty())
        return std::nullopt;
    return section.first().toObject();
}

// Replaces element 0 of an array section, keeping any further elements as they were.
void storeFirstElement(QJsonObject &main, const QString &key, const QJsonObject &element)
{
    // Callers only store after firstElement has found an element, so index 0 exists.
    QJsonArray section = main.value(key).toArray();
    section.replace(0, element);
    main[key] = section;
}

double percentOf(const QJsonObject &object, const QString &key)
{
    // Percent values are stored as text with their unit, so the number is parsed out of the
    // string; a non-text value reads as empty text.
    return doubleFromUnitString(object.value(key).toString(), percentUnit);
}

} // namespace

QJsonObject upgrade_v1_2_4_to_v1_2_5(const QJsonObject &main, QString &notes)
{
    return versionOnlyUpgrade(main, notes, QStringLiteral("1.2.5"));
}

QJsonObject upgrade_v1_2_5_to_v1_2_6(const QJsonObject &main, QString &notes)
{
    return versionOnlyUpgrade(main, notes, QStringLiteral("1.2.6"));
}

// Splits the card-mode modulation into a high- and a reduced-power value and adds the power
// amplifier mode and the active load modulation defaults.
QJsonObject upgrade_v1_2_6_to_v1_3_0(const QJsonObject &main, QString &notes)
{
    QJsonObject upgraded = versionOnlyUpgrade(main, notes, QStringLiteral("1.3.0"));

    const QString txKey = QStringLiteral("TX_settings");
    const QString settingKey = QStringLiteral("Transmitter_Setting1");
    // Without a transmitter section both amplitudes read as empty text would.
    double amplitudeHp = doubleFromUnitString(QString(), percentUnit);
    double amplitudeRp = amplitudeHp;
    // The amplitudes are read even when PowerAmplifierMode is present; the section is written back
    // only when that key had to be added.
    if (auto tx = firstElement(upgraded, txKey)) {
        QJsonObject setting = tx->value(settingKey).toObject();
        amplitudeHp = percentOf(setting, QStringLiteral("AmplitudeHp"));
        amplitudeRp = percentOf(setting, QStringLiteral("AmplitudeRp"));
        if (!setting.contains(QLatin1String("PowerAmplifierMode"))) {
            setting[QLatin1String("PowerAmplifierMode")] = QStringLiteral("standard");
            (*tx)[settingKey] = setting;
            storeFirstElement(upgraded, txKey, *tx);
        }
    }

    const QString cardModeKey = QStringLiteral("CardMode_settings");
    if (auto cardMode = firstElement(upgraded, cardModeKey)) {
        // A missing CwMod reads as empty text and is passed on unchanged as CwModRp.
        const QString cwMod = cardMode->value(QLatin1String("CwMod")).toString();
        // Example for the value computed below: amplitude HP 80 %, RP 60 % and old CwMod 50 % give
        // CwModHp 80 - (60 - 50) = 70 %, while CwModRp keeps the old text.
        cardMode->remove(QLatin1String("CwMod"));
        // High power keeps the distance below its amplitude that the one old value had below
        // the reduced-power amplitude.
        const double cwModHp = amplitudeHp - (amplitudeRp - doubleFromUnitString(cwMod, percentUnit));
        (*cardMode)[QLatin1String("CwModHp")] = unitValueString(cwModHp, percentUnit);
        (*cardMode)[QLatin1String("CwModRp")] = cwMod;
        (*cardMode)[QLatin1String("ALM_PowerAverage")] = QStringLiteral("3");
        (*cardMode)[QLatin1String("ALM_PowerThreshold")] = QStringLiteral("0");
        // Both modulation keys and the two active load modulation defaults are written whether or
        // not the file already had them.
        storeFirstElement(upgraded, cardModeKey, *cardMode);
    }

    // Appended whether or not a card-mode section was found.
    notes += QCoreApplication::translate(
        "QObject", "- Added default value for Active Load Modulation and Modulation Amplitude.\n");
    return upgraded;
}

// Drops the averaging and gain keys of LPCD and ICD for the gain calibration threshold, adds the
// maximum antenna voltage and the listener OEM section.
QJsonObject upgrade_v1_3_0_to_v1_4_0(const QJsonObject &main, QString &notes)
{
    QJsonObject upgraded = versionOnlyUpgrade(main, notes, QStringLiteral("1.4.0"));

    const QString oemKey = QStringLiteral("AppConfigListenerOemParams");
    // Only a missing or null entry is replaced; a value of any other type is left as it is.
    if (!upgraded.contains(oemKey) || upgraded.value(oemKey).isNull())
        upgraded[oemKey] = QJsonObject();

    const QString txKey = QStringLiteral("TX_settings");
    if (auto tx = firstElement(upgraded, txKey)) {
        // Each of the two blocks is changed only when present; the averaging key is named
        // differently in each, and the threshold overwrites any value already there.
        const auto recalibrate = [&tx](const QString &key, const QString &averagingKey) {
            if (!tx->contains(key))
                return;
            QJsonObject object = tx->value(key).toObject();
            object.remove(averagingKey);
            object.remove(QLatin1String("Gain"));
            object[QLatin1String("GainCalibrationThreshold")] = QStringLiteral("50");
            (*tx)[key] = object;
        };
        recalibrate(QStringLiteral("Transmitter_ICD"), QStringLiteral("AverageIdx"));
        recalibrate(QStringLiteral("Transmitter_LPCD"), QStringLiteral("AveragingIdx"));

        const QString settingKey = QStringLiteral("Transmitter_Setting1");
        if (tx->contains(settingKey)) {
            QJsonObject setting = tx->value(settingKey).toObject();
            // MaxAntennaVoltage is added only when missing, so an existing value survives.
            if (!setting.contains(QLatin1String("MaxAntennaVoltage"))) {
                setting[QLatin1String("MaxAntennaVoltage")] = QStringLiteral("45");
                (*tx)[settingKey] = setting;
            }
        }
        // Written back whenever the array had an element, even when nothing in it changed.
        storeFirstElement(upgraded, txKey, *tx);
    }
    return upgraded;
}

// The receiver gain of 6 dB and the card-mode gain index 1 are both 0 from this version on.
QJsonObject upgrade_v1_4_0_to_v1_5_0(const QJsonObject &main, QString &notes)
{
    // Copies the object and sets the version here rather than through the common helper, so the
    // step's only note is the line appended at the end.
    QJsonObject upgraded = main;
    upgraded[CONFIG_TOOL_VERSION] = QStringLiteral("1.5.0");

    const QString rxKey = QStringLiteral("RX_settings");
    if (auto rx = firstElement(upgraded, rxKey)) {
        for (const QString &type : rx->keys()) {
            const QJsonValue value = rx->value(type);
            if (!value.isObject())
                continue;
            QJsonObject perType = value.toObject();
            // Trimmed and compared case-insensitively, so " 6DB " becomes "0dB"; other gains and
            // non-object entries are left alone.
            const QString gain = perType.value(QLatin1String("Gain")).toString().trimmed();
            if (gain.compare(QLatin1String("6dB"), Qt::CaseInsensitive) == 0) {
                perType[QLatin1String("Gain")] = QStringLiteral("0dB");
                (*rx)[type] = perType;
            }
        }
        storeFirstElement(upgraded, rxKey, *rx);
    }

    const QString cardModeKey = QStringLiteral("CardMode_settings");
    if (auto cardMode = firstElement(upgraded, cardModeKey)) {
        // Only the text "1" after trimming matches; a JSON number reads as empty text here and is
        // kept.
        if (cardMode->value(QLatin1String("GainIdx")).toString().trimmed() == QLatin1String("1")) {
            (*cardMode)[QLatin1String("GainIdx")] = QStringLiteral("0");
            storeFirstElement(upgraded, cardModeKey, *cardMode);
        }
    }

    notes += QCoreApplication::translate("QObject", "- Upgrading to version 1.5.0\n");
    return upgraded;
}

const std::map<QString, UpgradeStep> &autoUpgradeRules()
{
    // Built once, on the first call; keys are exact version texts, so a file version spelled any
    // other way finds no step.
    static const std::map<QString, UpgradeStep> rules{
        {QStringLiteral("1.2.4"), &upgrade_v1_2_4_to_v1_2_5},
        {QStringLiteral("1.2.5"), &upgrade_v1_2_5_to_v1_2_6},
        {QStringLiteral("1.2.6"), &upgrade_v1_2_6_to_v1_3_0},
        {QStringLiteral("1.3.0"), &upgrade_v1_3_0_to_v1_4_0},
        {QStringLiteral("1.4.0"), &upgrade_v1_4_0_to_v1_5_0},
        {version::TARSOLA_VERSION, [](const QJsonObject &main, QString &) { return main; }},
    };
    return rules;
}

} // namespace kvo::model
