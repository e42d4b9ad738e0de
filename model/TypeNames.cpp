/*
 * Lookup tables between the NFC enums of TypeNames.h and their texts: each NfcType's file key,
 * base technology and speed, and the texts of technologies, protocols, bit rates, poll modes and
 * power-amplifier modes. QMaps iterate in key order, so code walking nfcTypeMap or nfcBaseTypeMap
 * meets the types in NfcType order, while the two QLists keep the order written here.
 */
#include "model/TypeNames.h"

namespace kvo::model {

// Holds all 13 NfcType values, so its keys() is the full type list, from TypeA_106 to TypeV_106.
const QMap<NfcType, QByteArray> nfcTypeMap{
    {TypeA_106, "TypeA_106"}, {TypeA_212, "TypeA_212"}, {TypeA_424, "TypeA_424"}, {TypeA_848, "TypeA_848"},
    {TypeB_106, "TypeB_106"}, {TypeB_212, "TypeB_212"}, {TypeB_424, "TypeB_424"}, {TypeB_848, "TypeB_848"},
    {TypeF_212, "TypeF_212"}, {TypeF_424, "TypeF_424"}, {TypeV_026, "TypeV_026"}, {TypeV_053, "TypeV_053"},
    {TypeV_106, "TypeV_106"},
};

// The B and F entries, six in all, are what WaveAmplitudes::modulatedTypes() picks out.
const QMap<NfcType, NfcBaseType> nfcBaseTypeMap{
    {TypeA_106, NfcBaseType::A}, {TypeA_212, NfcBaseType::A}, {TypeA_424, NfcBaseType::A},
    {TypeA_848, NfcBaseType::A}, {TypeB_106, NfcBaseType::B}, {TypeB_212, NfcBaseType::B},
    {TypeB_424, NfcBaseType::B}, {TypeB_848, NfcBaseType::B}, {TypeF_212, NfcBaseType::F},
    {TypeF_424, NfcBaseType::F}, {TypeV_026, NfcBaseType::V}, {TypeV_053, NfcBaseType::V},
    {TypeV_106, NfcBaseType::V},
};

// The V speeds are "26" and "53", without the leading zero of their enum names.
const QMap<NfcType, QByteArray> nfcSpeedMap{
    {TypeA_106, "106"}, {TypeA_212, "212"}, {TypeA_424, "424"}, {TypeA_848, "848"}, {TypeB_106, "106"},
    {TypeB_212, "212"}, {TypeB_424, "424"}, {TypeB_848, "848"}, {TypeF_212, "212"}, {TypeF_424, "424"},
    {TypeV_026, "26"},  {TypeV_053, "53"},  {TypeV_106, "106"},
};

// Acm and Invalid have names here although no NfcType maps to them in nfcBaseTypeMap.
const QMap<NfcBaseType, QByteArray> nfcTechTypeNames{
    {NfcBaseType::A, "A"}, {NfcBaseType::B, "B"},     {NfcBaseType::F, "F"},
    {NfcBaseType::V, "V"}, {NfcBaseType::Acm, "Acm"}, {NfcBaseType::Invalid, "Invalid"},
};

const QMap<NfcProtocolType, QByteArray> nfcProtocolNames{
    {NfcProtocolType::Undefined, "Undefined"},
    {NfcProtocolType::T2T, "T2T"},
    {NfcProtocolType::T3T, "T3T"},
    {NfcProtocolType::T4T, "T4T"},
    {NfcProtocolType::T5T, "T5T"},
    {NfcProtocolType::NfcDep, "NfcDep"},
};

const QMap<NfcBitrate, QByteArray> nfcBitrates{
    {NfcBitrate::Rate106, "106 kbps"}, {NfcBitrate::Rate212, "212 kbps"}, {NfcBitrate::Rate424, "424 kbps"},
    {NfcBitrate::Rate848, "848 kbps"}, {NfcBitrate::Rate26, "26.5 kbps"}, {NfcBitrate::Rate53, "53 kbps"},
    {NfcBitrate::NotAvailable, "N/A"},
};

// Automatic comes first although its value, 0xFF, is the largest of the enum.
const QList<QPair<PollMode, QString>> pollModeValues{
    {PollMode::Automatic, QStringLiteral("Automatic")},
    {PollMode::NfcForum, QStringLiteral("NFC Forum")},
    {PollMode::EmvCo, QStringLiteral("EMVCo")},
    {PollMode::Iso, QStringLiteral("ISO")},
    {PollMode::ContinuousWave, QStringLiteral("Continuous Wave")},
};

const QList<QPair<PowerAmplifierMode, QString>> powerAmplifierModeValues{
    {PowerAmplifierMode::Standard, QStringLiteral("standard")},
    {PowerAmplifierMode::High, QStringLiteral("high")},
    {PowerAmplifierMode::Low, QStringLiteral("low")},
};

} // namespace kvo::model
