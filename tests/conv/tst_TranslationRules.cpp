/*
 * Checks the shipped translation rules and the conversion that uses them. initTestCase must run
 * first: it parses translation-MOX.json, gathers every rule object with its section and pointer,
 * reads the default DAT image, and converts the saved test project once. The later slots read
 * those members. They check that both product lines ship the same rules, named members and counts,
 * rule shapes, and that every register a rule names is mapped. They also check the registers of
 * the converted project, a configuration written by the model writer, and single rule lists
 * applied to the default image through the RuleProcessor dispatcher.
 */
#include "conv/ConvLib.h"
#include "conv/RuleProcessor.h"

#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/RxSetting.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/settingsutils.h"

#include "ConvFixtures.h"
#include "RuleFixtures.h"

#include <QTest>

#include <sstream>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;

namespace {

// Every rule object below a node, with the top-level section it belongs to and its pointer.
struct RuleObject
{
    // The top-level key under "kvo-translation" that the rule was found in.
    std::string section;
    // Pointer relative to "kvo-translation", starting with "/section", which matches the layout of
    // a project's "kvo-config".
    nlohmann::json::json_pointer path;
    nlohmann::json rule;
};

// Walks the tree depth first. An object holding "c3u-rule" is recorded and its children are not
// searched. Objects extend the pointer by key and arrays by index, and scalars are skipped.
void collectRules(const nlohmann::json &node, const std::string &section,
                  const nlohmann::json::json_pointer &path, std::vector<RuleObject> &rules)
{
    if (node.is_object() && node.contains("c3u-rule")) {
        rules.push_back({section, path, node});
        return;
    }
    if (node.is_object()) {
        for (const auto &[key, child] : node.items())
            collectRules(child, section, path / key, rules);
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i)
            collectRules(node[i], section, path / i, rules);
    }
}

// Pointers of the settings that the project lacks for some rule list. The conversion hands a rule
// list only the setting at the same place in the project, so the rules of these never apply.
QStringList rulesWithoutSetting(const std::string &project, const std::vector<RuleObject> &rules)
{
    // The rules are matched against the project's "kvo-config" member, which must exist or at()
    // throws.
    const nlohmann::json settings = nlohmann::json::parse(project).at("kvo-config");
    QStringList missing;
    for (const RuleObject &object : rules) {
        // The parent of a rule's pointer is taken as the pointer of the setting it converts, e.g.
        // ".../Gain/0" belongs to ".../Gain".
        const nlohmann::json::json_pointer setting = object.path.parent_pointer();
        // A setting that is an object or array counts as missing too, because a rule needs a plain
        // value.
        if (!settings.contains(setting) || settings.at(setting).is_structured())
            missing << QString::fromStdString(setting.to_string());
    }
    // Rules of one list share a setting, so each pointer is reported once.
    missing.removeDuplicates();
    return missing;
}

// "label::name=value" of every register whose value differs between the two images.
QStringList changedRegisters(const DatModel &before, const DatModel &after)
{
    QStringList changes;
    for (const auto &[label, registers] : after) {
        const RegisterList &old = before.at(label);
        for (size_t i = 0; i < registers.size(); ++i) {
            if (registers[i] != old.at(i)) {
                const auto &[name, value] = *registers[i].begin();
                changes << QString::fromStdString(label + "::" + name + "=" + value);
            }
        }
    }
    return changes;
}

// A project document converted to a DAT file with the shipped resources, as the register-file
// writers run the conversion, and the file read back into a register image.
struct Conversion
{
    // Set through the message callback, which may also run on success, so it is cleared when the
    // status is Ok.
    QString failure; // the conversion's last message when it failed, else empty
    std::string dat;
    DatModel image;
};

// Feeds the project, the shipped default DAT file, the shipped mapping and translation-MOX.json to
// ConvLib, writing DAT into an in-memory buffer. The written text is then parsed back with the
// same mapping, so the result also shows that the file reads back.
Conversion convert(const std::string &project)
{
    Conversion result;
    std::stringbuf written;
    const Status status = ConvLib().convert(
        convtest::streamOf(project), std::make_unique<std::ostream>(&written),
        convtest::streamOf(convtest::readFile(convtest::resourcePath("defaults-MOX.dat"))),
        convtest::shippedMapping(),
        convtest::streamOf(convtest::readFile(convtest::resourcePath("translation-MOX.json"))),
        FileFormat::Dat,
        [&](const std::string &message) { result.failure = QString::fromStdString(message); }, {});
    // On failure only failure is set, and dat and image stay empty.
    if (status != Status::Ok)
        return result;
    // Messages from a successful run, such as warnings, are dropped.
    result.failure.clear();
    result.dat = written.str();
    convtest::Parsed image = convtest::parse(result.dat, convtest::shippedMapping());
    if (!image.ok)
        result.failure = QStringLiteral("the written DAT file does not read back");
    else
        result.image = *image.parser->moveDataModel();
    return result;
}

} // namespace

class tst_TranslationRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothLinesShipTheSameRules();
    void members_data();
    void members();
    void counts();
    void amplitudesAreBytesOf177();
    void everySliceIsMapped();
    void savedProject_data();
    void savedProject();
    void savedProjectExports();
    void writtenConfigurationConverts();
    void shippedRule_data();
    void shippedRule();

private:
    // The whole parsed translation file, with "kvo-translation" inside it.
    nlohmann::json m_rules;
    std::vector<RuleObject> m_ruleObjects;
    // The register image parsed from defaults-MOX.dat, which rules run against and which changes
    // are measured from.
    DatModel m_defaults;
    std::string m_savedProject;
    // The one conversion of m_savedProject, shared by savedProject and savedProjectExports.
    Conversion m_converted;
};

// Runs once before the other slots and fills every member they read. A failed check here stops the
// whole test case.
void tst_TranslationRules::initTestCase()
{
    const std::string text = convtest::readFile(convtest::resourcePath("translation-MOX.json"));
    QVERIFY(!text.empty());
    m_rules = nlohmann::json::parse(text);
    for (const auto &[section, rules] : m_rules.at("kvo-translation").items())
        collectRules(rules, section, nlohmann::json::json_pointer() / section, m_ruleObjects);

    convtest::Parsed defaults = convtest::parse(
        convtest::readFile(convtest::resourcePath("defaults-MOX.dat")), convtest::shippedMapping());
    QVERIFY(defaults.ok);
    m_defaults = *defaults.parser->moveDataModel();

    // The generic default project as our writer saves it, with an ICD gain calibration threshold
    // of 200, which the writer saves as the signed byte "-56".
    m_savedProject = convtest::readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rules-saved-project.json"));
    QVERIFY(!m_savedProject.empty());
    // The saved project holds 200 as "-56", so this conversion also covers signed saved bytes.
    m_converted = convert(m_savedProject);
    QCOMPARE(m_converted.failure, QString());
}

void tst_TranslationRules::bothLinesShipTheSameRules()
{
    const std::string mox = convtest::readFile(convtest::resourcePath("translation-MOX.json"));
    QVERIFY(!mox.empty());
    // The two files must be identical byte for byte.
    QVERIFY(mox == convtest::readFile(convtest::resourcePath("translation-WLC.json")));
}

// Each row names a pointer under "kvo-translation" and the compact dump expected there. "{}" marks
// a setting that has an entry but no rules. In a pointer, "~1" stands for "/", so the last row
// names the key "(\d*)(/fc)".
void tst_TranslationRules::members_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("value");
    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("version") << "/version" << "1";
    QTest::newRow("product") << "/product" << R"("KVO7xxX")";
    QTest::newRow("Diversity") << "/Diversity" << R"("")";
    QTest::newRow("ConfigToolVersion") << "/ConfigToolVersion" << R"("")";
    for (const char *name :
         {"AppConfig", "AppConfigDebugSignals", "AppConfigListenerOemParams", "AppConfigListenerParams",
          "AppConfigPollerParams", "AppConfigPolling", "AppConfigWLCNDebug", "Board", "EmvCo_settings",
          "FeliCa_settings", "ListenerSettings"}) {
        QTest::newRow(name) << QStringLiteral("/") + QLatin1String(name) << "{}";
    }
    QTest::newRow("ldoSettling") << "/TX_settings/0/Transmitter_LPCD/ldoSettling" << "{}";
    QTest::newRow("Tx_Dynamic_Power_Control_Enable")
        << "/TX_settings/0/Transmitter_Setting2/Tx_Dynamic_Power_Control_Enable" << "{}";
    QTest::newRow("slicer key with a trailing blank")
        << "/RX_settings/0/TypeV_106/SlicerThresholdSelection/0/value-map/peak - 62.5% " << "6";
    QTest::newRow("phase offset pattern")
        << "/TX_settings/0/Transmitter_Setting1/TxPhaseOffset/0/value-map/(\\d*)(~1fc)" << "0";
    // clang-format on
}

void tst_TranslationRules::members()
{
    QFETCH(QString, pointer);
    QFETCH(QString, value);
    // The row's pointer is relative, so it is prefixed with the root member.
    const nlohmann::json::json_pointer path("/kvo-translation" + pointer.toStdString());
    QVERIFY2(m_rules.contains(path), qPrintable(pointer));
    // dump() gives compact JSON, which is why the expected values carry no spaces.
    QCOMPARE(QString::fromStdString(m_rules.at(path).dump()), value);
}

void tst_TranslationRules::counts()
{
    QMap<QString, int> kinds;
    QMap<QString, int> sections;
    for (const RuleObject &object : m_ruleObjects) {
        ++kinds[QString::fromStdString(object.rule.at("c3u-rule").get<std::string>())];
        ++sections[QString::fromStdString(object.section)];
    }
    // 545 is the sum of both maps below: 395+97+52+1 by kind and 15+42+488 by section.
    QCOMPARE(m_ruleObjects.size(), size_t{545});
    const QMap<QString, int> expectedKinds{
        {"waveamplitude", 395}, {"multi-reg", 97}, {"basic", 52}, {"waveform", 1}};
    QCOMPARE(kinds, expectedKinds);
    const QMap<QString, int> expectedSections{
        {"CardMode_settings", 15}, {"RX_settings", 42}, {"TX_settings", 488}};
    QCOMPARE(sections, expectedSections);

    QStringList topLevel;
    for (const auto &[key, member] : m_rules.at("kvo-translation").items())
        topLevel << QString::fromStdString(key);
    // The count covers every top-level member, including non-rule ones such as "version" and
    // "product".
    QCOMPARE(topLevel.size(), 18);
}

void tst_TranslationRules::amplitudesAreBytesOf177()
{
    for (const auto &[section, path, rule] : m_ruleObjects) {
        if (rule.at("c3u-rule") != "waveamplitude")
            continue;
        // Every amplitude rule writes a whole byte scaled to 177, which is the shape
        // RuleProcessorWaveamplitude's tests use.
        QVERIFY2(rule.at("max-value") == 177 && rule.at("bitslice-start") == 0 &&
                     rule.at("bitslice-end") == 7,
                 rule.dump().c_str());
    }
}

// Every register a rule names is in its section of the DAT mapping, and every slice lies in the
// register's byte.
void tst_TranslationRules::everySliceIsMapped()
{
    // True only when the section exists and some entry holds a register of that name.
    const auto registerOf = [this](const std::string &label, const std::string &name) {
        const auto section = m_defaults.find(label);
        if (section == m_defaults.end())
            return false;
        return std::any_of(section->second.begin(), section->second.end(),
                           [&](const RegisterEntry &entry) { return entry.contains(name); });
    };
    // Checks that the slice's register is mapped and that 0 <= start <= end <= 7, i.e. the slice
    // lies in one byte.
    const auto checkSlice = [&](const std::string &label, const nlohmann::json &slice, const char *nameKey) {
        const std::string name = slice.at(nameKey).get<std::string>();
        const int start = slice.at("bitslice-start").get<int>();
        const int end = slice.at("bitslice-end").get<int>();
        QVERIFY2(registerOf(label, name), (label + "::" + name).c_str());
        QVERIFY2(0 <= start && start <= end && end <= 7, slice.dump().c_str());
    };
    for (const auto &[section, path, rule] : m_ruleObjects) {
        const std::string label = rule.at("dat-map").get<std::string>();
        const std::string kind = rule.at("c3u-rule").get<std::string>();
        // A multi-reg rule names a register in each entry, a waveform rule implies the registers
        // "0" to "31", and every other kind names one "register".
        if (kind == "multi-reg") {
            for (const auto &entry : rule.at("registers"))
                checkSlice(label, entry, "register-name");
        } else if (kind == "waveform") {
            for (int k = 0; k < 32; ++k)
                QVERIFY2(registerOf(label, std::to_string(k)), label.c_str());
        } else {
            checkSlice(label, rule, "register");
        }
    }
}

// Register texts the converted saved project must hold. Amplitudes are percentages of 177: 70%
// gives 124 (0x7C) and 40% gives 70.8, i.e. 71 (0x47). Split thresholds give low and high bytes:
// 2100 is 0x834 and 400 is 0x190.
void tst_TranslationRules::savedProject_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("text");
    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("ICD threshold saved as -56") << "MiscSettings" << "ICD_RX_BUF_GAIN_CALIB_TH" << "0x00C8";
    QTest::newRow("ICD detection") << "MiscSettings" << "ICD_DETECTION_TH" << "0x0005";
    QTest::newRow("CW reduced power 70%") << "MiscSettings" << "TX_WAVE_CW_REG_PL0" << "0x007C";
    QTest::newRow("CW high power 100%") << "MiscSettings" << "TX_WAVE_CW_REG_PL1" << "0x00B1";
    QTest::newRow("LPCD amplitude 40%") << "MiscSettings" << "LPCD_RFF_AMP" << "0x0047";
    QTest::newRow("standard PA, differential") << "MiscSettings" << "TX_CONFIG" << "0x0003";
    QTest::newRow("phase offset 0/fc") << "MiscSettings" << "TX_OFFSET" << "0x0000";
    QTest::newRow("DPC upper 35") << "MiscSettings" << "DDPC_THRESHOLD_1_0" << "0x0023";
    QTest::newRow("DPC lower 25") << "MiscSettings" << "DDPC_THRESHOLD_0_0" << "0x0019";
    QTest::newRow("threshold 2100, low") << "RegsPollA_106" << "CL_DRX_RD_TH0_REG" << "0x0034";
    QTest::newRow("threshold 2100, high") << "RegsPollA_106" << "CL_DRX_RD_TH1_REG" << "0x0008";
    QTest::newRow("threshold 400, low") << "RegsPollB_106" << "CL_DRX_RD_TH0_REG" << "0x0090";
    QTest::newRow("threshold 400, high") << "RegsPollB_106" << "CL_DRX_RD_TH1_REG" << "0x0001";
    QTest::newRow("modulation B high power 78.5%") << "RegsPollB_106" << "TX_WAVE_MOD_REG_PL1" << "0x008B";
    // 55% of 177 is 97.35, which rounds to 97 (0x61).
    QTest::newRow("modulation B reduced power 55%") << "RegsPollB_106" << "TX_WAVE_MOD_REG_PL0" << "0x0061";
    QTest::newRow("wave counts B high power") << "RegsPollB_106" << "TX_WAVE_SHAPE_CONTROL_REG_PL1"
                                              << "0x0020";
    QTest::newRow("rising step 1 B high power") << "RegsPollB_106" << "TX_WAVE_SHAPE_E1_PL1" << "0x009F";
    QTest::newRow("wave counts B reduced power") << "RegsPollB_106" << "TX_WAVE_SHAPE_CONTROL_REG_PL0"
                                                 << "0x003C";
    QTest::newRow("falling step 1 B reduced power") << "RegsPollB_106" << "TX_WAVE_SHAPE_S1_PL0" << "0x006A";
    QTest::newRow("rising step 5 B reduced power") << "RegsPollB_106" << "TX_WAVE_SHAPE_E5_PL0" << "0x0077";
    QTest::newRow("rising step 4 A reduced power") << "RegsPollA_106" << "TX_WAVE_SHAPE_E4_PL0" << "0x0065";
    QTest::newRow("Miller width A_848") << "RegsPollA_848" << "CL_TX_MILLER_WIDTH_REG" << "0x0004";
    QTest::newRow("slicer peak - 93.8%") << "RegsPollV_026" << "CL_DRX_V_CTRL_REG" << "0x0040";
    // 384 is 0x180, so the low byte is 0x80 and the high byte is 0x01.
    QTest::newRow("field detection 384, low") << "RegsListen" << "CL_DRX_RF_TH0_REG" << "0x0080";
    QTest::newRow("field detection 384, high") << "RegsListen" << "CL_DRX_RF_TH1_REG" << "0x0001";
    QTest::newRow("load modulation 45%") << "RegsListen" << "TX_WAVE_MOD_REG_PL0" << "0x0050";
    QTest::newRow("listen detuning off") << "RegsListenB_212" << "ANT_TUNE" << "0x0000";
    QTest::newRow("wave pattern peak") << "WavePattern" << "15" << "0x00FF";
    // clang-format on
}

void tst_TranslationRules::savedProject()
{
    QFETCH(QString, label);
    QFETCH(QString, reg);
    QFETCH(QString, text);
    // Every rule list must find a plain setting in the project, so each expected value comes from
    // a rule rather than only from the defaults.
    QCOMPARE(rulesWithoutSetting(m_savedProject, m_ruleObjects).join(QStringLiteral(", ")), QString());
    // The section's entries are searched in order, and the first with the register's name decides
    // the row.
    for (const RegisterEntry &entry : m_converted.image.at(label.toStdString())) {
        if (const auto found = entry.find(reg.toStdString()); found != entry.end()) {
            QCOMPARE(QString::fromStdString(found->second), text);
            return;
        }
    }
    QFAIL("register not in the image");
}

// Every code the rules wrote for the saved project fits its register file byte.
void tst_TranslationRules::savedProjectExports()
{
    // The DAT export refuses codes that do not fit their byte, so an empty failure shows that
    // every written code fit.
    QCOMPARE(m_converted.failure, QString());
    // Also compares the exact length of the written DAT file.
    QCOMPARE(m_converted.dat.size(), size_t{787});
}

// A configuration as our own writer saves it converts: its signed ICD byte of 200 is saved as
// "-56". The fields the built-in default project sets to something the rules map are set alike.
void tst_TranslationRules::writtenConfigurationConverts()
{
    using namespace kvo::model;
    KvoConfig config;
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it)
        setSetting(config.rxSettings(it.key()), config.rxSettings(it.key())->rxInputResistance, 12);
    const std::pair<NfcType, unsigned char> millerWidths[] = {
        {TypeA_106, 38}, {TypeA_212, 19}, {TypeA_424, 9}, {TypeA_848, 4}};
    for (const auto &[type, width] : millerWidths)
        config.txPowerSettings()->setMillerWidth(type, width);
    TxSettingLpcd *lpcd = config.txLpcd();
    // -56 is set as an int8_t, the byte that stands for 200.
    setSetting(lpcd, lpcd->icdGainCalibrationThreshold, static_cast<int8_t>(-56));
    const std::string saved = writers::KvoJsonWriter().writeJson(config).toJson().toStdString();

    // The project from the model writer must also have a plain setting for every rule list.
    QCOMPARE(rulesWithoutSetting(saved, m_ruleObjects).join(QStringLiteral(", ")), QString());
    const Conversion converted = convert(saved);
    QCOMPARE(converted.failure, QString());
    // Entry 7 of "MiscSettings" must hold the ICD register; at() throws if the section is shorter.
    QCOMPARE(converted.image.at("MiscSettings").at(7).at("ICD_RX_BUF_GAIN_CALIB_TH"), std::string("0x00C8"));
}

// Each row applies the rule list at one pointer to a fresh copy of the default image. It expects a
// failure text and the sorted registers that differ from the defaults afterwards.
void tst_TranslationRules::shippedRule_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("changes"); // against the default register image

    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("card-mode detuning in all listen sections") << "/CardMode_settings/0/DeQEnabled" << "true"
        << "" << QStringList{"RegsListen::ANT_TUNE=0x0080",      "RegsListenA_212::ANT_TUNE=0x0080",
                             "RegsListenA_424::ANT_TUNE=0x0080", "RegsListenA_848::ANT_TUNE=0x0080",
                             "RegsListenB_212::ANT_TUNE=0x0080", "RegsListenB_424::ANT_TUNE=0x0080",
                             "RegsListenB_848::ANT_TUNE=0x0080"};
    // Without its trailing blank the value matches no key of the value map. The rule reports a
    // warning and changes nothing.
    QTest::newRow("slicer key needs its trailing blank")
        << "/RX_settings/0/TypeV_026/SlicerThresholdSelection" << R"("peak - 62.5%")"
        << "rule: Warning: No mapping for setting 'peak - 62.5%' found in translation rule "
           "RegsPollV_026/CL_DRX_V_CTRL_REG/CE_CFG_V_THR_SEL" << QStringList();
    QTest::newRow("slicer with the trailing blank") << "/RX_settings/0/TypeV_026/SlicerThresholdSelection"
        << R"("peak - 62.5% ")" << "" << QStringList{"RegsPollV_026::CL_DRX_V_CTRL_REG=0x0046"};
    QTest::newRow("phase offset 0") << "/TX_settings/0/Transmitter_Setting1/TxPhaseOffset" << R"("0")"
                                    << "" << QStringList();
    QTest::newRow("phase offset 63/fc") << "/TX_settings/0/Transmitter_Setting1/TxPhaseOffset" << R"("63/fc")"
                                        << "" << QStringList{"MiscSettings::TX_OFFSET=0x003F"};
    // 63 fits the offset slice but 64 does not, so nothing is written.
    QTest::newRow("phase offset 64/fc") << "/TX_settings/0/Transmitter_Setting1/TxPhaseOffset" << R"("64/fc")"
                                        << "model: Value exceeds bitslice range" << QStringList();
    QTest::newRow("high PA mode") << "/TX_settings/0/Transmitter_Setting1/PowerAmplifierMode" << R"("high")"
                                  << "" << QStringList{"MiscSettings::TX_CONFIG=0x000B"};
    QTest::newRow("single-ended") << "/TX_settings/0/Transmitter_Setting1/Single_Ended" << "true"
                                  << "" << QStringList{"MiscSettings::TX_CONFIG=0x0007"};
    QTest::newRow("gain 18dB") << "/RX_settings/0/TypeB_212/Gain" << R"("18dB")"
                               << "" << QStringList{"RegsPollB_212::ANA_RX_BB_CONFIG_REG=0x0003"};
    QTest::newRow("input resistance 48kOhm") << "/RX_settings/0/TypeF_424/Rx_Input_Resistance"
        << R"("48kOhm")" << "" << QStringList{"RegsPollF_424::ANA_RX_FE_CONFIG_REG=0x0031"};
    QTest::newRow("receiver threshold 2100") << "/RX_settings/0/TypeA_106/Rx_Threshold" << R"("2100")" << ""
        << QStringList{"RegsPollA_106::CL_DRX_RD_TH0_REG=0x0034", "RegsPollA_106::CL_DRX_RD_TH1_REG=0x0008"};
    // 0x180 writes 0x80 and 0x01, but only TH1 is listed, so TH0 already held 0x80 in the default
    // image.
    QTest::newRow("field detection 0x180") << "/CardMode_settings/0/FdThreshold" << R"("0x180")"
                                           << "" << QStringList{"RegsListen::CL_DRX_RF_TH1_REG=0x0001"};
    QTest::newRow("ICD threshold -56") << "/TX_settings/0/Transmitter_ICD/GainCalibrationThreshold"
                                       << R"("-56")"
                                       << "" << QStringList{"MiscSettings::ICD_RX_BUF_GAIN_CALIB_TH=0x00C8"};
    // 300 is 0x12C: 0x2C goes to the low register and 0x01 to the high one.
    QTest::newRow("DPC lower 300") << "/TX_settings/0/Transmitter_Setting2/Tx_DPC_Lower_Threshold"
                                   << R"("300")" << ""
                                   << QStringList{"MiscSettings::DDPC_THRESHOLD_0_1=0x0001",
                                                  "MiscSettings::DDPC_THRESHOLD_0_0=0x002C"};
    QTest::newRow("Miller width") << "/TX_settings/0/Transmitter_Setting1/TypeA_848/MillerWidth" << R"("5")"
                                  << "" << QStringList{"RegsPollA_848::CL_TX_MILLER_WIDTH_REG=0x0005"};
    // 50% of 177 is 88.5, which rounds up to 89 (0x59).
    QTest::newRow("reduced-power rising step 3")
        << "/TX_settings/0/Transmitter_Setting2/TypeV_106/Waveshaping/Rising3" << R"("50%")"
        << "" << QStringList{"RegsPollV_106::TX_WAVE_SHAPE_E3_PL0=0x0059"};
    QTest::newRow("card-mode load modulation") << "/CardMode_settings/0/CwModRp" << R"("45%")"
                                               << "" << QStringList{"RegsListen::TX_WAVE_MOD_REG_PL0=0x0050"};
    // Its rule list is "{}", so nothing changes and no failure is raised.
    QTest::newRow("LDO settling has no rule") << "/TX_settings/0/Transmitter_LPCD/ldoSettling" << R"("100")"
                                              << "" << QStringList();
    // The default image already holds the sine pattern.
    QTest::newRow("sinusoid") << "/TX_settings/0/Transmitter_Waveform/Shape" << R"("Sinusoid,100%")"
                              << "" << QStringList();
    // The square sets registers 0..30 to 0xFF. Register 15 already holds 0xFF in the default sine,
    // and register 31 stays 00, so neither is listed.
    QStringList square;
    for (int k = 0; k < 31; ++k) {
        if (k != 15) // the peak of the sine
            square << QStringLiteral("WavePattern::%1=0x00FF").arg(k);
    }
    QTest::newRow("square") << "/TX_settings/0/Transmitter_Waveform/Shape" << R"("Trapez/Square,0%")"
                            << "" << square;
    // clang-format on
}

void tst_TranslationRules::shippedRule()
{
    QFETCH(QString, pointer);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(QStringList, changes);
    const nlohmann::json::json_pointer path("/kvo-translation" + pointer.toStdString());
    QVERIFY2(m_rules.contains(path), qPrintable(pointer));
    // Each row starts from its own copy of the default image.
    RegisterModel registers(std::make_unique<DatModel>(m_defaults));
    const RuleProcessor dispatcher = RuleProcessor::getInstance();
    // The dispatcher gets the whole rule list found at the pointer.
    QCOMPARE(failureOf([&] { dispatcher.process(json(value), m_rules.at(path), registers); }), failure);
    QStringList changed = changedRegisters(m_defaults, *registers.model());
    // Both lists are sorted so that the order of the writes does not matter.
    changed.sort();
    changes.sort();
    QCOMPARE(changed, changes);
}

QTEST_APPLESS_MAIN(tst_TranslationRules)
#include "tst_TranslationRules.moc"
