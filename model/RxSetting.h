#pragma once

#include <QJsonObject>
#include <QObject>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The receiver settings of one NFC type. The values come from the project file; before one is
// read they are 0.
class RxSetting : public QObject
{
    Q_OBJECT
public:
    explicit RxSetting(QObject *parent = nullptr);

    // Fields are changed only through setSetting().
    int32_t gain = 0;              // dB
    int32_t rxThreshold = 0;       // raw detector value
    int32_t rxInputResistance = 0; // kOhm

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "RX_settings" (content: element 0 of its array): one object per NFC
// type, under the type's name.
void readRxSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeRxSettings(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
