/*
 * Wraps a QIcon: the plugin's engine decodes files added to it as PNG, falling back to Qt's image
 * reader, and stores the images in the inner icon. Painting, sizes and pixmaps are all passed on
 * to that icon, and a clone wraps a copy of it.
 */
#include "app/PngIconEngine.h"

#include "ui/PngFile.h"

#include <QFileInfo>
#include <QImageReader>

namespace kvo::ui {

PngIconEngine::PngIconEngine(const QIcon &icon)
    : m_icon(icon)
{}

void PngIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap PngIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

// For 32x32 device pixels at scale 2 the inner icon is asked for 16x16 at scale 2, which gives
// 32x32 again instead of 64x64.
QPixmap PngIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // The size is in device pixels already; the inner icon multiplies it by the scale again.
    return m_icon.pixmap(size / scale, scale, mode, state);
}

QSize PngIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return m_icon.actualSize(size, mode, state);
}

QList<QSize> PngIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return m_icon.availableSizes(mode, state);
}

void PngIconEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
    m_icon.addPixmap(pixmap, mode, state);
}

void PngIconEngine::addFile(const QString &fileName, const QSize &, QIcon::Mode mode, QIcon::State state)
{
    if (!QFileInfo::exists(fileName))
        return; // a missing file adds nothing, as to any icon
    // A null image from readPngFile sends the file on to QImageReader, which picks the reader by
    // the file's contents.
    QImage image = readPngFile(fileName);
    if (image.isNull()) // another format than its name says
        image = QImageReader(fileName).read();
    // A file no reader can decode adds nothing; the size hint is never used.
    if (!image.isNull())
        m_icon.addPixmap(QPixmap::fromImage(image), mode, state);
}

bool PngIconEngine::isNull()
{
    return m_icon.isNull();
}

QString PngIconEngine::key() const
{
    return QStringLiteral("PngIconEngine");
}

QIconEngine *PngIconEngine::clone() const
{
    return new PngIconEngine(m_icon);
}

QIconEngine *PngIconEnginePlugin::create(const QString &)
{
    // The file name is unused: the engine starts empty and takes its images through addFile.
    return new PngIconEngine;
}

} // namespace kvo::ui
