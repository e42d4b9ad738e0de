#pragma once

#include "model/jsonvalues.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The steps of the project-file section "TX_settings": "Transmitter_Setting1" (general and
// high-power settings), "Transmitter_Setting2" (reduced power and dynamic power control),
// "Transmitter_LPCD", "Transmitter_ICD" and "Transmitter_Waveform". The two transmitter
// settings hold one object per NFC type with that type's wave amplitudes.
void readTxSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeTxSettings(const KvoConfig &config, QJsonObject &content);
// How the section reads its values: in the shared forms, and "Shape" as its name and amplitude.
ValueReading readingOfTxSettingsValue(QStringView member, const QJsonValue &fileValue,
                                      const QJsonValue &saved);

} // namespace kvo::model
