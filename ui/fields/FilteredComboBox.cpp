#include "ui/fields/FilteredComboBox.h"

#include "ui/fields/FilteredLineEdit.h"
#include "ui/fields/IToolTipServer.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace kvo::ui {

namespace {

const QString WIDEST_AMPLITUDE = QStringLiteral("100%");
constexpr int LINE_EDIT_MARGIN = 2; // pixels a line edit keeps on each side of its text

// The keys with which QWidget moves the focus on.
bool movesFocus(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

FilteredComboBox::FilteredComboBox(QWidget *parent)
    : QComboBox(parent)
{
    QPalette white = palette();
    white.setBrush(QPalette::Base, QBrush(Qt::white));
    setPalette(white);
    setMinimumContentsLength(4);
}

FilteredComboBox::~FilteredComboBox() = default;

void FilteredComboBox::makeEditable()
{
    if (lineEdit())
        return;
    setEditable(true);
    // The standard field goes for ours. Through its focus proxy it has the focus of a box made
    // editable as the focus comes: unhooked first, its deletion cannot take the focus with it.
    lineEdit()->setFocusProxy(nullptr);
    setLineEdit(new FilteredLineEdit(this));
    // A box whose style sheet gives it a border (the overshoot mark) no longer paints the base of
    // its field, so the field paints its own.
    lineEdit()->setAutoFillBackground(true);
    // Under a style sheet palettes and fonts do not pass to children; the field paints as the box
    // has painted it so far. The box hands on each later change of either itself.
    lineEdit()->setPalette(palette());
    lineEdit()->setFont(font());
    emit editableMade();
}

void FilteredComboBox::initStyleOption(QStyleOptionComboBox *option) const
{
    QComboBox::initStyleOption(option);
    option->editable = true;
}

QRect FilteredComboBox::fieldRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

void FilteredComboBox::paintEvent(QPaintEvent *event)
{
    // Frame and arrow as the editable box has them; the style draws no text for it.
    QComboBox::paintEvent(event);
    if (!lineEdit()) {
        QPainter painter(this);
        paintField(painter);
    }
}

void FilteredComboBox::paintField(QPainter &painter) const
{
    // As a frameless line edit of the field's size fills its background and lays out its text:
    // one unwrapped line, vertically centred, LINE_EDIT_MARGIN in from the left.
    const QRect field = fieldRect();
    painter.fillRect(field, palette().brush(QPalette::Base));
    const QString text = currentText();
    if (text.isEmpty())
        return;
    QTextLayout layout(text, font());
    QTextOption option = layout.textOption();
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    const QFontMetrics metrics = fontMetrics();
    const int height = std::max(metrics.boundingRect(text).height(), metrics.height());
    const int top = field.y() + (field.height() - height + 1) / 2;
    const QPoint origin(field.x() + LINE_EDIT_MARGIN, top - (qRound(line.ascent()) - metrics.ascent()));
    painter.save();
    painter.setClipRect(field);
    painter.setPen(palette().text().color());
    layout.draw(&painter, origin);
    painter.restore();
}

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

void FilteredComboBox::showPopup()
{
    makeEditable();
    QComboBox::showPopup();
}

bool FilteredComboBox::event(QEvent *event)
{
    // Made as the mouse arrives: the field's cursor and look are there from the first move over it.
    if (event->type() == QEvent::Enter)
        makeEditable();
    // Tab commits the text before the next box is chosen, as leaving would only after: a value
    // may enable the box that follows.
    if (event->type() == QEvent::KeyPress && lineEdit() && movesFocus(*static_cast<QKeyEvent *>(event)))
        static_cast<FilteredLineEdit *>(lineEdit())->commitText();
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
    makeEditable(); // first: the standard handling hands the event on to the field
    QComboBox::focusInEvent(event);
    if (FilteredLineEdit::entersField(event->reason()))
        lineEdit()->selectAll();
}

void FilteredComboBox::mousePressEvent(QMouseEvent *event)
{
    makeEditable();
    // The field covers its part of the box, so a press there reached the box only because the
    // field did not exist yet when it was aimed.
    if (lineEdit()->geometry().contains(event->position().toPoint())) {
        m_fieldHasMouse = true;
        forwardToField(event);
        return;
    }
    QComboBox::mousePressEvent(event);
}

void FilteredComboBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_fieldHasMouse)
        forwardToField(event);
    else
        QComboBox::mouseMoveEvent(event);
}

void FilteredComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_fieldHasMouse) {
        QComboBox::mouseReleaseEvent(event);
        return;
    }
    m_fieldHasMouse = false;
    forwardToField(event);
}

void FilteredComboBox::forwardToField(QMouseEvent *event)
{
    QLineEdit *field = lineEdit();
    QMouseEvent forwarded(event->type(), field->mapFromParent(event->position()), event->scenePosition(),
                          event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
    QApplication::sendEvent(field, &forwarded);
    event->setAccepted(forwarded.isAccepted());
}

} // namespace kvo::ui
