#pragma once

#include <QJsonObject>
#include <QObject>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The initial amplitude and supply voltage of the debug view's RF test. Fields change through
// setSetting().
class AppConfigDebug : public QObject
{
    Q_OBJECT
public:
    explicit AppConfigDebug(QObject *parent);

    uint8_t amplitude = 0; // percent
    uint16_t voltage = 0;  // mV, the transmitter supply

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "AppConfigWLCDebug" (content: the section's object).
void readAppConfigDebug(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeAppConfigDebug(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
