/*
 * A label that shows one of four states: an empty pixmap, a looping animation, or a success or
 * failure picture. Each image is loaded once in the constructor from the registered resource
 * bundle and reused on every later status change.
 */
#include "config/KvoStatusIcon.h"

#include "config/assetsbundle.h"
#include "model/version.h"

#include <QMovie>

namespace kvo::ui {

namespace {

QString assetPath(const char *file)
{
    // The resource prefix is the lower-cased company short name, followed by the file name.
    return QStringLiteral(":%1/%2").arg(version::TARSOLA_COMPANY_SHORTNAME.toLower(), QLatin1String(file));
}

} // namespace

KvoStatusIcon::KvoStatusIcon(QWidget *parent)
    : QLabel(parent)
{
    // The resource paths below only resolve after the bundle is registered.
    config::initAssetsBundle();
    m_movie = std::make_unique<QMovie>(assetPath("pending.gif"));
    // Default and Progress carry null pixmaps. Progress never reaches the lookup, because
    // setStatus shows the movie for it instead.
    m_pixmaps = {
        {Default, QPixmap()},
        {Progress, QPixmap()},
        {Succeeded, QPixmap(assetPath("success.png"))},
        {Error, QPixmap(assetPath("failure.png"))},
    };
}

// The label must let go of the movie before the movie is deleted.
KvoStatusIcon::~KvoStatusIcon()
{
    clear();
}

void KvoStatusIcon::setStatus(Status status)
{
    if (status == Progress) {
        // A running animation is left alone, so repeated Progress calls do not restart it from its
        // first frame.
        if (m_movie->state() != QMovie::Running) {
            clear();
            setMovie(m_movie.get());
            m_movie->start();
        }
        return;
    }
    clear(); // also detaches the movie
    m_movie->stop();
    setPixmap(m_pixmaps.value(status));
}

} // namespace kvo::ui
