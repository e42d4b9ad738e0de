#pragma once

#include "model/jsonvalues.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringView>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// Parameters of the wireless-charging poller. This line has no editor for them; they are kept so
// that a project passes through without losing them. Fields change through setSetting().
class AppConfigPollerParams : public QObject
{
    Q_OBJECT
public:
    explicit AppConfigPollerParams(QObject *parent);

    bool peripheralsEnable = false;
    uint16_t vddtxVoltage = 0;
    uint8_t temperatureShutdown = 0;
    bool temperatureShutdownEnabled = false;
    int32_t idleTime = 0;
    bool pollType = false;
    int32_t sleepInterval = 0;
    bool wptIcdEnable = false;
    int32_t pollingMode = 0;
    uint8_t lpcdLoops = 0;
    // Power levels: wave amplitudes in percent.
    double wptPowerLevelInitial = 0.0;
    double wptPowerLevelMin = 0.0;
    double wptPowerLevelMax = 0.0;
    bool wptPostPwrOption = false;
    double wptPostPwrLevel = 0.0;
    double wptPostPwrThreshold = 0.0;

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "AppConfigPollerParams" (content: the section's object). Flags are
// written as the numbers 0 and 1, and read from any truthy value, the text "true" included.
void readAppConfigPollerParams(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeAppConfigPollerParams(const KvoConfig &config, QJsonObject &content);
ValueReading readingOfPollerValue(QStringView member, const QJsonValue &fileValue, const QJsonValue &saved);

} // namespace kvo::model
