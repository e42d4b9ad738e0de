/*
 * Shows that the AppConfigQuenmarshSetting parameters keep their constructor values in three
 * cases: a fresh configuration, an object made with no parent, and a loaded project file that
 * carries a KMB61420Params section. It also checks that the load reports nothing about that
 * section. A save writes it neither inside AppConfig nor at the top level.
 */
#include "model/AppConfigQuenmarshSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"

#include <QJsonObject>
#include <QTest>

using namespace kvo::model;

class tst_AppConfigQuenmarshSetting : public QObject
{
    Q_OBJECT
private slots:
    void fileParametersIgnored();
};

namespace {

// The chip's parameters in field order, the four unnamed leading bytes first.
QList<int> parameters(const AppConfigQuenmarshSetting &s)
{
    // Eighteen values in the order DEFAULTS lists them, so one compare covers them all.
    return {s.reserved1,      s.reserved2,     s.reserved3,        s.reserved4,     s.discoveryIdleTime,
            s.lpcdHybridMode, s.icdEn,         s.lstRstTime,       s.wptTxWaveMax,  s.wptTxWaveMin,
            s.wptTxWaveInit,  s.wptPostTxWave, s.wptPostTxWaveMax, s.pwrAdjStepSel, s.pwrClass,
            s.tempErrTh,      s.xtalTrim,      s.waitPcPeriod};
}

const QList<int> DEFAULTS{0,    0,    0,    0,    0x01, 0x00, 0x01, 0x00, 0x8E,
                          0x2C, 0x3E, 0x00, 0x59, 0x00, 0x03, 0x78, 0x0C, 0x0A};

} // namespace

// This line keeps the chip's defaults: a file's "KMB61420Params" neither changes them nor is
// saved back.
void tst_AppConfigQuenmarshSetting::fileParametersIgnored()
{
    const KvoConfig fresh;
    QCOMPARE(parameters(*fresh.appConfigQuenmarshSetting()), DEFAULTS);
    // Made with no parent, to show the defaults come from the object itself and not from a
    // KvoConfig.
    const AppConfigQuenmarshSetting alone(nullptr);
    QCOMPARE(parameters(alone), DEFAULTS);

    QString text;
    bool upgraded = true;
    const std::unique_ptr<KvoConfig> config =
        ProjectFile::load(QStringLiteral(KVO_TEST_DATA_DIR "/app-wlc-passthrough.vltmox"), text,
                          QStringLiteral("MOX"), upgraded, true);
    // A failed load leaves config null and its reason in text, which the failure message shows.
    QVERIFY2(config, qPrintable(text));
    QCOMPARE(parameters(*config->appConfigQuenmarshSetting()), DEFAULTS);
    // The file's section raises no message in the load's text either.
    QVERIFY2(!text.contains(QLatin1String("KMB61420Params")), qPrintable(text));

    const QJsonObject main =
        writers::KvoJsonWriter().writeJson(*config).object().value(QLatin1String("kvo-config")).toObject();
    // Looks for the key at both levels the writer could put it.
    QVERIFY(!main.value(QLatin1String("AppConfig")).toObject().contains(QLatin1String("KMB61420Params")));
    QVERIFY(!main.contains(QLatin1String("KMB61420Params")));
}

QTEST_GUILESS_MAIN(tst_AppConfigQuenmarshSetting)
#include "tst_AppConfigQuenmarshSetting.moc"
