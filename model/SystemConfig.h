#pragma once

#include <QJsonObject>
#include <QObject>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// Board-level system settings of the reader chip, sent to the board as its system configuration.
class SystemConfig : public QObject
{
    Q_OBJECT
public:
    explicit SystemConfig(QObject *parent = nullptr);

    // Fields are changed only through setSetting().
    uint16_t vddtxVoltage = 5000;        // mV, transmitter supply; sets the poller's maximum output power
    int32_t spiClockFrequency = 1000000; // Hz, between the board's controller and the chip
    bool peripheralsEnable = true;       // false: an external chip on the expansion connector
    int32_t shutdownTemp = 100;          // degrees Celsius
    bool shutdownTempEnabled = false;

signals:
    void settingsUpdated();
    void correctSettings();
};

// The step of "System" in the section "AppConfig"; unlike most of the project file its values
// are JSON numbers and booleans.
void readSystemConfig(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeSystemConfig(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
