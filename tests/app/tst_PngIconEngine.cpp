/*
 * Checks that, with the PNG icon engine plugin linked in, the icons read at start load none of the
 * system's image format plugins, and that an icon the engine makes matches one built from a pixmap
 * decoded by readPngFile in actual size, pixels and available sizes, across sizes and modes. A
 * file named .png that holds another format still loads like a pixmap does, and a missing file
 * gives a null icon.
 */
#include "app/MainWindow.h"
#include "config/assetsbundle.h"
#include "ui/PngFile.h"

#include <QFile>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QtPlugin>

// Links the static plugin in, so QIcon can use its engine for the files it takes.
Q_IMPORT_PLUGIN(PngIconEnginePlugin)

namespace {

// The image plugins of the system this process has loaded.
QStringList loadedImagePlugins()
{
    // The process's memory map lists each mapped file once per mapping, its path as the last field
    // of the line; plugin libraries sit under an imageformats folder.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
    }
    // A library is mapped in several segments, hence the duplicates.
    plugins.removeDuplicates();
    return plugins;
}

} // namespace

class tst_PngIconEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void iconsOfTheStartLoadNoImagePlugin(); // first: it looks at what the process has loaded so far
    void sameAsPixmapIcon_data();
    void sameAsPixmapIcon();
    void fileOfAnotherFormatStillLoads();
};

void tst_PngIconEngine::initTestCase()
{
    // Makes the ":/" files available before any test reads them.
    kvo::config::initAssetsBundle();
}

void tst_PngIconEngine::iconsOfTheStartLoadNoImagePlugin()
{
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("The loaded libraries are read from /proc/self/maps, which this system does not have.");
    QVERIFY(loadedImagePlugins().isEmpty());

    const QIcon windowIcon(kvo::ui::MainWindow::iconPath());
    // Asking for a pixmap makes the icon decode its file.
    QVERIFY(!windowIcon.pixmap(32).isNull());
    QMenuBar menuBar; // the style's extension icon, a PNG file of Qt's own
    QToolBar toolBar;
    QVERIFY(!kvo::ui::readPngFile(QStringLiteral(":/HCE_symbol_active.png")).isNull());

    // Comparing with an empty list prints any plugins found.
    QCOMPARE(loadedImagePlugins(), QStringList());
}

void tst_PngIconEngine::sameAsPixmapIcon_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QIcon::Mode>("mode");
    // The sizes are below, at and above the file's own size; the disabled and selected rows check
    // the pixmaps the engine derives for those modes.
    QTest::newRow("window icon, small") << kvo::ui::MainWindow::iconPath() << 16 << QIcon::Normal;
    QTest::newRow("window icon, own size") << kvo::ui::MainWindow::iconPath() << 128 << QIcon::Normal;
    QTest::newRow("window icon, larger than file") << kvo::ui::MainWindow::iconPath() << 256 << QIcon::Normal;
    QTest::newRow("window icon, disabled") << kvo::ui::MainWindow::iconPath() << 32 << QIcon::Disabled;
    QTest::newRow("window icon, selected") << kvo::ui::MainWindow::iconPath() << 32 << QIcon::Selected;
    QTest::newRow("status picture, not square")
        << QStringLiteral(":/vorlant/success.png") << 48 << QIcon::Normal;
}

void tst_PngIconEngine::sameAsPixmapIcon()
{
    QFETCH(QString, file);
    QFETCH(int, extent);
    QFETCH(QIcon::Mode, mode);
    const QIcon fromFile(file);
    const QIcon fromPixmap(QPixmap::fromImage(kvo::ui::readPngFile(file)));
    const QSize size(extent, extent);
    // Asked size, pixels and available sizes must all match the pixmap-based icon.
    QCOMPARE(fromFile.actualSize(size, mode), fromPixmap.actualSize(size, mode));
    const QImage expected = fromPixmap.pixmap(size, mode).toImage();
    QVERIFY(!expected.isNull());
    QCOMPARE(fromFile.pixmap(size, mode).toImage(), expected);
    QCOMPARE(fromFile.availableSizes(), fromPixmap.availableSizes());
}

void tst_PngIconEngine::fileOfAnotherFormatStillLoads()
{
    // A file named .png that holds another format is read as any reader would.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pending.png"));
    // A GIF copied under a .png name.
    QVERIFY(QFile::copy(QStringLiteral(":/vorlant/pending.gif"), file));
    const QIcon icon(file);
    QVERIFY(!icon.isNull());
    // Compared with a pixmap read from the same file, which detects the format from the content.
    QCOMPARE(icon.pixmap(64).toImage(), QIcon(QPixmap(file)).pixmap(64).toImage());

    QVERIFY(QIcon(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

QTEST_MAIN(tst_PngIconEngine)
#include "tst_PngIconEngine.moc"
