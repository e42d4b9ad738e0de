/*
 * Builds the C text of a discovery configuration: Lines holds the text, and each helper appends
 * assignments to it in call order. generateInitCodeSnippet picks one of four branches from the
 * mode and two derived flags. Continuous wave writes two fixed members. Active polling writes
 * pollBlock and then commonTail, listening alone writes only commonTail, and anything else writes
 * at most the wake-up sources. The tables turn enumerations and indexes into the driver's names,
 * and a key absent from its table writes nothing.
 */
#include "model/CodeGenPolling.h"

#include "model/AppConfigPollingSetting.h"

#include <QMap>

#include <cstdint>

namespace kvo::model {

namespace {

// Automatic is written with the NFC Forum name: the driver has no automatic mode of its own.
const QMap<PollMode, QByteArray> pollModeNames{
    {PollMode::Disabled, "kvo_MOX_PollMode_Disabled"},
    {PollMode::NfcForum, "kvo_MOX_PollMode_NfcForum"},
    {PollMode::EmvCo, "kvo_MOX_PollMode_Emvco"},
    {PollMode::Iso, "kvo_MOX_PollMode_Iso"},
    {PollMode::ContinuousWave, "kvo_MOX_PollMode_ContinuousWave"},
    {PollMode::Automatic, "kvo_MOX_PollMode_NfcForum"},
};

// Index 0 (standard bit rate, no bail-out) has no entry: it gets no line.
const QMap<int32_t, QByteArray> pollIsoDepHbrNames{
    {1, "kvo_MOX_PollIsoDepHBR_Maximum"},
    {2, "kvo_MOX_PollIsoDepHBR_212"},
    {3, "kvo_MOX_PollIsoDepHBR_424"},
    {4, "kvo_MOX_PollIsoDepHBR_848"},
};
// Unlike the ISO-DEP table this has no 848 entry, so index 4 writes no NFC-DEP bit-rate line.
const QMap<int32_t, QByteArray> pollNfcDepHbrNames{
    {1, "kvo_MOX_PollNfcDepHBR_Maximum"},
    {2, "kvo_MOX_PollNfcDepHBR_212"},
    {3, "kvo_MOX_PollNfcDepHBR_424"},
};
const QMap<int32_t, QByteArray> pollAcmBrNames{
    {1, "kvo_MOX_PollACMBitRate_212"},
    {2, "kvo_MOX_PollACMBitRate_424"},
};
// Member names of the structure, each set to 1.
const QMap<int32_t, QByteArray> bailOutNames{
    {1, "PollTypeABailOut"},
    {2, "PollTypeBBailOut"},
    {3, "PollTypeFBailOut"},
};

// The text of discovery_cfg, one assignment per line.
class Lines
{
public:
    // Writes "discovery_cfg.<member> = <name>;" with the name as given.
    void symbol(const QByteArray &member, const QByteArray &name)
    {
        m_text += "discovery_cfg." + member + " = " + name + ";\n";
    }
    // A key without a name in the table (0, or a value only a project file can bring) gets no line.
    template <typename Key> void symbol(const QByteArray &member, const QMap<Key, QByteArray> &table, Key key)
    {
        if (const auto it = table.constFind(key); it != table.cend())
            symbol(member, *it);
    }
    void number(const QByteArray &member, uint32_t value)
    {
        // The "U" suffix makes the value an unsigned C literal; number("IdleTime", 100) writes
        // "discovery_cfg.IdleTime = 100U;".
        m_text += "discovery_cfg." + member + " = " + QByteArray::number(value) + "U;\n";
    }
    void flag(const QByteArray &member, bool on)
    {
        // A flag that is off writes nothing and relies on the memset leaving that member 0.
        if (on)
            number(member, 1);
    }

    const QByteArray &text() const { return m_text; }

private:
    // Clearing the whole structure first is what lets every off flag and 0 index be left out of
    // the text.
    QByteArray m_text = "kvo_MOX_DiscoverConfig_t discovery_cfg;\n"
                        "memset(&discovery_cfg, 0, sizeof(discovery_cfg));\n"
                        "\n";
};

// Called only when an idle time is set.
void wakeUpLines(Lines &lines, const AppConfigPollingSetting &config)
{
    lines.flag("StandbyCfg.EnableWuByTimer", config.wakeUpTimer);
    lines.flag("StandbyCfg.EnableWuByHif", config.wakeUpHIF);
    lines.flag("StandbyCfg.EnableWuByGpio", config.wakeUpByGpio);
}

// A disabled technology writes neither its flag nor its frequency and device limit.
void technologyLines(Lines &lines, const QByteArray &type, bool on, uint8_t frequency, uint8_t deviceLimit)
{
    if (!on)
        return;
    lines.number("PollType" + type, 1);
    lines.number("PollType" + type + "PollFrequency", frequency);
    lines.number("PollType" + type + "DeviceLimit", deviceLimit);
}

void pollBlock(Lines &lines, const AppConfigPollingSetting &config, bool idleSet)
{
    lines.number("EnablePolling", 1);
    if (idleSet)
        lines.number("IdleTime", uint32_t(config.pollIdleTime));
    lines.flag("DisablePollIsoDep", config.disableIsoDep);
    lines.flag("DisableNfcDepProtocol", config.disableNfcDep);
    lines.symbol("PollIsoDepHbr", pollIsoDepHbrNames, config.pollIsoDepHbrIdx);
    lines.symbol("PollNfcDepHbr", pollNfcDepHbrNames, config.pollNfcDepHbrIdx);
    technologyLines(lines, "A", config.pollTypeA, config.pollFreqA, config.pollTypeADeviceLimit);
    technologyLines(lines, "B", config.pollTypeB, config.pollFreqB, config.pollTypeBDeviceLimit);
    lines.flag("PollTypeF212", config.pollTypeF212);
    lines.flag("PollTypeF424", config.pollTypeF424);
    // Type F has two bit-rate flags but one shared frequency and device limit, written once if
    // either is on.
    if (config.pollTypeF212 || config.pollTypeF424) {
        lines.number("PollTypeFPollFrequency", config.pollFreqF);
        lines.number("PollTypeFDeviceLimit", config.pollTypeFDeviceLimit);
    }
    technologyLines(lines, "V", config.pollTypeV, config.pollFreqV, config.pollTypeVDeviceLimit);
    // Index 2, for example, writes "discovery_cfg.PollTypeBBailOut = 1U;"; 0 writes nothing.
    if (const auto bailOut = bailOutNames.constFind(config.bailOutIdx); bailOut != bailOutNames.cend())
        lines.number(*bailOut, 1);
    // pollCycle is both the switch and the value of EnableLPCD; its notification flag is written
    // only with it.
    if (config.pollCycle != 0) {
        lines.number("EnableLPCD", config.pollCycle);
        lines.flag("EnableLPCDNtf", config.enableLPCDNotification);
    }
    if (config.pollAcm) {
        lines.number("PollACM", 1);
        // ACM index 0 writes PollACM alone, with no bit-rate line.
        lines.symbol("PollAcmBitRate", pollAcmBrNames, config.pollAcmBitRate);
    }
}

// Shared by the polling and listen-only branches. DDPC and the wake-up sources come before the
// listen check, so polling without listening still gets them.
void commonTail(Lines &lines, const AppConfigPollingSetting &config, bool pollingActive, bool listeningActive,
                bool idleSet)
{
    lines.flag("EnableDDPC", config.enableDDPC);
    if (idleSet)
        wakeUpLines(lines, config);
    if (!listeningActive)
        return;
    // While polling is active the LPFD wake-up also needs an idle time: with polling on, idle time
    // 0 and wakeUpLPFD set, no line is written.
    lines.flag("StandbyCfg.EnableWuByLpfd", config.wakeUpLPFD && (!pollingActive || idleSet));
    // 3 when the listen phase reports RF notifications, 1 otherwise.
    lines.number("ListenMode", config.listenRfNtf ? 3 : 1);
    lines.flag("ListenTypeA", config.listenTypeA);
    lines.flag("ListenTypeB", config.listenTypeB);
    lines.flag("ListenTypeF212", config.listenTypeF212);
    lines.flag("ListenTypeF424", config.listenTypeF424);
    // ISO-DEP is announced only over listen types A and B, NFC-DEP only over A and F.
    const bool listenTypeF = config.listenTypeF212 || config.listenTypeF424;
    const int32_t isoDepMask = (config.listenTypeA ? 0x1 : 0) | (config.listenTypeB ? 0x2 : 0);
    const int32_t nfcDepMask = (config.listenTypeA ? 0x1 : 0) | (listenTypeF ? 0x2 : 0);
    // Listening on type B only with listenIsoDepIdx 3 gives mask 0x2, so "ListenIsoDep = 2U";
    // listening on F only with listenNfcDepIdx 1 gives 1 & 0x2 = 0 and no line.
    if (const int32_t isoDep = config.listenIsoDepIdx & isoDepMask; isoDep != 0)
        lines.number("ListenIsoDep", uint32_t(isoDep));
    if (const int32_t nfcDep = config.listenNfcDepIdx & nfcDepMask; nfcDep != 0)
        lines.number("ListenNfcDep", uint32_t(nfcDep));
}

} // namespace

QByteArray generateInitCodeSnippet(const AppConfigPollingSetting &config)
{
    const PollMode mode = config.pollMode;
    const bool standardMode = mode == PollMode::NfcForum || mode == PollMode::EmvCo ||
                              mode == PollMode::Iso || mode == PollMode::Automatic;
    // Disabled and ContinuousWave never count as polling here, and a standard mode polls only with
    // at least one technology or ACM.
    const bool pollingActive = standardMode && (config.pollsAnyType() || config.pollAcm);
    // Listening can be active in any mode but continuous wave, Disabled included.
    const bool listeningActive = mode != PollMode::ContinuousWave && config.listensAsCard();
    const bool idleSet = config.pollIdleTime != 0;

    Lines lines;
    // Every mode gets this line first; Automatic appears as the NFC Forum name.
    lines.symbol("PollMode", pollModeNames, mode);
    if (mode == PollMode::ContinuousWave) {
        // A bare carrier: no technology, listen phase or standby applies, whatever else is set.
        lines.number("EnablePolling", 1);
        lines.number("DisablePollIsoDep", 1);
    } else if (pollingActive) {
        pollBlock(lines, config, idleSet);
        commonTail(lines, config, pollingActive, listeningActive, idleSet);
    } else if (listeningActive) {
        commonTail(lines, config, pollingActive, listeningActive, idleSet);
    } else if (idleSet) {
        wakeUpLines(lines, config);
    }
    return lines.text();
}

} // namespace kvo::model
