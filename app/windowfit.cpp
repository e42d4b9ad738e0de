#include "app/windowfit.h"

#include <QDockWidget>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// Lines of a message box up to this many average characters stay whole.
constexpr int READABLE_LINE_CHARACTERS = 120;

} // namespace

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

// A message box is only as wide as its widest unbreakable line, and wraps longer lines into a
// narrow column. A spacer as wide as its widest line, up to READABLE_LINE_CHARACTERS, keeps the
// lines whole where they fit. The box is also as tall as its text and has no scroll bar, so a
// long report would reach past the screen's bottom, its buttons with it: text taller than half
// the screen scrolls within that height.
void fitToRead(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label || grid->indexOf(label) < 0)
        return;
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString &line :
         (box.text() + QLatin1Char('\n') + box.informativeText()).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A little more than the line itself: a label wraps a line that fills it to the last pixel.
    const int width =
        std::min(widest + metrics.averageCharWidth(), metrics.averageCharWidth() * READABLE_LINE_CHARACTERS);
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                  column, 1, columnSpan);

    // The box shows itself on its parent's screen.
    const QWidget *placed = box.parentWidget() ? box.parentWidget()->window() : &box;
    const int highest = placed->screen()->availableGeometry().height() / 2;
    label->setWordWrap(true); // as the box shows a text this wide
    if (label->heightForWidth(width) <= highest)
        return;
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setMinimumSize(width + area->style()->pixelMetric(QStyle::PM_ScrollBarExtent), highest);
    delete grid->replaceWidget(label, area);
    area->setWidget(label);
}

} // namespace kvo::ui
