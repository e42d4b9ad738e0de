#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <cstdint>

namespace kvo::model {

// NFC technology and bit-rate combinations; the names are also the per-type keys of the project file.
enum NfcType : int32_t {
    TypeA_106 = 0,
    TypeA_212,
    TypeA_424,
    TypeA_848,
    TypeB_106,
    TypeB_212,
    TypeB_424,
    TypeB_848,
    TypeF_212,
    TypeF_424,
    TypeV_026,
    TypeV_053,
    TypeV_106,
};

enum class NfcBaseType : uint8_t { A = 0, B = 1, F = 2, V = 3, Acm = 4, Invalid = 7 };

enum class NfcProtocolType : uint8_t { Undefined = 0, T2T = 2, T3T = 3, T4T = 4, T5T = 5, NfcDep = 6 };

enum class NfcBitrate : uint8_t {
    Rate106 = 0,
    Rate212 = 1,
    Rate424 = 2,
    Rate848 = 3,
    Rate26 = 4,
    Rate53 = 5,
    NotAvailable = 15,
};

// 0 is the disabled mode; it has no entry in pollModeValues.
enum class PollMode : uint8_t {
    Disabled = 0,
    NfcForum = 1,
    EmvCo = 2,
    Iso = 3,
    ContinuousWave = 4,
    Automatic = 0xFF,
};

enum class PowerAmplifierMode : int32_t { Standard = 0, High = 1, Low = 2 };

extern const QMap<NfcType, QByteArray> nfcTypeMap;
extern const QMap<NfcType, NfcBaseType> nfcBaseTypeMap;
extern const QMap<NfcType, QByteArray> nfcSpeedMap;
extern const QMap<NfcBaseType, QByteArray> nfcTechTypeNames;
extern const QMap<NfcProtocolType, QByteArray> nfcProtocolNames;
extern const QMap<NfcBitrate, QByteArray> nfcBitrates;

// Searched linearly, first match wins; the text is both what the editor shows and what the file stores.
extern const QList<QPair<PollMode, QString>> pollModeValues;
extern const QList<QPair<PowerAmplifierMode, QString>> powerAmplifierModeValues;

} // namespace kvo::model

Q_DECLARE_METATYPE(kvo::model::NfcType)
Q_DECLARE_METATYPE(kvo::model::PollMode)
