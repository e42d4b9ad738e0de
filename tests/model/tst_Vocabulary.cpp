/*
 * Pins the fixed vocabulary of the model. This covers the product and version constants, the
 * diversity name table, the NFC type, speed and base-type maps, and the smaller technology,
 * protocol and bit-rate name tables. It also covers the poll-mode and power-amplifier choice lists
 * and the meta-type registration of the enums. Every check reads constant data, so the tests share
 * no state and can run in any order.
 */
#include "conv/SupportedVersions_kvo7xxX.h"
#include "model/TypeNames.h"
#include "model/version.h"

#include <QTest>

using namespace kvo::model;

class tst_Vocabulary : public QObject
{
    Q_OBJECT
private slots:
    void branding();
    void diversityNames();
    void nfcTypeTables();
    void smallNameTables_data();
    void smallNameTables();
    void choiceLists();
    void metaTypeNames();
};

void tst_Vocabulary::branding()
{
    QCOMPARE(version::TARSOLA_PRODUCT_NAME, QStringLiteral("KVO7xxK MOX Config Tool"));
    QCOMPARE(version::TARSOLA_VERSION, QStringLiteral("1.5.0"));
    QCOMPARE(version::QUORVANE_VERSION, QStringLiteral("1.5.0"));
    QCOMPARE(version::TARSOLA_CFGFILE_EXT, QStringLiteral("vltmox"));
    // Compared in lower case, so only the letters matter and not their case.
    QCOMPARE(version::TARSOLA_COMPANY_SHORTNAME.toLower(), QStringLiteral("vorlant"));
    QVERIFY(version::TARSOLA_PRODUCT_DESCRIPTION.startsWith(
        QStringLiteral("Configuration Utility for KVO7xxK. \n")));
    // Exactly one line break is allowed: the one that ends the first sentence checked above.
    QCOMPARE(version::TARSOLA_PRODUCT_DESCRIPTION.count(u'\n'), 1);
    QVERIFY(version::TARSOLA_POLLER_SILICON420_NAME.isEmpty());
    QCOMPARE(kvo::conv::SupportedVersions::DefaultVersion, 41);
}

void tst_Vocabulary::diversityNames()
{
    // There are two entries, with WLC at value 1.
    QCOMPARE(version::DiversityNames.size(), 2);
    QCOMPARE(version::DiversityNames.value(version::MOX), QStringLiteral("MOX"));
    QCOMPARE(version::DiversityNames.value(version::WLC), QStringLiteral("WLC"));
    QCOMPARE(int(version::WLC), 1);
}

void tst_Vocabulary::nfcTypeTables()
{
    // There are thirteen types, numbered 0 to 12. The maps are ordered by key, so first and last
    // follow the enum order.
    QCOMPARE(nfcTypeMap.size(), 13);
    QCOMPARE(nfcTypeMap.first(), QByteArray("TypeA_106"));
    QCOMPARE(nfcTypeMap.last(), QByteArray("TypeV_106"));
    QCOMPARE(nfcTypeMap.value(TypeV_026), QByteArray("TypeV_026"));
    QCOMPARE(nfcSpeedMap.value(TypeV_026), QByteArray("26"));
    QCOMPARE(nfcBaseTypeMap.value(TypeF_424), NfcBaseType::F);
    QCOMPARE(nfcBaseTypeMap.value(TypeB_848), NfcBaseType::B);
    QCOMPARE(int(TypeV_106), 12);
    // Equal key lists mean every type in nfcTypeMap also has a speed and a base type, so lookups
    // by type never fall back to a default.
    QCOMPARE(nfcSpeedMap.keys(), nfcTypeMap.keys());
    QCOMPARE(nfcBaseTypeMap.keys(), nfcTypeMap.keys());
}

void tst_Vocabulary::smallNameTables_data()
{
    QTest::addColumn<QByteArray>("found");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("tech 4") << nfcTechTypeNames.value(NfcBaseType(4)) << QByteArray("Acm");
    QTest::newRow("tech 7") << nfcTechTypeNames.value(NfcBaseType(7)) << QByteArray("Invalid");
    // Keys without an entry give an empty QByteArray through value(), which is how these rows
    // detect gaps in the numbering.
    QTest::newRow("tech 5 has none") << nfcTechTypeNames.value(NfcBaseType(5)) << QByteArray();
    QTest::newRow("tech 6 has none") << nfcTechTypeNames.value(NfcBaseType(6)) << QByteArray();
    QTest::newRow("protocol 1 has none") << nfcProtocolNames.value(NfcProtocolType(1)) << QByteArray();
    QTest::newRow("protocol 6") << nfcProtocolNames.value(NfcProtocolType(6)) << QByteArray("NfcDep");
    QTest::newRow("bit rate 4") << nfcBitrates.value(NfcBitrate(4)) << QByteArray("26.5 kbps");
    QTest::newRow("bit rate 15") << nfcBitrates.value(NfcBitrate(15)) << QByteArray("N/A");
    QTest::newRow("bit rate 6 has none") << nfcBitrates.value(NfcBitrate(6)) << QByteArray();
}

// The lookups happen in the _data function; this only compares each found value with its expected
// one.
void tst_Vocabulary::smallNameTables()
{
    QFETCH(QByteArray, found);
    QFETCH(QByteArray, expected);
    QCOMPARE(found, expected);
}

void tst_Vocabulary::choiceLists()
{
    QCOMPARE(pollModeValues.size(), 5);
    QCOMPARE(pollModeValues.first().first, PollMode::Automatic);
    // Automatic is stored as 0xFF and sits first in the list.
    QCOMPARE(int(pollModeValues.first().first), 0xFF);
    QCOMPARE(pollModeValues.first().second, QStringLiteral("Automatic"));
    QCOMPARE(pollModeValues.at(4).second, QStringLiteral("Continuous Wave"));
    // Disabled is never offered as a choice.
    for (const auto &entry : pollModeValues)
        QVERIFY(entry.first != PollMode::Disabled);

    QCOMPARE(powerAmplifierModeValues.size(), 3);
    QCOMPARE(powerAmplifierModeValues.at(1).first, PowerAmplifierMode::High);
    QCOMPARE(powerAmplifierModeValues.at(2).second, QStringLiteral("low"));
}

void tst_Vocabulary::metaTypeNames()
{
    QCOMPARE(QByteArray(QMetaType::fromType<NfcType>().name()), QByteArray("kvo::model::NfcType"));
    QCOMPARE(QByteArray(QMetaType::fromType<PollMode>().name()), QByteArray("kvo::model::PollMode"));
    // The round trip through QVariant relies on the enum being registered as a meta type.
    const QVariant mode = QVariant::fromValue(PollMode::EmvCo);
    QCOMPARE(mode.value<PollMode>(), PollMode::EmvCo);
}

QTEST_GUILESS_MAIN(tst_Vocabulary)
#include "tst_Vocabulary.moc"
