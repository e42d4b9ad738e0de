#include "app/windowfit.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace kvo::ui {

void fitToScreen(QMainWindow &window)
{
    const QScreen *shown = window.screen();
    if (!shown || window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))
        return;
    const QRect available = shown->availableGeometry();
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QSize room = available.size().shrunkBy(frame);
    const bool tooLarge = window.width() > room.width() || window.height() > room.height();
    // Also the size and place the window returns to from maximised.
    if (tooLarge)
        window.resize(window.size().boundedTo(room));
    const QRect placed = window.geometry().marginsAdded(frame);
    QRect inside = placed;
    inside.moveRight(std::min(inside.right(), available.right()));
    inside.moveBottom(std::min(inside.bottom(), available.bottom()));
    inside.moveLeft(std::max(inside.left(), available.left()));
    inside.moveTop(std::max(inside.top(), available.top()));
    if (inside != placed)
        window.move(inside.topLeft());
    if (tooLarge)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void fitDockToTree(QMainWindow &window, QDockWidget &dock, const QTreeView &tree)
{
    const QAbstractItemModel &model = *tree.model();
    const int rootIndent = tree.rootIsDecorated() ? tree.indentation() : 0;
    int widest = 0;
    const std::function<void(const QModelIndex &, int)> measure = [&](const QModelIndex &parent, int indent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            if (tree.isRowHidden(row, parent))
                continue;
            const QModelIndex index = model.index(row, 0, parent);
            widest = std::max(widest, indent + tree.sizeHintForIndex(index).width());
            measure(index, indent + tree.indentation());
        }
    };
    measure(QModelIndex(), rootIndent);
    // Room for a vertical scroll bar too, so that a short window does not clip the entries again.
    const QMargins margins = dock.widget()->layout()->contentsMargins();
    const int width = widest + 2 * tree.frameWidth() +
                      tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &tree) + margins.left() +
                      margins.right();
    // The views keep their minimum width, so the dock only has what the window holds beyond it:
    // the window grows by what the dock lacks, as far as the screen allows.
    int windowWidth =
        std::max(window.width(), window.minimumSizeHint().width() + width - dock.minimumSizeHint().width());
    if (const QScreen *shown = window.screen())
        windowWidth = std::min(windowWidth, shown->availableGeometry().width());
    if (windowWidth > window.width())
        window.resize(windowWidth, window.height());
    window.resizeDocks({&dock}, {width}, Qt::Horizontal);
}

} // namespace kvo::ui
