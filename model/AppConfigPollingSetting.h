#pragma once

#include "model/TypeNames.h"

#include <QJsonObject>
#include <QObject>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The discovery loop of the reader applications: what is polled and how often, what is offered
// in listen mode, the idle time with its wake-up sources, the protocol options and the poll mode.
// Fields change through setSetting(). The device limits and readerApplication are not saved, so
// every load starts them again from their defaults.
class AppConfigPollingSetting : public QObject
{
    Q_OBJECT
public:
    explicit AppConfigPollingSetting(QObject *parent);

    // Whether the loop polls for any tag type (A, B, F at either rate, V). ACM is not a tag type.
    bool pollsAnyType() const { return pollTypeA || pollTypeB || pollTypeF212 || pollTypeF424 || pollTypeV; }
    // Whether the loop listens as a card: listening is on with at least one listen type (A, B, F
    // at either rate) to emulate.
    bool listensAsCard() const
    {
        return listening && (listenTypeA || listenTypeB || listenTypeF212 || listenTypeF424);
    }

    // The board application the polling record is sent for (1 EMVCo loopback, 2 discovery,
    // 3 host card emulation, 4 NDEF, 5 FeliCa); each view stores its own before it starts.
    uint8_t readerApplication = 2;
    int32_t pollIdleTime = 0; // ms; the wake-up sources act only when it is not 0
    uint8_t pollCycle = 0;    // card detection in the loop; not 0 means on
    int32_t bailOutIdx = 0;   // 0 none, 1 after type A, 2 after type B, 3 after type F
    bool pollTypeA = false;
    uint8_t pollTypeADeviceLimit = 5;
    bool pollTypeB = false;
    uint8_t pollTypeBDeviceLimit = 5;
    bool pollTypeF212 = false;
    bool pollTypeF424 = false;
    uint8_t pollTypeFDeviceLimit = 5;
    bool pollTypeV = false;
    uint8_t pollTypeVDeviceLimit = 50;
    uint8_t pollFreqA = 1;
    uint8_t pollFreqB = 1;
    uint8_t pollFreqF = 1;
    uint8_t pollFreqV = 1;
    PollMode pollMode = PollMode::EmvCo;
    int32_t pollIsoDepHbrIdx = 0; // 0 106 kbit/s, 1 maximum, 2 212, 3 424, 4 848 kbit/s
    int32_t pollNfcDepHbrIdx = 0; // 0 106 kbit/s, 1 maximum, 2 212, 3 424 kbit/s
    bool disableIsoDep = false;
    bool disableNfcDep = false;
    bool listening = false; // a listen phase in the loop
    bool listenRfNtf = false;
    bool listenTypeA = false;
    bool listenTypeB = false;
    bool listenTypeF212 = false;
    bool listenTypeF424 = false;
    bool enableDDPC = false;
    bool wakeUpTimer = false;
    bool wakeUpLPFD = false;
    bool wakeUpHIF = false;
    bool wakeUpByGpio = false;
    bool enableLPCDNotification = false;
    bool pollAcm = false;
    int32_t pollAcmBitRate = 0;  // 0 106 kbit/s, 1 212, 2 424 kbit/s
    int32_t listenIsoDepIdx = 0; // bit mask: bit 0 as type 4A tag, bit 1 as type 4B tag
    int32_t listenNfcDepIdx = 0; // bit mask: bit 0 over NFC-A, bit 1 over NFC-F

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "AppConfigPolling" (content: the section's object).
void readAppConfigPolling(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeAppConfigPolling(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
