#include "model/KvoRfDatWriter.h"

#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/TxPowerSettings.h"

#include "RfWriterFixtures.h"
#include "support/DiskFault.h"

#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <array>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>

using namespace kvo::model;
using namespace kvo::model::writers;

namespace {

const QString SOURCE_DATA = QStringLiteral(KVO_RESOURCES_DIR "/data/");

// The shipped resources, with the named one replaced by a path that does not exist.
ConversionResources resourcesWithout(const QString &which)
{
    ConversionResources resources = ConversionResources::ofThisLine();
    const QString missing = QStringLiteral(":/data/missing");
    if (which == QLatin1String("defaults"))
        resources.defaults = missing;
    else if (which == QLatin1String("mapping"))
        resources.mapping = missing;
    else if (which == QLatin1String("translation"))
        resources.translation = missing;
    return resources;
}

} // namespace

class tst_KvoRfDatWriter : public rfwritertest::RfWriterTest
{
    Q_OBJECT
private slots:
    void severalThreadsAtOnce();
    void genericDefaultProject();
    void defaultProjectsKeepTheirBytes_data();
    void defaultProjectsKeepTheirBytes();
    void repeatedWritesKeepTheBytes();
    void genericDefaultSections_data();
    void genericDefaultSections();
    void configurationReachesRegisters();
    void metadataTrailer();
    void failures_data();
    void failures();
    void failedExportKeepsTarget();
    void fifoAtTargetRefused();
    void diskFailureKeepsTarget_data();
    void diskFailureKeepsTarget();
    void successReplacesTarget();

private:
    QByteArray m_dat;
};

void tst_KvoRfDatWriter::genericDefaultProject()
{
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QString errorText = "stale";
    QVERIFY(writeRFDatFile(*m_config, path, errorText, {}));
    QCOMPARE(errorText, QString());
    m_dat = readFile(path);
    QCOMPARE(m_dat.size(), 787);
    QCOMPARE(m_dat.left(4).toHex(' '), QByteArray("29 00 03 0f"));
    // The pattern of "Sinusoid,100%" is the default image's own, and nothing follows the sections.
    QCOMPARE(m_dat.right(32).toHex(' '), QByteArray("19 32 4a 62 78 8e a2 b4 c5 d4 e1 ec f4 fa fe ff fe fa "
                                                    "f4 ec e1 d4 c5 b4 a2 8e 78 62 4a 32 19 00"));
    QVERIFY(m_dat != readFile(SOURCE_DATA + "defaults-MOX.dat"));
}

// The rules are read once per process on first use; the first uses here come from several threads.
void tst_KvoRfDatWriter::severalThreadsAtOnce()
{
    constexpr int THREADS = 4;
    const QByteArray pinned = readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rfdat-generic-default.dat"));
    std::array<bool, THREADS> written{};
    std::array<QString, THREADS> errors;
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            written[i] =
                writeRFDatFile(*m_config, m_output->filePath(QStringLiteral("%1.dat").arg(i)), errors[i], {});
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < THREADS; ++i) {
        QVERIFY2(written[i], qPrintable(errors[i]));
        QCOMPARE(readFile(m_output->filePath(QStringLiteral("%1.dat").arg(i))), pinned);
    }
}

// The DAT files of the built-in default projects, as the writer made them when it still copied its
// resources into temporary files and read them back at every call.
void tst_KvoRfDatWriter::defaultProjectsKeepTheirBytes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected"); // in the test data

    const QString generic = QStringLiteral("rfdat-generic-default.dat");
    QTest::newRow("generic") << "" << generic;
    QTest::newRow("kvo711k 24x40") << "KVO711K-MCU-MB+KVO711K+24x40mm" << generic;
    QTest::newRow("kvo711k 50x50") << "KVO711K-MCU-MB+KVO711K+50x50_t2_w075_g025" << generic;
    QTest::newRow("kvo731k") << "KVO7xxKEB+KVO731K+50x50_t2_w075_g025" << generic;
    QTest::newRow("kvo741k") << "KVO7xxKEB+KVO741K+50x50_t2_w075_g025" << generic;
    QTest::newRow("kvo716iot") << "KVO716IOT"
                               << "rfdat-kvo716iot-default.dat";
    QTest::newRow("kvo716k for iot") << "KVO716K for IOT+KVO716K+36x36_t3_w050_g025"
                                     << "rfdat-kvo716iot-default.dat";
    QTest::newRow("kvo716kioteb") << "KVO716KIOTEB+KVO716K+36x36_t3_w050_g025"
                                  << "rfdat-kvo716kioteb-default.dat";
}

void tst_KvoRfDatWriter::defaultProjectsKeepTheirBytes()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    const auto config = AppModel::readDefaultConfiguration(setup, QThread::currentThread());
    QVERIFY(config);
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QString errorText;
    QVERIFY2(writeRFDatFile(*config, path, errorText, {}), qPrintable(errorText));
    const QByteArray pinned = readFile(QStringLiteral(KVO_TEST_DATA_DIR "/") + expected);
    QCOMPARE(pinned.size(), 787);
    QCOMPARE(readFile(path).toHex(' '), pinned.toHex(' '));
}

// A target that already holds the bytes, or other ones, ends with this configuration's bytes;
// so does one written between by another configuration.
void tst_KvoRfDatWriter::repeatedWritesKeepTheBytes()
{
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    const QByteArray generic = readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rfdat-generic-default.dat"));
    const auto iot =
        AppModel::readDefaultConfiguration(QStringLiteral("KVO716IOT"), QThread::currentThread());
    QVERIFY(iot);
    QString errorText;
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(writeRFDatFile(*m_config, path, errorText, {}), qPrintable(errorText));
        QCOMPARE(readFile(path), generic);
    }
    QVERIFY2(writeRFDatFile(*iot, path, errorText, {}), qPrintable(errorText));
    QCOMPARE(readFile(path), readFile(QStringLiteral(KVO_TEST_DATA_DIR "/rfdat-kvo716iot-default.dat")));
    // Same size, other bytes: the file must not be taken for current by its size or its time.
    QVERIFY2(writeRFDatFile(*m_config, path, errorText, {}), qPrintable(errorText));
    QCOMPARE(readFile(path), generic);
}

// Register bytes worked out by hand from the default project's values, the shipped rules and the
// default image: each section record is its segment id, its register count and the registers.
void tst_KvoRfDatWriter::genericDefaultSections_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("record");

    // Receiver: threshold 2100 = 0x834 in TH0/TH1, 12 kOhm already in the default. High power:
    // Miller width 38, all zero. Reduced power: rising counts 4 (bits 3..5), E1..E3 60% of 177
    // = 106, E4 57% = 101.
    QTest::newRow("RegsPollA_106")
        << 4
        << QByteArray::fromHex(
               "03 2f 29 00 02 1e 5a 07 34 08 00 5f 0a 09 06 26 00 20 00 00 00 00 00 00 00 00 00 00"
               "65 6a 6a 6a 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // CW 70% = 124 and 100% = 177; DPC average 3, lower 25, upper 35; ICD gain 50, detection 5;
    // LPCD settling 7, gain 50, detection 8, amplitude 40% = 71; standard differential PA, phase
    // offset 0, antenna voltage 45.
    QTest::newRow("MiscSettings") << 702
                                  << QByteArray::fromHex(
                                         "02 10 7c b1 03 00 19 00 23 32 05 07 32 08 47 03 00 2d");
    // Field detection 384 = 0x180 in RF_TH0/RF_TH1; load modulation 45% = 80 and 100% = 177;
    // frame delay 113; no detuning; ALM average 3, threshold 0.
    QTest::newRow("RegsListen")
        << 720
        << QByteArray::fromHex(
               "1d 1f 32 10 24 b7 2b 35 2f b0 00 00 17 1a 01 a0 00 00 91 1f 06 03 14 80 01 00 71 50"
               "b1 00 03 00 00");
    // Card-mode detuning off leaves the listen sections' ANT_TUNE at 0.
    QTest::newRow("RegsListenB_212") << 669 << QByteArray::fromHex("16 09 3a 10 35 27 68 20 00 0b 00");
}

void tst_KvoRfDatWriter::genericDefaultSections()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, record);
    if (m_dat.isEmpty())
        QSKIP("the generic default project did not convert");
    QCOMPARE(m_dat.mid(offset, record.size()).toHex(' '), record.toHex(' '));
}

// A changed setting reaches its register: the writer converts the configuration it is given.
void tst_KvoRfDatWriter::configurationReachesRegisters()
{
    auto config = loadDefaultProject();
    QVERIFY(config);
    config->txPowerSettings()->setMillerWidth(TypeA_106, 20);
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QString errorText;
    QVERIFY2(writeRFDatFile(*config, path, errorText, {}), qPrintable(errorText));
    QCOMPARE(static_cast<quint8>(readFile(path).at(6 + 13)), quint8{20});
}

void tst_KvoRfDatWriter::metadataTrailer()
{
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QString errorText;
    QVERIFY(writeRFDatFile(*m_config, path, errorText, {{"build", "7"}, {"tool", "1.5.0"}}));
    QCOMPARE(readFile(path).mid(787), QByteArray("\nBUILD-META-DATA: build: 7\ntool: 1.5.0\n"));
}

void tst_KvoRfDatWriter::failures_data()
{
    QTest::addColumn<QString>("target"); // relative to the output folder
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("error"); // %1 is the target's path; a trailing "*" makes it a prefix

    QTest::newRow("folder does not exist") << "nowhere/NSC_RF_CONFIG.dat"
                                           << ""
                                           << "Failed to open output file %1 (No such file or directory)";
    QTest::newRow("target is a folder") << "."
                                        << ""
                                        << "Failed to open output file %1 (*";
    QTest::newRow("defaults unreadable") << "NSC_RF_CONFIG.dat"
                                         << "defaults"
                                         << "Dat format error (Failed to read defaults)";
    QTest::newRow("mapping unreadable") << "NSC_RF_CONFIG.dat"
                                        << "mapping"
                                        << "Translation format error ([json.exception.parse_error.101]*";
    QTest::newRow("rules unreadable") << "NSC_RF_CONFIG.dat"
                                      << "translation"
                                      << "Translation format error ([json.exception.parse_error.101]*";
}

void tst_KvoRfDatWriter::failures()
{
    QFETCH(QString, target);
    QFETCH(QString, missing);
    QFETCH(QString, error);
    const QString path = QDir::cleanPath(m_output->filePath(target));
    QString errorText;
    QVERIFY(!writeRFDatFile(*m_config, path, errorText, {}, resourcesWithout(missing)));
    const QString expected = error.contains(QLatin1String("%1")) ? error.arg(path) : error;
    if (expected.endsWith(QLatin1Char('*')))
        QVERIFY2(errorText.startsWith(expected.chopped(1)), qPrintable(errorText));
    else
        QCOMPARE(errorText, expected);
    if (!QFileInfo(path).isDir())
        QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), QStringList());
}

void tst_KvoRfDatWriter::failedExportKeepsTarget()
{
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QVERIFY(writeFile(path, "previous export"));
    QString errorText;
    QVERIFY(!writeRFDatFile(*m_config, path, errorText, {}, resourcesWithout("defaults")));
    QCOMPARE(readFile(path), QByteArray("previous export"));
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), QStringList{"NSC_RF_CONFIG.dat"});
}

// The old file is read to compare it; a FIFO in its place would make the export wait for a
// writer, for good. It is refused at once, and stays.
void tst_KvoRfDatWriter::fifoAtTargetRefused()
{
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    const Fifo fifo(path);
    QVERIFY(fifo.isMade());
    QString errorText;
    QVERIFY(!writeRFDatFile(*m_config, path, errorText, {}));
    QVERIFY2(!fifo.wasOpened(), "the FIFO was opened");
    QCOMPARE(errorText, "Failed to open output file " + path + " (it is not a regular file)");
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(QDir(m_output->path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"NSC_RF_CONFIG.dat"});
}

void tst_KvoRfDatWriter::diskFailureKeepsTarget_data()
{
    QTest::addColumn<DiskFault::Call>("call");
    QTest::newRow("at the flush") << DiskFault::Call::Sync;
    QTest::newRow("at the close") << DiskFault::Call::Close;
}

void tst_KvoRfDatWriter::diskFailureKeepsTarget()
{
    QFETCH(DiskFault::Call, call);
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QVERIFY(writeFile(path, "previous export"));
    QString errorText;
    {
        const DiskFault disk(m_output->path() + '/', call, EIO);
        QVERIFY(!writeRFDatFile(*m_config, path, errorText, {}));
        QCOMPARE(disk.failures(), 1);
    }
    QCOMPARE(errorText,
             "Failed to write output file " + path + " (" + QString::fromLocal8Bit(strerror(EIO)) + ')');
    QCOMPARE(readFile(path), QByteArray("previous export"));
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), QStringList{"NSC_RF_CONFIG.dat"});
}

void tst_KvoRfDatWriter::successReplacesTarget()
{
    const QString path = m_output->filePath("NSC_RF_CONFIG.dat");
    QVERIFY(writeFile(path, QByteArray(2000, 'x')));
    QString errorText;
    QVERIFY(writeRFDatFile(*m_config, path, errorText, {}));
    QCOMPARE(readFile(path).size(), 787);
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), QStringList{"NSC_RF_CONFIG.dat"});
}

QTEST_GUILESS_MAIN(tst_KvoRfDatWriter)
#include "tst_KvoRfDatWriter.moc"
