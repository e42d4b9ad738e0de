#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/PageValues.h"
#include "model/TypeNames.h"
#include "model/utils.h"
#include "ui/editors/AppConfigPollingWidget.h"
#include "ui/editors/CardModeWidget.h"
#include "ui/editors/ReceiverFVWidget.h"
#include "ui/editors/ReceiverWidget.h"
#include "ui/editors/SysConfigWidget.h"
#include "ui/editors/TxLpcdWidget.h"
#include "ui/editors/TxPowerSettingsWidget.h"
#include "ui/views/FeliCaWidget.h"
#include "ui/views/RssiMeasurementWidget.h"

#include "ui/editors/EditorFixtures.h"

#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

using kvo::model::KvoConfig;
using kvo::model::PageValues;

namespace {

enum class Page { System, ReceiverAB, ReceiverFV, Lpcd, TxPower, CardMode, Polling, FeliCa, Ddpc };

// The page, bound to config as the main window binds it.
std::unique_ptr<QWidget> boundPage(Page page, KvoConfig *config)
{
    using namespace kvo::ui;
    switch (page) {
    case Page::System: {
        auto system = std::make_unique<SysConfigWidget>();
        system->setConfig(config);
        return system;
    }
    case Page::ReceiverAB: {
        auto receiver = std::make_unique<ReceiverWidget>(nullptr);
        receiver->setConfig(config);
        return receiver;
    }
    case Page::ReceiverFV: {
        auto receiver = std::make_unique<ReceiverFVWidget>(nullptr, true);
        receiver->setConfig(config);
        return receiver;
    }
    case Page::Lpcd: {
        auto lpcd = std::make_unique<TxLpcdWidget>();
        lpcd->setSetting(config->txLpcd(), config->waveAmplitudes());
        return lpcd;
    }
    case Page::TxPower: {
        auto power = std::make_unique<TxPowerSettingsWidget>();
        power->setSetting(config->txPowerSettings(), config->waveAmplitudes());
        return power;
    }
    case Page::CardMode: {
        auto cardMode = std::make_unique<CardModeWidget>();
        cardMode->setSetting(config->cardModeSetting());
        return cardMode;
    }
    case Page::Polling: {
        auto polling = std::make_unique<AppConfigPollingWidget>();
        polling->setSetting(config->appConfigPolling());
        return polling;
    }
    case Page::FeliCa: {
        auto feliCa = std::make_unique<FeliCaWidget>(nullptr);
        feliCa->setConfig(config);
        return feliCa;
    }
    case Page::Ddpc: {
        auto ddpc = std::make_unique<RssiMeasurementWidget>(nullptr);
        ddpc->setConfig(config);
        return ddpc;
    }
    }
    return nullptr;
}

const PageValues::Field *fieldAt(const QString &path)
{
    for (const PageValues::Field &field : PageValues::fields()) {
        if (field.path == path)
            return &field;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Page)

// Each box of a page that stores what it shows has the range to which every load holds its value,
// so that binding the page, whenever it is first shown, changes nothing.
class tst_PageValueRanges : public QObject
{
    Q_OBJECT
private slots:
    void boxHasHeldRange_data();
    void boxHasHeldRange();
    void commandsAsTheEditorKeepsThem_data();
    void commandsAsTheEditorKeepsThem();
};

void tst_PageValueRanges::boxHasHeldRange_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("box"); // object names from the page down, joined by "/"
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("pollCycle");

    QTest::newRow("SPI clock") << Page::System << "spinBoxSpiClockFrequency"
                               << "AppConfig/System/SpiClockFrequency" << 0;
    QTest::newRow("shutdown temperature") << Page::System << "sbTemp"
                                          << "AppConfig/System/ShutdownTemp" << 0;
    for (auto it = kvo::model::nfcTypeMap.cbegin(); it != kvo::model::nfcTypeMap.cend(); ++it) {
        const QString type = QString::fromLatin1(it.value());
        const kvo::model::NfcBaseType base = kvo::model::nfcBaseTypeMap.value(it.key());
        const bool typeAB = base == kvo::model::NfcBaseType::A || base == kvo::model::NfcBaseType::B;
        QTest::newRow(qPrintable(type + " threshold")) << (typeAB ? Page::ReceiverAB : Page::ReceiverFV)
                                                       << "t" + type.mid(1).remove('_') + "/thresholdSpinBox"
                                                       << "RX_settings/0/" + type + "/Rx_Threshold" << 0;
    }
    const QString tx = QStringLiteral("TX_settings/0/");
    QTest::newRow("settling time") << Page::Lpcd << "dccSettlingTime" << tx + "Transmitter_LPCD/SettlingTime"
                                   << 0;
    QTest::newRow("DPC upper threshold")
        << Page::TxPower << "upperThresholdBox" << tx + "Transmitter_Setting2/Tx_DPC_Upper_Threshold" << 0;
    QTest::newRow("DPC lower threshold")
        << Page::TxPower << "lowerThresholdBox" << tx + "Transmitter_Setting2/Tx_DPC_Lower_Threshold" << 0;
    QTest::newRow("DDPC high-power amplitude")
        << Page::Ddpc << "highPowerAmp" << tx + "Transmitter_Setting1/AmplitudeHp" << 0;
    QTest::newRow("DDPC reduced-power amplitude")
        << Page::Ddpc << "reducedPowerAmp" << tx + "Transmitter_Setting1/AmplitudeRp" << 0;
    QTest::newRow("field detection threshold") << Page::CardMode << "fdThreshold"
                                               << "CardMode_settings/0/FdThreshold" << 0;
    QTest::newRow("idle time") << Page::Polling << "sbIdleTime"
                               << "AppConfigPolling/PollIdleTime" << 0;
    QTest::newRow("idle time, card detection") << Page::Polling << "sbIdleTime"
                                               << "AppConfigPolling/PollIdleTime" << 1;
    QTest::newRow("idle time, every 5th cycle") << Page::Polling << "sbIdleTime"
                                                << "AppConfigPolling/PollIdleTime" << 5;
    for (const char *technology : {"A", "B", "F", "V"}) {
        QTest::newRow(qPrintable(QStringLiteral("poll frequency %1").arg(technology)))
            << Page::Polling << QStringLiteral("sbPollFreq") + technology
            << QStringLiteral("AppConfigPolling/PollFreq") + technology << 0;
    }
    const QString feliCa = QStringLiteral("FeliCa_settings/0/");
    QTest::newRow("FeliCa test count") << Page::FeliCa << "spinBoxCount" << feliCa + "testCount" << 0;
    QTest::newRow("FeliCa time-out") << Page::FeliCa << "spinBoxTimeout" << feliCa + "timeout" << 0;
    QTest::newRow("FeliCa on guard time")
        << Page::FeliCa << "spinBoxOnGuardTime" << feliCa + "onGuardTime" << 0;
    QTest::newRow("FeliCa off guard time")
        << Page::FeliCa << "spinBoxOffGuardTime" << feliCa + "offGuardTime" << 0;
}

void tst_PageValueRanges::boxHasHeldRange()
{
    QFETCH(Page, page);
    QFETCH(QString, box);
    QFETCH(QString, path);
    QFETCH(int, pollCycle);
    const std::unique_ptr<KvoConfig> config = loadDefaultProject();
    QVERIFY(config);
    config->appConfigPolling()->pollCycle = uint8_t(pollCycle);
    const PageValues::Field *field = fieldAt(path);
    QVERIFY2(field, qPrintable(path + " is not held"));
    const kvo::model::ValueRange range = field->range(*config);

    const std::unique_ptr<QWidget> shown = boundPage(page, config.get());
    QWidget *control = shown.get();
    for (const QString &name : box.split('/'))
        control = namedChild<QWidget>(*control, name);
    if (auto *whole = qobject_cast<QSpinBox *>(control)) {
        QCOMPARE(whole->minimum(), range.low);
        QCOMPARE(whole->maximum(), range.high);
        QCOMPARE(range.decimals, 0);
    } else {
        auto *decimal = qobject_cast<QDoubleSpinBox *>(control);
        QVERIFY(decimal);
        QCOMPARE(decimal->minimum(), range.low);
        QCOMPARE(decimal->maximum(), range.high);
        QCOMPARE(decimal->decimals(), range.decimals);
    }
}

void tst_PageValueRanges::commandsAsTheEditorKeepsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("line feeds") << "0102\n0304\n";
    QTest::newRow("carriage returns, alone and before line feeds") << "0102\r\r\n0304\r";
    QTest::newRow("line and paragraph separators") << QStringLiteral("01\u202802\u2029 03");
    QTest::newRow("frame marks") << QStringLiteral("01\ufdd002\ufdd1");
    QTest::newRow("no-break spaces and tabs") << QStringLiteral("01\u00a002\t03");
    QTest::newRow("nothing to change") << QStringLiteral("0102\n0304\t05 06\u00e9\u2027\ufdd2");
    QTest::newRow("empty") << QString();
}

// What a load makes of the FeliCa command list, and the command editor of a list it has not shown
// yet, is what a text editor keeps of it.
void tst_PageValueRanges::commandsAsTheEditorKeepsThem()
{
    QFETCH(QString, text);
    QPlainTextEdit editor;
    editor.setPlainText(text);
    const QString plain = kvo::model::plainEditorText(text);
    QCOMPARE(plain, editor.toPlainText());
    // A load hands over lists of megabytes: one with nothing to change is not copied.
    if (plain == text)
        QVERIFY(plain.constData() == text.constData());
}

QTEST_MAIN(tst_PageValueRanges)
#include "tst_PageValueRanges.moc"
