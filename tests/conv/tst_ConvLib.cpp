/*
 * Exercises the conversion library through its public entry points. convert turns a JSON
 * configuration, a default register image, a DAT mapping and translation rules into DAT, C source
 * or C header bytes. ConversionRules reads those resources once and then converts parsed
 * configurations. The diff, metadata and register-model comparisons and readDat are checked as
 * well. Helpers in the anonymous namespace build each input stream from a table value, run convert
 * while collecting every callback message and the written bytes, and patch the shipped default
 * image at known register offsets to form expected outputs. Each data-driven slot has a _data twin
 * that adds rows, and the slot fetches those columns by name to check status codes, message lists
 * and bytes.
 */
#include "conv/ConvLib.h"
#include "conv/ConversionRules.h"
#include "conv/DatExporter.h"
#include "conv/Parser.h"
#include "conv/RegisterModel.h"
#include "conv/RuleProcessor.h"

#include "ConvFixtures.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sstream>
#include <thread>

using namespace kvo::conv;

namespace {

// Where the registers of "MiscSettings" start in a DAT file of the shipped layout.
constexpr int MISC_SETTINGS = 704;
// The offsets count bytes from the start of that section: 704 + 8 = 712 for the detection
// threshold and 704 + 13 = 717, hex 2CD, for TX_CONFIG. 2CD is the same offset the register-model
// diff prints for MiscSettings index 13.
constexpr int ICD_DETECTION_TH = MISC_SETTINGS + 8;
constexpr int TX_CONFIG = MISC_SETTINGS + 13;

// A small rules document on the shipped layout: one integer and one choice of "MiscSettings".
const char *const SMALL_RULES = R"({"kvo-translation": {"version": 1, "product": "KVO7xxX", "Misc": {
    "Threshold": [{"c3u-rule": "multi-reg", "dat-map": "MiscSettings", "registers": [{"bitslice": "TH",
        "bitslice-base": 0, "bitslice-start": 0, "bitslice-end": 7, "register-name": "ICD_DETECTION_TH"}]}],
    "Mode": [{"c3u-rule": "basic", "dat-map": "MiscSettings", "register": "TX_CONFIG", "bitslice": "TX_PA_MODE",
        "bitslice-start": 3, "bitslice-end": 4, "value-map": {"standard": 0, "high": 1, "low": 2}}]}}})";

// Each argument is spliced into the JSON as raw text, so "\"9\"" makes a JSON string while "9"
// makes a number. The defaults give version 41, the threshold string 9 and the mode high, which
// are the inputs the small rules convert without error.
QString smallConfig(const QString &version = QStringLiteral("41"),
                    const QString &threshold = QStringLiteral("\"9\""),
                    const QString &mode = QStringLiteral("\"high\""))
{
    // The three-argument arg fills %1, %2 and %3 in one pass, so a value that itself contains a
    // percent marker is not substituted again.
    return QStringLiteral(R"({"kvo-config": {"version": %1, "product": "KVO7xxX",
                             "Misc": {"Threshold": %2, "Mode": %3}}})")
        .arg(version, threshold, mode);
}

// Stream contents of a table row: a literal text, or one of these markers.
const QString SHIPPED = QStringLiteral("<shipped>"); // the resource the program ships
const QString NONE = QStringLiteral("<none>");       // no stream at all
const QString BAD = QStringLiteral("<bad>");         // a stream whose state is not good

// Maps a row's stream text to the stream handed to the library. The resource name is only
// consulted for SHIPPED, which is why callers that never pass SHIPPED give an empty name.
std::unique_ptr<std::istream> streamFor(const QString &content, const QString &resource)
{
    if (content == NONE)
        return nullptr;
    // Builds a stream that exists but has failbit set, so the library sees a non-null stream whose
    // state is not good; NONE, by contrast, is a null pointer.
    if (content == BAD) {
        auto stream = convtest::streamOf("{}");
        stream->setstate(std::ios::failbit);
        return stream;
    }
    if (content == SHIPPED)
        return convtest::streamOf(convtest::readFile(convtest::resourcePath(resource)));
    return convtest::streamOf(content.toStdString());
}

// Holds what one convert call yields: the returned status, each callback message in arrival order,
// and the bytes written to the output.
struct Conversion
{
    Status status = Status::Ok;
    QStringList messages;
    QByteArray output;
};

// Runs convert with the given stream contents, collecting every message and the written bytes.
Conversion convert(const QString &config, const QString &rules, const QString &defaults = SHIPPED,
                   const QString &mapping = SHIPPED, FileFormat format = FileFormat::Dat,
                   bool withOutput = true, const MetaData &metaData = {})
{
    Conversion result;
    // The buffer outlives the call. The unique_ptr handed to convert owns only the ostream wrapped
    // around it, so the bytes can still be read after convert returns.
    std::stringbuf written;
    const MessageCallback callback = [&](const std::string &message) {
        result.messages << QString::fromStdString(message);
    };
    // Without output a null stream is passed, which is the case the status table expects to end
    // with 8 after the normal conversion messages.
    result.status = ConvLib().convert(
        streamFor(config, {}), withOutput ? std::make_unique<std::ostream>(&written) : nullptr,
        streamFor(defaults, "defaults-MOX.dat"), streamFor(mapping, "dat-mapping-MOX.json"),
        streamFor(rules, "translation-MOX.json"), format, callback, metaData);
    result.output = convtest::bytesOf(written.str());
    return result;
}

// Messages compare exactly, except that an expected text ending in "*" is a prefix (the JSON
// library's own error texts).
void compareMessages(const QStringList &actual, const QStringList &expected)
{
    // Counts are compared first, so a missing or extra message fails before any text is compared.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // A bare "*" chops to an empty prefix and so accepts any text, while still requiring
        // exactly one message at that position.
        if (expected[i].endsWith(QLatin1Char('*')))
            QVERIFY2(actual[i].startsWith(expected[i].chopped(1)), qPrintable(actual[i]));
        else
            QCOMPARE(actual[i], expected[i]);
    }
}

QByteArray shippedDefaults()
{
    return convtest::bytesOf(convtest::readFile(convtest::resourcePath("defaults-MOX.dat")));
}

// Takes the bytes by value, so the caller's image is left unchanged. Each offset must lie within
// the array, and a later change to the same offset overwrites an earlier one.
QByteArray withBytes(QByteArray bytes, const QList<QPair<int, quint8>> &changes)
{
    for (const auto &[offset, value] : changes)
        bytes[offset] = static_cast<char>(value);
    return bytes;
}

// The pairing the conversion used before members were paired by key: children side by side in key
// order, a leaf's key checked unless its rules are an object. Kept here as the reference for the
// documents on which it works.
void positionalWalk(const nlohmann::json &config, const nlohmann::json &rules,
                    const std::function<void(const nlohmann::json &, const nlohmann::json &)> &handler)
{
    // Both iterators advance together, so the n-th child of the configuration meets the n-th child
    // of the rules. nlohmann::json objects iterate in sorted key order, which makes position and
    // key coincide when both sides hold the same keys.
    auto setting = config.begin();
    auto rule = rules.begin();
    for (; setting != config.end() && rule != rules.end(); ++setting, ++rule) {
        // An object or array descends together with the sibling rule at the same position,
        // whatever that rule's type, and no key is compared for it.
        if (setting->is_structured()) {
            positionalWalk(*setting, *rule, handler);
            continue;
        }
        // Only a leaf whose rules are not an object has its key checked; a leaf whose rules are an
        // object goes to the handler without a key comparison.
        if (!rule->is_object() && setting.key() != rule.key())
            throw std::runtime_error("Mismatching keys found while processing json input");
        handler(*setting, *rule);
    }
}

// Parses the shipped defaults with the shipped mapping and applies every positionally paired
// setting to a register model through RuleProcessor. It then exports that model in the parser's
// section order, giving the bytes that convert must reproduce.
QByteArray positionalDat(const std::string &project)
{
    convtest::Parsed defaults = convtest::parse(
        convtest::readFile(convtest::resourcePath("defaults-MOX.dat")), convtest::shippedMapping());
    // The register model takes over the parser's data model; sections() is still read from the
    // parser afterwards for the export.
    RegisterModel registers(defaults.parser->moveDataModel());
    const RuleProcessor dispatcher = RuleProcessor::getInstance();
    positionalWalk(nlohmann::json::parse(project),
                   nlohmann::json::parse(convtest::readFile(convtest::resourcePath("translation-MOX.json"))),
                   [&](const nlohmann::json &setting, const nlohmann::json &rule) {
                       dispatcher.process(setting, rule, registers);
                   });
    // The ostream handed to the exporter wraps the ostringstream's buffer, so the exported bytes
    // land in output and stay readable after doExport.
    std::ostringstream output;
    DatExporter(41, 0, registers.model())
        .doExport(std::make_unique<std::ostream>(output.rdbuf()), defaults.parser->sections(), {});
    return convtest::bytesOf(output.str());
}

// Default image with one register byte changed, as a DAT file.
std::string patchedDat(int offset, quint8 value)
{
    // Returned as std::string because the diff and readDat calls feed it straight into
    // convtest::streamOf.
    return withBytes(shippedDefaults(), {{offset, value}}).toStdString();
}

} // namespace

// Qt test object. QTEST_GUILESS_MAIN runs each private slot, and a slot with a _data twin runs
// once per row that twin adds.
class tst_ConvLib : public QObject
{
    Q_OBJECT
private slots:
    void convertStatus_data();
    void convertStatus();
    void noCallbackReadsNothing();
    void convertWritesRules_data();
    void convertWritesRules();
    void unknownFormatFails();
    void failingOutputIsExportFailure();
    void defaultRulesFromWorkingDirectory();
    void membersPairByKey_data();
    void membersPairByKey();
    void keyPairingMatchesPositional();
    void settingAsListFails();
    void twoThreadsSameBytes();

    void compareMetaData();
    void compareRegisterModels_data();
    void compareRegisterModels();
    void diffFiles_data();
    void diffFiles();
    void diffWithoutStreams();
    void readDat();
    void readDatFailureKeepsValues_data();
    void readDatFailureKeepsValues();
};

// Every failure of convert is a status with its messages, never an exception.
void tst_ConvLib::convertStatus_data()
{
    // convertStatus fetches these columns by name and type. status is an int so that rows can hold
    // Status values as plain numbers, which are compared after a cast.
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<QString>("mapping");
    QTest::addColumn<bool>("withOutput");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages");

    // Most rows change one piece of SMALL_RULES or one of smallConfig's arguments, so each row
    // fails at exactly the part it changes.
    const QString rules = QString::fromLatin1(SMALL_RULES);
    const QString opened = QStringLiteral("Opening input stream succeeded");
    const QString done = QStringLiteral("Conversion done");
    const QString unsupported = QStringLiteral("Input file version not supported");

    // convertStatus checks that every status other than 1 leaves the output empty. The same inputs
    // in convertWritesRules return Status::Ok.
    QTest::newRow("converts") << smallConfig() << rules << SHIPPED << SHIPPED << true << 1
                              << QStringList{opened, done};
    // With a null output the conversion still runs to the end and reports done, yet returns 8
    // rather than 1.
    QTest::newRow("no output") << smallConfig() << rules << SHIPPED << SHIPPED << false << 8
                               << QStringList{opened, done};
    // A null input stream and one with failbit set fail alike, and no message follows, so nothing
    // after opening the input is attempted.
    QTest::newRow("no input") << NONE << rules << SHIPPED << SHIPPED << true << 0
                              << QStringList{"Opening input stream failed"};
    QTest::newRow("input not good") << BAD << rules << SHIPPED << SHIPPED << true << 0
                                    << QStringList{"Opening input stream failed"};
    // The expected text ends in "*" because the library's message continues with position details;
    // the prefix pins only the exception id.
    QTest::newRow("input not JSON") << "{\"kvo-config\": " << rules << SHIPPED << SHIPPED << true << 2
                                    << QStringList{opened, "[json.exception.parse_error.101]*"};
    // The parser rejects comments, so an empty object followed by // fails with parse error 101.
    QTest::newRow("input with a comment") << "{} // x" << rules << SHIPPED << SHIPPED << true << 2
                                          << QStringList{opened, "[json.exception.parse_error.101]*"};
    // Status 6 covers both an unreadable default image and a missing one.
    QTest::newRow("defaults unreadable") << smallConfig() << rules << "garbage" << SHIPPED << true << 6
                                         << QStringList{opened, "Failed to read defaults"};
    QTest::newRow("no defaults") << smallConfig() << rules << NONE << SHIPPED << true << 6
                                 << QStringList{opened, "Failed to read defaults"};
    QTest::newRow("mapping not JSON") << smallConfig() << rules << SHIPPED << "{" << true << 3
                                      << QStringList{opened, "[json.exception.parse_error.101]*"};
    // An empty object parses, but looking up the mapping's root member throws out_of_range 403.
    // That is reported under 6, like a bad default image.
    QTest::newRow("mapping without its root") << smallConfig() << rules << SHIPPED << "{}" << true << 6
                                              << QStringList{opened, "[json.exception.out_of_range.403]*"};
    QTest::newRow("version 40") << smallConfig("40") << rules << SHIPPED << SHIPPED << true << 5
                                << QStringList{opened, unsupported};
    // The default register file is read before the version is looked at.
    QTest::newRow("version 40, defaults unreadable")
        << smallConfig("40") << rules << "garbage" << SHIPPED << true << 6
        << QStringList{opened, "Failed to read defaults"};
    // A fractional version is cut to its integer part: 41.9 is accepted as 41 and the conversion
    // succeeds.
    QTest::newRow("version 41.9 is 41")
        << smallConfig("41.9") << rules << SHIPPED << SHIPPED << true << 1 << QStringList{opened, done};
    // true converts to the number 1, and 1e300 does not fold into a supported value, so both end
    // as unsupported versions with status 5.
    QTest::newRow("version true is 1") << smallConfig("true") << rules << SHIPPED << SHIPPED << true << 5
                                       << QStringList{opened, unsupported};
    QTest::newRow("version far beyond 32 bits") << smallConfig("1e300") << rules << SHIPPED << SHIPPED << true
                                                << 5 << QStringList{opened, unsupported};
    // A version written as JSON text is not converted to a number, and the library's type_error
    // message is passed through complete.
    QTest::newRow("version as text") << smallConfig("\"41\"") << rules << SHIPPED << SHIPPED << true << 5
                                     << QStringList{opened,
                                                    "[json.exception.type_error.302] type must be number, "
                                                    "but is string"};
    QTest::newRow("version null") << smallConfig("null") << rules << SHIPPED << SHIPPED << true << 5
                                  << QStringList{opened, "[json.exception.type_error.302]*"};
    // A configuration with no version, with no kvo-config root, or whose root is not an object
    // stops with status 5 before any rule runs.
    QTest::newRow("no version") << R"({"kvo-config": {"Misc": {}}})" << rules << SHIPPED << SHIPPED << true
                                << 5 << QStringList{opened, "[json.exception.out_of_range.403]*"};
    QTest::newRow("no configuration root")
        << R"({"config": {"version": 41}})" << rules << SHIPPED << SHIPPED << true << 5
        << QStringList{opened, "[json.exception.out_of_range.403]*"};
    QTest::newRow("configuration is an array")
        << "[41]" << rules << SHIPPED << SHIPPED << true << 5 << QStringList{opened, "[json.exception.*"};
    QTest::newRow("configuration root is a number") << R"({"kvo-config": 41})" << rules << SHIPPED << SHIPPED
                                                    << true << 5 << QStringList{opened, "[json.exception.*"};
    // Failures of the rules stream get their own statuses: 9 when the stream is not good, 3 when
    // its text is not JSON, and 4 when the parsed document lacks the kvo-translation member.
    QTest::newRow("rules not good") << smallConfig() << BAD << SHIPPED << SHIPPED << true << 9
                                    << QStringList{opened, "Opening translation rules stream failed"};
    QTest::newRow("rules not JSON") << smallConfig() << "{\"kvo-translation\"" << SHIPPED << SHIPPED << true
                                    << 3 << QStringList{opened, "[json.exception.parse_error.101]*"};
    QTest::newRow("rules an array") << smallConfig() << "[1, 2]" << SHIPPED << SHIPPED << true << 4
                                    << QStringList{
                                           opened,
                                           "The translation rules have no member \"kvo-translation\""};
    // From here on, failures happen while rules are applied, all with status 4. Each message ends
    // with the JSON pointer of the setting and its value as JSON text, here
    // /kvo-config/Misc/Threshold = 9.
    QTest::newRow("setting of the wrong type")
        << smallConfig("41", "9") << rules << SHIPPED << SHIPPED << true << 4
        << QStringList{opened, "[json.exception.type_error.302] type must be "
                               "string, but is number: /kvo-config/Misc/"
                               "Threshold = 9"};
    // Value-map keys match case-sensitively, so "High" finds no entry beside "high". The warning
    // names the rule as section/register/bitslice.
    QTest::newRow("choice without a mapping")
        << smallConfig("41", "\"9\"", "\"High\"") << rules << SHIPPED << SHIPPED << true << 4
        << QStringList{opened, "Warning: No mapping for setting 'High' found in "
                               "translation rule MiscSettings/TX_CONFIG/TX_PA_MODE: "
                               "/kvo-config/Misc/Mode = \"High\""};
    // The integer rule parses text with stoul, and that exception's text "stoul" becomes the
    // message.
    QTest::newRow("number without digits")
        << smallConfig("41", "\"abc\"") << rules << SHIPPED << SHIPPED << true << 4
        << QStringList{opened, "stoul: /kvo-config/Misc/Threshold = \"abc\""};
    // Long values are cut in the message. The value's JSON text is 102 characters with its quotes;
    // the message keeps the first 64 (the quote and 63 x) followed by "...".
    QTest::newRow("long value named in part")
        << smallConfig("41", '"' + QString(100, 'x') + '"') << rules << SHIPPED << SHIPPED << true << 4
        << QStringList{opened, "stoul: /kvo-config/Misc/Threshold = \"" + QString(63, 'x') + "..."};
    // Narrowing the slice to bits 0 to 5 leaves room for at most 63, so 0x7F, which is 127, is
    // rejected rather than masked.
    QTest::newRow("value beyond its slice")
        << smallConfig("41", "\"0x7F\"", "\"high\"")
        << QString::fromLatin1(SMALL_RULES).replace("\"bitslice-end\": 7", "\"bitslice-end\": 5") << SHIPPED
        << SHIPPED << true << 4
        << QStringList{opened, "Value exceeds bitslice range: /kvo-config/Misc/Threshold = \"0x7F\""};
    // An unknown rule kind names that kind in the message, together with the setting's path and
    // value.
    QTest::newRow("unknown rule kind")
        << smallConfig() << QString::fromLatin1(SMALL_RULES).replace("\"basic\"", "\"x\"") << SHIPPED
        << SHIPPED << true << 4 << QStringList{opened, "Unkown rule x: /kvo-config/Misc/Mode = \"high\""};
    // A rule kind given as a number is a type error rather than an unknown kind.
    QTest::newRow("rule kind not text")
        << smallConfig() << QString::fromLatin1(SMALL_RULES).replace("\"basic\"", "7") << SHIPPED << SHIPPED
        << true << 4 << QStringList{opened, "[json.exception.type_error.302]*"};
    // Removing dat-map leaves the basic rule without its section, and the failed lookup surfaces
    // as out_of_range 403.
    QTest::newRow("rule without its section")
        << smallConfig()
        << QString::fromLatin1(SMALL_RULES)
               .replace("\"dat-map\": \"MiscSettings\", \"register\"", "\"register\"")
        << SHIPPED << SHIPPED << true << 4 << QStringList{opened, "[json.exception.out_of_range.403]*"};
    QTest::newRow("slice bound not a number")
        << smallConfig()
        << QString::fromLatin1(SMALL_RULES).replace("\"bitslice-start\": 3", "\"bitslice-start\": \"3\"")
        << SHIPPED << SHIPPED << true << 4 << QStringList{opened, "[json.exception.type_error.302]*"};
    // The replacement writes the key as the JSON text (\\d, which decodes to the pattern (\d with
    // an unclosed group. The lone "*" expects one message of any text after the opening one.
    QTest::newRow("value map key no pattern")
        << smallConfig("41", "\"9\"", "\"(\"")
        << QString::fromLatin1(SMALL_RULES).replace("\"standard\": 0", "\"(\\\\d\": 0") << SHIPPED << SHIPPED
        << true << 4 << QStringList{opened, "*"};
    // The key (x) matches the setting x, and its captured group x is then read with stoi; that
    // call's failure text is the whole message.
    QTest::newRow("pattern group no integer")
        << smallConfig("41", "\"9\"", "\"x\"")
        << QString::fromLatin1(SMALL_RULES).replace("\"standard\": 0", "\"(x)\": 0") << SHIPPED << SHIPPED
        << true << 4 << QStringList{opened, "stoi"};
    // A register name missing from the default image is reported with the name the rule gave.
    QTest::newRow("register not in the image")
        << smallConfig()
        << QString::fromLatin1(SMALL_RULES).replace("\"register\": \"TX_CONFIG\"", "\"register\": \"NOPE\"")
        << SHIPPED << SHIPPED << true << 4
        << QStringList{opened, "Invalid register definition: NOPE: /kvo-config/Misc/Mode = \"high\""};
    // A list meets named settings at the same place: its values must not reach other settings' rules.
    QTest::newRow("list where the rules name settings")
        << R"({"kvo-config": {"version": 41, "Misc": ["9", "high"]}})" << rules << SHIPPED << SHIPPED << true
        << 4
        << QStringList{opened,
                       "Mismatching keys found while processing json input: /kvo-config/Misc is an array in "
                       "the configuration and an object in the translation rules"};
    QTest::newRow("named settings where the rules hold a list")
        << smallConfig() << QString(rules).replace("\"Misc\": {", "\"Misc\": [{").replace("]}}}", "]}]}}")
        << SHIPPED << SHIPPED << true << 4
        << QStringList{opened,
                       "Mismatching keys found while processing json input: /kvo-config/Misc is an object in "
                       "the configuration and an array in the translation rules"};
    // Both documents nest 100 arrays under Misc, so the two sides agree in shape all the way down
    // and only the depth stops the conversion.
    QTest::newRow("nested too deeply")
        << QStringLiteral(R"({"kvo-config": {"version": 41, "Misc": %1 1 %2}})")
               .arg(QString(100, QLatin1Char('[')), QString(100, QLatin1Char(']')))
        << R"({"kvo-translation": {"Misc": )" + QString(100, QLatin1Char('[')) +
               QString(100, QLatin1Char(']')) + "}}"
        << SHIPPED << SHIPPED << true << 4 << QStringList{opened, "The configuration is nested too deeply"};
}

void tst_ConvLib::convertStatus()
{
    QFETCH(QString, config);
    QFETCH(QString, rules);
    QFETCH(QString, defaults);
    QFETCH(QString, mapping);
    QFETCH(bool, withOutput);
    QFETCH(int, status);
    QFETCH(QStringList, messages);

    Conversion result;
    try {
        // Any exception escaping convert fails the row with its text, so a row passes only when
        // failure arrives as a status.
        result = convert(config, rules, defaults, mapping, FileFormat::Dat, withOutput);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    compareMessages(result.messages, messages);
    QCOMPARE(static_cast<int>(result.status), status);
    // Nothing reaches the output before the export step.
    if (status != 1)
        QVERIFY(result.output.isEmpty());

    // The same inputs read once into rules, then a parsed configuration converted with them: the
    // writers' way. It ends as convert does, with its messages.
    QStringList prepared;
    const MessageCallback callback = [&](const std::string &message) {
        prepared << QString::fromStdString(message);
    };
    Status readStatus = Status::Ok;
    // Reads the same three resources that convert receives, but without the configuration.
    const auto read = ConversionRules::read(streamFor(defaults, "defaults-MOX.dat"),
                                            streamFor(mapping, "dat-mapping-MOX.json"),
                                            streamFor(rules, "translation-MOX.json"), callback, readStatus);
    // When reading the resources fails, only rows whose status is 3, 6 or 9 are checked, and only
    // their final message, because convert's list also carries the message about opening the
    // input.
    if (!read) {
        const QList<int> resourceFailures{3, 6, 9};
        if (resourceFailures.contains(status)) {
            QCOMPARE(static_cast<int>(readStatus), status);
            compareMessages(prepared.mid(prepared.size() - 1), messages.mid(messages.size() - 1));
        }
        return;
    }
    // Parsed without exceptions. A discarded value marks configuration text that convert rejects
    // before the rules are used.
    const nlohmann::json parsed = nlohmann::json::parse(config.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        return; // convert fails on the configuration's text before anything else
    std::stringbuf written;
    // Uses the same output choice as the first run, so the bytes written here must equal convert's
    // bytes, empty ones included.
    const Status converted =
        read->convert(parsed, withOutput ? std::make_unique<std::ostream>(&written) : nullptr,
                      FileFormat::Dat, callback, {});
    QCOMPARE(static_cast<int>(converted), status);
    compareMessages(prepared, messages);
    QCOMPARE(convtest::bytesOf(written.str()), result.output);
}

void tst_ConvLib::noCallbackReadsNothing()
{
    // A plain stringbuf rather than a stream helper, so the configuration's read position can be
    // queried afterwards.
    std::stringbuf config(smallConfig().toStdString());
    std::stringbuf written;
    const Status status = ConvLib().convert(
        std::make_unique<std::istream>(&config), std::make_unique<std::ostream>(&written),
        streamFor(SHIPPED, "defaults-MOX.dat"), streamFor(SHIPPED, "dat-mapping-MOX.json"),
        streamFor(QString::fromLatin1(SMALL_RULES), {}), FileFormat::Dat, MessageCallback(), {});
    // Without a callback the call returns NoCallback before touching the input: the read position
    // stays at 0 and nothing is written.
    QCOMPARE(status, Status::NoCallback);
    QCOMPARE(config.pubseekoff(0, std::ios::cur, std::ios::in), std::streampos(0));
    QVERIFY(written.str().empty());
}

void tst_ConvLib::convertWritesRules_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray defaults = shippedDefaults();
    // Worked bytes: threshold 9 fills bits 0 to 7 of ICD_DETECTION_TH with 0x09. high maps to 1 in
    // bits 3 to 4, and 1 << 3 = 0x08; the default low bits 0x03 stay, giving 0x0B.
    QTest::newRow("integer and choice")
        << smallConfig() << withBytes(defaults, {{ICD_DETECTION_TH, 0x09}, {TX_CONFIG, 0x0B}});
    // low maps to 2, and 2 << 3 = 0x10; combined with the kept 0x03 that gives 0x13. 0x7F fits the
    // 8-bit slice unchanged.
    QTest::newRow("low power amplifier")
        << smallConfig("41", "\"0x7F\"", "\"low\"")
        << withBytes(defaults, {{ICD_DETECTION_TH, 0x7F}, {TX_CONFIG, 0x13}});
    // Threshold 5 and standard (0) write back the values the default image already holds, so the
    // output equals it byte for byte.
    QTest::newRow("the defaults' own values") << smallConfig("41", "\"5\"", "\"standard\"") << defaults;
}

void tst_ConvLib::convertWritesRules()
{
    QFETCH(QString, config);
    QFETCH(QByteArray, expected);
    const Conversion result = convert(config, QString::fromLatin1(SMALL_RULES));
    QCOMPARE(result.status, Status::Ok);
    // Hex text is compared so that a mismatch shows the differing bytes.
    QCOMPARE(result.output.toHex(' '), expected.toHex(' '));

    // The same image as C source reads back to the same registers.
    const Conversion source =
        convert(config, QString::fromLatin1(SMALL_RULES), SHIPPED, SHIPPED, FileFormat::CSource);
    QCOMPARE(source.status, Status::Ok);
    // Both outputs are parsed with the shipped mapping and compared as register value texts. C
    // source and DAT differ in byte layout, but they must carry the same registers.
    convtest::Parsed fromC = convtest::parse(source.output.toStdString(), convtest::shippedMapping());
    convtest::Parsed fromDat = convtest::parse(result.output.toStdString(), convtest::shippedMapping());
    QVERIFY(fromC.ok && fromDat.ok);
    QCOMPARE(convtest::valueTexts(*fromC.parser->moveDataModel()),
             convtest::valueTexts(*fromDat.parser->moveDataModel()));

    const Conversion header =
        convert(config, QString::fromLatin1(SMALL_RULES), SHIPPED, SHIPPED, FileFormat::CHeader);
    QCOMPARE(header.status, Status::Ok);
    // The header is checked only for the one declaration of the major version constant.
    QVERIFY(header.output.contains("extern const uint8_t kvo_NSC_RfConfig_Version_Major;"));
}

void tst_ConvLib::unknownFormatFails()
{
    // 3 is cast into FileFormat, outside the formats used above. The conversion still finishes,
    // and then the export fails with ExportFailure and nothing written.
    const Conversion result = convert(smallConfig(), QString::fromLatin1(SMALL_RULES), SHIPPED, SHIPPED,
                                      static_cast<FileFormat>(3));
    QCOMPARE(result.status, Status::ExportFailure);
    QCOMPARE(result.messages, (QStringList{"Opening input stream succeeded", "Conversion done",
                                           "Output file format not supported: 3"}));
    QVERIFY(result.output.isEmpty());
}

void tst_ConvLib::failingOutputIsExportFailure()
{
    QStringList messages;
    // The output is the fixtures' FailingStream, and the last message must name the DAT write.
    const Status status = ConvLib().convert(
        streamFor(smallConfig(), {}), std::make_unique<convtest::FailingStream>(),
        streamFor(SHIPPED, "defaults-MOX.dat"), streamFor(SHIPPED, "dat-mapping-MOX.json"),
        streamFor(QString::fromLatin1(SMALL_RULES), {}), FileFormat::Dat,
        [&](const std::string &message) { messages << QString::fromStdString(message); }, {});
    QCOMPARE(status, Status::ExportFailure);
    QCOMPARE(messages.last(), QStringLiteral("Writing the .dat file failed"));
}

// Without a rules stream the rules come from a file relative to the working directory.
void tst_ConvLib::defaultRulesFromWorkingDirectory()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    // The guard puts the working directory back whenever the slot returns, including an early
    // return from a failed QVERIFY.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    // Before data/translation_kvo7xxX.json exists, a null rules stream yields
    // TranslationStreamError.
    Conversion missing = convert(smallConfig(), NONE);
    QCOMPARE(missing.status, Status::TranslationStreamError);
    QCOMPARE(missing.messages.last(), QStringLiteral("Opening translation rules stream failed"));

    QVERIFY(QDir().mkdir("data"));
    // The rules file sits at this relative path under the temporary working directory.
    QFile rules("data/translation_kvo7xxX.json");
    QVERIFY(rules.open(QIODevice::WriteOnly));
    rules.write(SMALL_RULES);
    rules.close();
    const Conversion found = convert(smallConfig(), NONE);
    QCOMPARE(found.status, Status::Ok);
    // The byte 0x0B at TX_CONFIG shows that the rules from the file were applied.
    QCOMPARE(static_cast<quint8>(found.output.at(TX_CONFIG)), quint8{0x0B});
}

// Object members find their rules by key: a member the rules lack, or rules for a member the
// project lacks, leave the rest of the conversion as it was.
void tst_ConvLib::membersPairByKey_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("expected");
    const QString rules = QString::fromLatin1(SMALL_RULES);
    const QByteArray defaults = shippedDefaults();
    const QByteArray both = withBytes(defaults, {{ICD_DETECTION_TH, 0x09}, {TX_CONFIG, 0x0B}});

    // Mode sorts before Threshold, so this project lacks the first member in key order, and only
    // the threshold byte changes.
    QTest::newRow("project lacks the first member")
        << R"({"kvo-config": {"version": 41, "Misc": {"Threshold": "9"}}})" << rules
        << withBytes(defaults, {{ICD_DETECTION_TH, 0x09}});
    QTest::newRow("project lacks the last member")
        << R"({"kvo-config": {"version": 41, "Misc": {"Mode": "high"}}})" << rules
        << withBytes(defaults, {{TX_CONFIG, 0x0B}});
    // Members absent from the rules are skipped without shifting the pairing of Mode and
    // Threshold, whatever their type and wherever they fall in key order: AAA first, Zzz last, and
    // a whole Extra section.
    QTest::newRow("project has members the rules lack")
        << R"({"kvo-config": {"version": 41, "Extra": {"A": 1}, "Misc": {"AAA": true, "Mode": "high", "Threshold": "9",
              "Zzz": [1, 2]}}})"
        << rules << both;
    // A project holding only its version converts to the unchanged default image.
    QTest::newRow("project lacks a whole section")
        << R"({"kvo-config": {"version": 41}})" << rules << defaults;
    // Renaming the Threshold rules to Other leaves Threshold without rules, so only Mode is
    // written.
    QTest::newRow("rules lack the last member")
        << smallConfig() << QString(rules).replace("\"Threshold\":", "\"Other\":")
        << withBytes(defaults, {{TX_CONFIG, 0x0B}});
    // Array elements pair by index. Rules element 0 holds empty rule lists, so the threshold in
    // element 0 writes nothing, and rules element 1 applies low to TX_CONFIG (0x13). Element 2 has
    // no rules element, so its high is skipped.
    QTest::newRow("array elements pair by position")
        << R"({"kvo-config": {"version": 41, "List": [{"Threshold": "9"}, {"Mode": "low"}, {"Mode": "high"}]}})"
        << QString(rules)
               .replace("\"Misc\": {", "\"List\": [{\"Threshold\": [], \"Mode\": []}, {")
               .replace("]}}}", "]}]}}")
        << withBytes(defaults, {{TX_CONFIG, 0x13}});
}

void tst_ConvLib::membersPairByKey()
{
    QFETCH(QString, config);
    QFETCH(QString, rules);
    QFETCH(QByteArray, expected);
    const Conversion result = convert(config, rules);
    // On failure the messages are joined into the failure text.
    QVERIFY2(result.status == Status::Ok, qPrintable(result.messages.join(" | ")));
    QCOMPARE(result.output.toHex(' '), expected.toHex(' '));
}

// Where the old pairing by position worked, pairing by key writes the same bytes.
void tst_ConvLib::keyPairingMatchesPositional()
{
    const std::string text =
        convtest::readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rules-saved-project.json"));
    QVERIFY(!text.empty());
    QByteArray expected;
    try {
        // The positional reference throws on a key mismatch; catching it turns that into a test
        // failure with its text.
        expected = positionalDat(text);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    const Conversion result = convert(QString::fromStdString(text), SHIPPED);
    QVERIFY2(result.status == Status::Ok, qPrintable(result.messages.join(" | ")));
    // The image is 787 bytes long and ends right after WavePattern index 31, which the register
    // diff places at 0x312, that is 786.
    QCOMPARE(result.output.size(), 787);
    QCOMPARE(result.output.toHex(' '), expected.toHex(' '));
    // Checks that the project changed at least one register, so the equality above is more than
    // two copies of the defaults.
    QVERIFY(result.output != shippedDefaults());
}

// A receiver setting saved as a list of its three values: the shipped rules hold that setting's
// rules by name, so the conversion stops at that place instead of writing wrong registers.
void tst_ConvLib::settingAsListFails()
{
    const std::string text =
        convtest::readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rules-setting-as-list.json"));
    QVERIFY(!text.empty());
    const Conversion result = convert(QString::fromStdString(text), SHIPPED);
    // The path names list index 0 under RX_settings, so the message shows where the mismatch sits,
    // and no bytes are written.
    QCOMPARE(result.status, Status::TranslationError);
    QCOMPARE(result.messages,
             (QStringList{
                 "Opening input stream succeeded",
                 "Mismatching keys found while processing json input: /kvo-config/RX_settings/0/TypeA_424 is "
                 "an array in the configuration and an object in the translation rules"}));
    QVERIFY(result.output.isEmpty());
}

void tst_ConvLib::twoThreadsSameBytes()
{
    const std::string project =
        convtest::readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rules-saved-project.json"));
    // Each thread writes only its own array element, and both threads are joined before any result
    // is read.
    Conversion results[2];
    std::thread first([&] { results[0] = convert(QString::fromStdString(project), SHIPPED); });
    std::thread second([&] { results[1] = convert(QString::fromStdString(project), SHIPPED); });
    first.join();
    second.join();
    QCOMPARE(results[0].status, Status::Ok);
    QCOMPARE(results[1].status, Status::Ok);
    QCOMPARE(results[0].output.size(), 787);
    // Equal bytes from the two concurrent runs show that neither conversion disturbed the other's
    // output.
    QCOMPARE(results[0].output, results[1].output);
}

void tst_ConvLib::compareMetaData()
{
    const ConvLib lib;
    // Keys appear once each, in sorted order, as the key, the first value and the second value,
    // with <missing> for an absent side. Equal or empty maps give an empty string.
    QCOMPARE(lib.compareMetaData({{"a", "1"}, {"b", "2"}}, {{"b", "3"}, {"c", "4"}}),
             std::string("a: \"1\" <missing>\nb: \"2\" \"3\"\nc: <missing> \"4\"\n"));
    QCOMPARE(lib.compareMetaData({{"a", "1"}}, {{"a", "1"}}), std::string());
    QCOMPARE(lib.compareMetaData({}, {}), std::string());
}

void tst_ConvLib::compareRegisterModels_data()
{
    QTest::addColumn<QStringList>("changes"); // "label:index=value" applied to the second model
    QTest::addColumn<QStringList>("dropped"); // sections the second model lacks
    QTest::addColumn<int>("extra");           // registers appended to the second model's first section
    QTest::addColumn<QString>("expected");

    // Each expected line holds the byte offset in hex, the old byte, the new byte, then
    // section::register. A WavePattern register is named by its index.
    QTest::newRow("same") << QStringList() << QStringList() << 0 << "";
    QTest::newRow("first register") << QStringList{"RegsPollA_106:0=0x002A"} << QStringList() << 0
                                    << "00000006: 29 2A RegsPollA_106::ANA_RX_FE_CONFIG_REG\n";
    QTest::newRow("second section") << QStringList{"RegsPollA_212:1=0x00FF"} << QStringList() << 0
                                    << "00000038: 00 FF RegsPollA_212::ANA_RX_BB_CONFIG_REG\n";
    // Lines come out in offset order (0x2CD before 0x312), not in the order the changes were
    // listed.
    QTest::newRow("two lines in order")
        << QStringList{"WavePattern:31=0x0001", "MiscSettings:13=0x000B"} << QStringList() << 0
        << "000002CD: 03 0B MiscSettings::TX_CONFIG\n00000312: 00 01 WavePattern::31\n";
    // One extra register in the first section reports its count as 47 against 48, ahead of the
    // byte lines.
    QTest::newRow("register count differs")
        << QStringList{"RegsPollA_212:1=0x00FF"} << QStringList() << 1
        << "RegsPollA_106: register count 47 48\n00000038: 00 FF RegsPollA_212::ANA_RX_BB_CONFIG_REG\n";
    // A dropped section is reported after the byte lines, with <missing> as its count on the
    // second side.
    QTest::newRow("section missing on one side")
        << QStringList{"RegsPollA_106:0=0x002A"} << QStringList{"RegsListen"} << 0
        << "00000006: 29 2A RegsPollA_106::ANA_RX_FE_CONFIG_REG\nRegsListen: register count 31 <missing>\n";
}

void tst_ConvLib::compareRegisterModels()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, dropped);
    QFETCH(int, extra);
    QFETCH(QString, expected);

    convtest::Parsed defaults = convtest::parse(
        convtest::readFile(convtest::resourcePath("defaults-MOX.dat")), convtest::shippedMapping());
    QVERIFY(defaults.ok);
    const std::vector<std::string> sections = defaults.parser->sections();
    auto first = defaults.parser->moveDataModel();
    // The second model starts as a copy of the first, so only the listed edits differ.
    auto second = std::make_unique<DatModel>(*first);
    for (const QString &change : changes) {
        // A change such as RegsPollA_106:0=0x002A splits into the section, the register index and
        // the new value text.
        const QStringList parts = change.split(QRegularExpression("[:=]"));
        // Sets the value of the first entry in that register's map; at() throws for an unknown
        // section or index.
        second->at(parts[0].toStdString()).at(parts[1].toUInt()).begin()->second = parts[2].toStdString();
    }
    for (const QString &label : dropped)
        second->erase(label.toStdString());
    for (int i = 0; i < extra; ++i)
        second->at(sections.front()).push_back({{"EXTRA", "0x0000"}});

    const std::string text =
        ConvLib().compareRegisterModels(std::make_unique<RegisterModel>(std::move(first)),
                                        std::make_unique<RegisterModel>(std::move(second)), sections);
    QCOMPARE(QString::fromStdString(text), expected);
}

void tst_ConvLib::diffFiles_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");

    const QByteArray defaults = shippedDefaults();
    QByteArray minor = defaults;
    minor[1] = 7;
    QByteArray version40 = defaults;
    // Byte 0 set to 40 gives a second file that the reader refuses.
    version40[0] = 40;
    QByteArray shortSection = defaults;
    // Removes byte 6 and writes 46 at byte 5; as the row below shows, the reader refuses the
    // result.
    shortSection.remove(6, 1);
    shortSection[5] = 46;

    // The patched file differs at offset 6 only: 0x29 in the defaults against 0x2A.
    QTest::newRow("one register") << defaults << QByteArray::fromStdString(patchedDat(6, 0x2A)) << 1
                                  << "00000006: 29 2A RegsPollA_106::ANA_RX_FE_CONFIG_REG\n"
                                  << QStringList();
    // Metadata appended after the image is compared too. The register bytes match, so the text
    // holds only the metadata line.
    QTest::newRow("metadata") << defaults + "\nBUILD-META-DATA: k: v\n"
                              << defaults << 1 << "k: \"v\" <missing>\n"
                              << QStringList();
    // A file that differs only in byte 1 compares with status 1 and an empty text.
    QTest::newRow("minor version only") << defaults << minor << 1 << "" << QStringList();
    // When either file cannot be read, result keeps its prior text "untouched" and one message
    // names which input failed.
    QTest::newRow("second of version 40")
        << defaults << version40 << 6 << "untouched" << QStringList{"Failed to read input two"};
    QTest::newRow("first unreadable")
        << QByteArray("x") << defaults << 6 << "untouched" << QStringList{"Failed to read input one"};
    QTest::newRow("section shorter in one file")
        << defaults << shortSection << 6 << "untouched" << QStringList{"Failed to read input two"};
}

void tst_ConvLib::diffFiles()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);

    // Preset so that the rows can check that a failed diff leaves result alone.
    std::string result = "untouched";
    QStringList received;
    const Status actual =
        ConvLib().diff(convtest::streamOf(first.toStdString()), convtest::streamOf(second.toStdString()),
                       result, [&](const std::string &m) { received << QString::fromStdString(m); });
    QCOMPARE(received, messages);
    QCOMPARE(static_cast<int>(actual), status);
    QCOMPARE(QString::fromStdString(result), text);
}

void tst_ConvLib::diffWithoutStreams()
{
    int calls = 0;
    std::string result = "untouched";
    const MessageCallback callback = [&](const std::string &) { ++calls; };
    const ConvLib lib;
    // A null stream on either side returns InputStreamError before any message and without
    // touching result.
    QCOMPARE(lib.diff(nullptr, convtest::streamOf("x"), result, callback), Status::InputStreamError);
    QCOMPARE(lib.diff(convtest::streamOf("x"), nullptr, result, callback), Status::InputStreamError);
    QCOMPARE(calls, 0);
    QCOMPARE(result, std::string("untouched"));
    // compareConfigs checks the callback first: with none it returns NoCallback, and with one it
    // returns DatFormatError and sends exactly one message.
    QCOMPARE(ConvLib::compareConfigs(nullptr, nullptr, result, MessageCallback()), Status::NoCallback);
    QCOMPARE(ConvLib::compareConfigs(nullptr, nullptr, result, callback), Status::DatFormatError);
    QCOMPARE(calls, 1);
}

void tst_ConvLib::readDat()
{
    // Preloaded with a stale section to show that readDat replaces the whole map rather than
    // merging into it.
    RegisterValues values{{"stale", {{"R", 1}}}};
    // 0xC8 patched at ICD_DETECTION_TH must read back under MiscSettings; readDat succeeds here
    // with an empty callback.
    const Status status = ConvLib().readDat(convtest::streamOf(patchedDat(ICD_DETECTION_TH, 0xC8)),
                                            convtest::shippedMapping(), values, MessageCallback());
    QCOMPARE(status, Status::Ok);
    // The shipped mapping yields 22 sections. WavePattern registers are keyed by index text, 0 to
    // 31.
    QCOMPARE(values.size(), size_t{22});
    QVERIFY(!values.contains("stale"));
    QCOMPARE(values.at("RegsPollA_106").at("ANA_RX_FE_CONFIG_REG"), uint16_t{0x29});
    QCOMPARE(values.at("MiscSettings").at("ICD_DETECTION_TH"), uint16_t{0xC8});
    QCOMPARE(values.at("MiscSettings").at("WPT_RSSI_MAX"), uint16_t{0x2D});
    QCOMPARE(values.at("WavePattern").size(), size_t{32});
    QCOMPARE(values.at("WavePattern").at("15"), uint16_t{0xFF});
}

void tst_ConvLib::readDatFailureKeepsValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("mapping");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a register file")
        << QByteArray("\x01\x02", 2) << SHIPPED << 6 << "Failed to read defaults";
    QTest::newRow("mapping not JSON") << shippedDefaults() << "{" << 3 << "[json.exception.parse_error.101]*";
    // A root holding an array instead of the expected structure fails with a JSON exception and
    // status 6.
    QTest::newRow("mapping of the wrong shape")
        << shippedDefaults() << R"({"kvo-dat-mapping": []})" << 6 << "[json.exception.*";
}

void tst_ConvLib::readDatFailureKeepsValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, mapping);
    QFETCH(int, status);
    QFETCH(QString, message);
    RegisterValues values{{"kept", {{"R", 1}}}};
    QStringList messages;
    const Status actual =
        ConvLib().readDat(convtest::streamOf(file.toStdString()), streamFor(mapping, "dat-mapping-MOX.json"),
                          values, [&](const std::string &m) { messages << QString::fromStdString(m); });
    QCOMPARE(static_cast<int>(actual), status);
    compareMessages(messages, {message});
    // After any of these failures the map still holds exactly its prior contents.
    QCOMPARE(values, (RegisterValues{{"kept", {{"R", 1}}}}));
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(tst_ConvLib)
#include "tst_ConvLib.moc"
