#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QObject>
#include <QString>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The FeliCa device test: which test, bit rate, counts, timing and the generic test's frames.
// Fields change through setSetting().
class FeliCaSettingsParam : public QObject
{
    Q_OBJECT
public:
    explicit FeliCaSettingsParam(QObject *parent);

    bool bitrate424 = false;     // false: 212 kbit/s
    uint8_t testType = 0;        // the view's test tab: performance, digital protocol, generic
    uint8_t digitalTestType = 0; // index into the view's digital protocol test set-ups
    uint8_t testCount = 100;
    int32_t timeout = 200;     // ms
    int32_t onGuardTime = 25;  // ms
    int32_t offGuardTime = 30; // ms
    int32_t maxLines = 500;    // output lines the view keeps
    bool autoScroll = false;
    QString genericCommands; // hexadecimal frames, one per line

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "FeliCa_settings" (content: element 0 of its array). The command list,
// which reading keeps exactly as the file holds it, has steps of its own.
void readFelicaSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeFelicaSettings(const KvoConfig &config, QJsonObject &content);
inline constexpr QLatin1StringView FELICA_COMMANDS_KEY("genericCommands");
void readFelicaCommands(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeFelicaCommands(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
