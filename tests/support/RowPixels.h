#pragma once

#include <QAbstractItemView>
#include <QImage>
#include <QModelIndex>

// True when the item's cell holds anything but its background, i.e. the view drew the row.
inline bool rowDrawn(QAbstractItemView &view, const QModelIndex &index)
{
    const QRect cell = view.visualRect(index);
    if (cell.isEmpty())
        return false;
    const QImage image = view.viewport()->grab(cell).toImage();
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                return true;
        }
    }
    return false;
}
