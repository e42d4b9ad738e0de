/*
 * Tests the number-with-unit parsing and formatting helpers, the conversion from percent to a
 * register amplitude, the list of transmitter phase offsets and the path helper. Table-driven
 * tests set the default locale from their first column, and cleanup resets it to C after every
 * test function. Each parse test starts its success flag at the opposite of the expected result,
 * so a call that leaves the flag untouched fails.
 */
#include "model/pathutils.h"
#include "model/utils.h"

#include <QTest>

using namespace kvo::model;

// Number-with-unit texts must read and write the same whatever the user's locale, so every
// table runs once in the C locale and once with a German default locale.
class tst_UnitValues : public QObject
{
    Q_OBJECT
private slots:
    // QLocale::setDefault is process-wide, so without this reset a German default set by one test,
    // such as phaseOffsets, would leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void intFromUnit_data();
    void intFromUnit();
    void byteFromUnit_data();
    void byteFromUnit();
    void doubleFromUnit_data();
    void doubleFromUnit();
    void absentFlagIsAllowed();
    void unitValueStrings_data();
    void unitValueStrings();
    void waveAmpToRegister_data();
    void waveAmpToRegister();
    void phaseOffsets();
    void pathAccessible();
};

namespace {

// Adds each case twice: once for the C locale, once for German.
template <typename Fill> void bothLocales(const char *name, Fill fill)
{
    for (const auto &[tag, locale] :
         {std::pair{"C", QLocale::c()}, std::pair{"de", QLocale(QLocale::German)}})
        fill(QTest::newRow(qPrintable(QStringLiteral("%1 [%2]").arg(QLatin1String(name), QLatin1String(tag))))
             << locale);
}

} // namespace

void tst_UnitValues::intFromUnit_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    const auto row = [](const char *name, const char *text, const char *unit, int value, bool ok) {
        bothLocales(name, [&](QTestData &data) {
            data << QString::fromUtf8(text) << QString::fromUtf8(unit) << value << ok;
        });
    };
    row("plain", "12dB", "dB", 12, true);
    // The unit may stand both before and after the number, and it is stripped from both ends.
    row("unit on both sides", "dB12dB", "dB", 12, true);
    row("blanks around", " 12 dB", "dB", 12, true);
    // Unit matching is case-sensitive, and a failed parse returns 0.
    row("unit case differs", "12DB", "dB", 0, false);
    row("negative", "-6dB", "dB", -6, true);
    row("beyond 32 bits", "4294967296dB", "dB", 0, false);
    row("largest", "2147483647dB", "dB", 2147483647, true);
    // This is rejected in both locales, so German group separators are not honoured.
    row("grouped digits", "1.234dB", "dB", 0, false);
    row("empty", "", "dB", 0, false);
    // With an empty unit the whole text must be a plain integer.
    row("empty unit", "42", "", 42, true);
}

void tst_UnitValues::intFromUnit()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(int, value);
    QFETCH(bool, ok);
    QLocale::setDefault(locale);
    // Starting at !ok means the flag must be written in both directions for the test to pass.
    bool success = !ok;
    QCOMPARE(intFromUnitString(text, unit, &success), value);
    QCOMPARE(success, ok);
}

void tst_UnitValues::byteFromUnit_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    const auto row = [](const char *name, const char *text, int value, bool ok) {
        bothLocales(name, [&](QTestData &data) { data << QString::fromUtf8(text) << value << ok; });
    };
    row("255", "255%", 255, true);
    // 256 fails although -1 and -256 pass. Negative values within 32 bits wrap modulo 256 (-1
    // gives 255, -256 gives 0), while values above 255 are refused.
    row("256", "256%", 0, false);
    row("-1 wraps", "-1%", 255, true);
    row("-256 wraps to 0", "-256%", 0, true);
    row("not a number", "abc%", 0, false);
    // This is one below the 32-bit minimum, so the integer parse itself fails before any wrap.
    row("below 32 bits", "-2147483649%", 0, false);
}

void tst_UnitValues::byteFromUnit()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, ok);
    QLocale::setDefault(locale);
    bool success = !ok;
    QCOMPARE(int(byteFromUnitString(text, percentUnit, &success)), value);
    QCOMPARE(success, ok);
}

void tst_UnitValues::doubleFromUnit_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    const auto row = [](const char *name, const char *text, double value, bool ok) {
        bothLocales(name, [&](QTestData &data) { data << QString::fromUtf8(text) << value << ok; });
    };
    row("decimal point", "45.5%", 45.5, true);
    // A decimal comma fails even under the German locale.
    row("decimal comma", "45,5%", 0.0, false);
    row("integer", "100%", 100.0, true);
    // Exponent notation is accepted: 1.5e2 reads as 150.
    row("exponent", "1.5e2%", 150.0, true);
    row("trailing text", "45.5%x", 0.0, false);
}

void tst_UnitValues::doubleFromUnit()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);
    QLocale::setDefault(locale);
    bool success = !ok;
    QCOMPARE(doubleFromUnitString(text, percentUnit, &success), value);
    QCOMPARE(success, ok);
}

void tst_UnitValues::absentFlagIsAllowed()
{
    // The success pointer may be left out; "x" holds no number and gives 0.
    QCOMPARE(intFromUnitString(QStringLiteral("x"), gainUnit), 0);
    QCOMPARE(int(byteFromUnitString(QStringLiteral("7%"), percentUnit)), 7);
    QCOMPARE(doubleFromUnitString(QStringLiteral("2.5ms"), millisecondsUnit), 2.5);
}

void tst_UnitValues::unitValueStrings_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, bool integer, double value, const QString &unit,
                        const char *expected) {
        bothLocales(
            name, [&](QTestData &data) { data << integer << value << unit << QString::fromUtf8(expected); });
    };
    row("negative int", true, -6, gainUnit, "-6dB");
    row("int ms", true, 500, millisecondsUnit, "500ms");
    row("double half", false, 45.5, percentUnit, "45.5%");
    // Whole values print without a decimal part. Large ones switch to exponent form with six
    // significant digits, so 1234567 prints as 1.23457e+06, and the German run still prints a
    // decimal point.
    row("double whole", false, 100.0, percentUnit, "100%");
    row("double small", false, 0.5, percentUnit, "0.5%");
    row("double large", false, 1234567.0, percentUnit, "1.23457e+06%");
}

void tst_UnitValues::unitValueStrings()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, integer);
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    QLocale::setDefault(locale);
    // Integer rows go through the int32_t overload, so both overloads are checked against the same
    // expected texts.
    const QString actual = integer ? unitValueString(int32_t(value), unit) : unitValueString(value, unit);
    QCOMPARE(actual, expected);
}

void tst_UnitValues::waveAmpToRegister_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("code");
    // The codes match percent × 1.77 rounded half to even. For example, 50 gives 88.5 and so 88,
    // 150 gives 265.5 and so 266, and -10 gives -17.7 and so -18. Results are neither clamped to
    // 177 nor kept from going negative.
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("49.5") << 49.5 << 88;
    QTest::newRow("50 ties to even") << 50.0 << 88;
    QTest::newRow("55") << 55.0 << 97;
    QTest::newRow("100") << 100.0 << 177;
    QTest::newRow("150 not clamped") << 150.0 << 266;
    QTest::newRow("-10") << -10.0 << -18;
    // The smallest positive double converts to 0.
    QTest::newRow("off") << std::numeric_limits<double>::min() << 0;
}

void tst_UnitValues::waveAmpToRegister()
{
    QFETCH(double, percent);
    QFETCH(int, code);
    QCOMPARE(kvo::model::waveAmpToRegister(percent), code);
}

void tst_UnitValues::phaseOffsets()
{
    // German is set here so the degree texts show that their decimal point does not depend on the
    // locale; cleanup restores C afterwards.
    QLocale::setDefault(QLocale(QLocale::German));
    const QStringList values = txPhaseOffsetValues();
    QCOMPARE(values.size(), 64);
    // Entries step by 360/64 = 5.625 degrees and print with three decimals, so entry 8 reads
    // 45.000.
    QCOMPARE(values.at(0), QStringLiteral("0/fc (0.000°)"));
    QCOMPARE(values.at(1), QStringLiteral("1/fc (5.625°)"));
    QCOMPARE(values.at(8), QStringLiteral("8/fc (45.000°)"));
    QCOMPARE(values.at(63), QStringLiteral("63/fc (354.375°)"));
}

void tst_UnitValues::pathAccessible()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("project.vltmox")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const QString previous = QDir::currentPath();
    // Relative paths resolve against the current directory, so the test moves into the temporary
    // one.
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString shortened = makePathAccessible(QStringLiteral("./project.vltmox"));
    // The missing file must produce exactly this debug message, or the test fails.
    QTest::ignoreMessage(QtDebugMsg, "Could not retrieve short path for \"no-such-file.dat\"");
    const QString missing = makePathAccessible(QStringLiteral("no-such-file.dat"));
    // The directory is restored before any comparison, because a failing QCOMPARE returns early
    // and would leave the process in the temporary directory.
    QDir::setCurrent(previous);

    // The result is compared with the cleaned absolute path, so the leading "./" must be resolved
    // away.
    QCOMPARE(shortened, QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    QVERIFY(QFileInfo(shortened).isAbsolute());
    QVERIFY(missing.isEmpty());
}

QTEST_GUILESS_MAIN(tst_UnitValues)
#include "tst_UnitValues.moc"
