/*
 * Reads fileName as PNG only, with format detection off so no other reader is tried.
 */
#include "ui/PngFile.h"

#include <QImageReader>

namespace kvo::ui {

QImage readPngFile(const QString &fileName)
{
    QImageReader reader(fileName, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace kvo::ui
