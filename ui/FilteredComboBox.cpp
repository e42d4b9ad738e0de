/*
 * Provides an editable combo box with a white base, a FilteredLineEdit as its editor and room for
 * at least four characters. Its tool tips come from the parent widget whenever that parent
 * implements IToolTipServer.
 */
#include "ui/FilteredComboBox.h"

#include "ui/FilteredLineEdit.h"
#include "ui/IToolTipServer.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

namespace kvo::ui {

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

bool FilteredComboBox::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QComboBox::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The tip text is rendered afresh on each request; under any other parent, no tip is shown.
    if (auto *server = dynamic_cast<IToolTipServer *>(parentWidget()))
        QToolTip::showText(help->globalPos(), server->renderToolTip(this));
    else
        QToolTip::hideText();
    return true; // consumed either way: no fixed tool tip of ours may show instead
}

void FilteredComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // Selecting the whole text on focus lets typing replace the current entry.
    lineEdit()->selectAll();
}

} // namespace kvo::ui
