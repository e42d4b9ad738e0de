#include "ui/fields/FilteredComboBox.h"

#include "ui/fields/FilteredLineEdit.h"
#include "ui/fields/IToolTipServer.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>

#include <algorithm>

namespace kvo::ui {

namespace {

const QString WIDEST_AMPLITUDE = QStringLiteral("100%");
constexpr int LINE_EDIT_MARGIN = 2; // pixels a line edit keeps on each side of its text

} // namespace

FilteredComboBox::FilteredComboBox(QWidget *parent)
    : QComboBox(parent)
{
    QPalette white = palette();
    white.setBrush(QPalette::Base, QBrush(Qt::white));
    setPalette(white);
    setMinimumContentsLength(4);
    setEditable(true);
    setLineEdit(new FilteredLineEdit(this));
}

FilteredComboBox::~FilteredComboBox() = default;

QSize FilteredComboBox::minimumSizeHint() const
{
    // The hint is four 'X's wide; "100%" can be wider than that. The text gets the edit field
    // less the margins a line edit keeps round its text.
    QSize hint = QComboBox::minimumSizeHint();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(), hint);
    const int room =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() -
        2 * LINE_EDIT_MARGIN;
    const int widest = fontMetrics().horizontalAdvance(WIDEST_AMPLITUDE);
    hint.rwidth() += std::max(0, widest - room);
    return hint;
}

bool FilteredComboBox::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QComboBox::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The page that serves the tool tip may hold the box inside a scroll area of its own.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *server = dynamic_cast<IToolTipServer *>(ancestor)) {
            QToolTip::showText(help->globalPos(), server->renderToolTip(this));
            return true;
        }
    }
    QToolTip::hideText();
    return true; // consumed either way: no fixed tool tip of ours may show instead
}

void FilteredComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    lineEdit()->selectAll();
}

} // namespace kvo::ui
