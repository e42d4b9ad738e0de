/*
 * Tests the three status pictures in the "assets" resource bundle and the KvoStatusIcon widget
 * that displays them. initTestCase registers the bundle before any other test runs, since every
 * test opens ":/vorlant/" resource paths. picture and pendingAnimationTurns read the files
 * directly through QImageReader and QMovie. statusSequence and progressTwiceKeepsRunning drive the
 * icon through setStatus and setProgress, then inspect the movie or pixmap it ends up holding,
 * using the showing helper to put that state into words.
 */
#include "config/KvoStatusIcon.h"
#include "config/assetsbundle.h"

#include <QImageReader>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>

using kvo::ui::KvoStatusIcon;

// The status pictures of the "assets" bundle and the icon that shows them.
class tst_KvoStatusIcon : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void picture_data();
    void picture();
    void pendingAnimationTurns();
    void statusSequence_data();
    void statusSequence();
    void progressTwiceKeepsRunning();
};

namespace {

const QString PENDING = QStringLiteral(":/vorlant/pending.gif");

// What the icon shows: "none", "pending", or the resource path of its picture.
QString showing(const KvoStatusIcon &icon)
{
    // A movie is checked before the pixmap, so a movie that is not running is reported on its own
    // and cannot pass as a still picture.
    if (icon.movie())
        return icon.movie()->state() == QMovie::Running ? QStringLiteral("pending")
                                                        : QStringLiteral("stopped movie");
    if (icon.pixmap().isNull())
        return QStringLiteral("none");
    // The pixmap is matched against each known resource by pixel content, after converting the
    // resource to the pixmap's own image format.
    const QImage image = icon.pixmap().toImage();
    for (const QString &path :
         {QStringLiteral(":/vorlant/success.png"), QStringLiteral(":/vorlant/failure.png")}) {
        if (image == QImage(path).convertToFormat(image.format()))
            return path;
    }
    // A pixmap that matches neither resource.
    return QStringLiteral("unknown picture");
}

} // namespace

void tst_KvoStatusIcon::initTestCase()
{
    // Without this registration every ":/vorlant/" path would fail to open.
    kvo::config::initAssetsBundle();
}

void tst_KvoStatusIcon::picture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("animated");

    QTest::newRow("pending") << PENDING << QByteArray("gif") << true;
    QTest::newRow("success") << ":/vorlant/success.png" << QByteArray("png") << false;
    QTest::newRow("failure") << ":/vorlant/failure.png" << QByteArray("png") << false;
}

void tst_KvoStatusIcon::picture()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(bool, animated);

    // The plugin check is separate, so a missing gif or png plugin is reported as such instead of
    // as a failed read.
    QVERIFY2(QImageReader::supportedImageFormats().contains(format),
             "image format plugin missing at run time");
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(124, 125));
    QCOMPARE(reader.supportsAnimation(), animated);
    const QImage first = reader.read();
    QVERIFY2(!first.isNull(), qPrintable(reader.errorString()));
    QVERIFY(first.hasAlphaChannel());
    // Only the top-left pixel is sampled.
    QCOMPARE(first.pixelColor(0, 0).alpha(), 0); // corners stay transparent
    if (animated) {
        QVERIFY(reader.imageCount() > 1);
        QCOMPARE(reader.loopCount(), -1); // forever
    }
}

// Every frame decodes, and the darkest dot moves one place round the ring from frame to frame.
void tst_KvoStatusIcon::pendingAnimationTurns()
{
    QMovie movie(PENDING);
    QVERIFY(movie.isValid());
    const int frames = movie.frameCount();
    QCOMPARE(frames, 12);

    // Dots are sampled clockwise from the top of a circle around this centre, with dot 0 at angle
    // 0: x = int(62 + 0) = 62 and y = int(62.5 - 44) = int(18.5) = 18. Dot 3 at 90 degrees lands
    // at (106, 62).
    const QPointF centre(62, 62.5);
    const double radius = 44;
    for (int frame = 0; frame < frames; ++frame) {
        QVERIFY(movie.jumpToFrame(frame));
        const QImage image = movie.currentImage();
        QCOMPARE(image.size(), QSize(124, 125));
        // The centre of the ring must be transparent in every frame.
        QCOMPARE(image.pixelColor(62, 62).alpha(), 0);
        int darkest = -1;
        // 256 is above any lightness value, so the first dot sampled always becomes the first
        // candidate.
        int darkestLightness = 256;
        for (int dot = 0; dot < frames; ++dot) {
            const double angle = 2 * M_PI * dot / frames;
            const QPoint at(int(centre.x() + radius * std::sin(angle)),
                            int(centre.y() - radius * std::cos(angle)));
            const QColor colour = image.pixelColor(at);
            // Each sample must be fully opaque, which shows that it lands on a dot rather than in
            // a gap.
            QCOMPARE(colour.alpha(), 255);
            if (colour.lightness() < darkestLightness) {
                darkestLightness = colour.lightness();
                darkest = dot;
            }
        }
        // Frame n must have its darkest dot at position n, so the highlight moves one step
        // clockwise per frame.
        QCOMPARE(darkest, frame);
    }
}

void tst_KvoStatusIcon::statusSequence_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("expected");

    const QString success = QStringLiteral(":/vorlant/success.png");
    const QString failure = QStringLiteral(":/vorlant/failure.png");
    QTest::newRow("new icon") << QList<int>{} << "none";
    QTest::newRow("progress") << QList<int>{KvoStatusIcon::Progress} << "pending";
    QTest::newRow("progress, succeeded")
        << QList<int>{KvoStatusIcon::Progress, KvoStatusIcon::Succeeded} << success;
    QTest::newRow("progress, error") << QList<int>{KvoStatusIcon::Progress, KvoStatusIcon::Error} << failure;
    // Default clears the icon, whether it follows Error or Progress.
    QTest::newRow("error, default") << QList<int>{KvoStatusIcon::Error, KvoStatusIcon::Default} << "none";
    QTest::newRow("progress, default")
        << QList<int>{KvoStatusIcon::Progress, KvoStatusIcon::Default} << "none";
    // Only the last status counts: Progress after Succeeded brings the animation back.
    QTest::newRow("succeeded, progress again")
        << QList<int>{KvoStatusIcon::Progress, KvoStatusIcon::Succeeded, KvoStatusIcon::Progress}
        << "pending";
}

void tst_KvoStatusIcon::statusSequence()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QString, expected);

    KvoStatusIcon icon(nullptr);
    // Holds the last movie the icon exposed, so the movie can be checked even after the icon stops
    // returning it.
    QMovie *movie = nullptr;
    for (int status : statuses) {
        icon.setStatus(KvoStatusIcon::Status(status));
        if (icon.movie())
            movie = icon.movie();
    }
    QCOMPARE(showing(icon), expected);
    // In any row that does not end in "pending", a movie created earlier must have been stopped,
    // not just hidden.
    if (movie && expected != QLatin1String("pending"))
        QCOMPARE(movie->state(), QMovie::NotRunning);
}

void tst_KvoStatusIcon::progressTwiceKeepsRunning()
{
    KvoStatusIcon icon(nullptr);
    icon.setProgress();
    QMovie *movie = icon.movie();
    QVERIFY(movie);
    // Spins the event loop until the movie has moved past frame 0, so the second call meets an
    // animation that is already playing.
    QTRY_VERIFY(movie->currentFrameNumber() > 0);
    QSignalSpy restarted(movie, &QMovie::started);
    const int frame = movie->currentFrameNumber();

    // A repeated setProgress must keep the same movie, must not emit started again, and must not
    // rewind the frame.
    icon.setProgress();
    QCOMPARE(icon.movie(), movie);
    QCOMPARE(restarted.size(), 0);
    QVERIFY(movie->currentFrameNumber() >= frame);
    QCOMPARE(movie->state(), QMovie::Running);
}

QTEST_MAIN(tst_KvoStatusIcon)
#include "tst_KvoStatusIcon.moc"
