#include "ui/fields/HexWidget.h"

#include "ui_HexWidget.h"

#include <QEvent>
#include <QTimer>

#include <chrono>

namespace kvo::ui {

namespace {

// The line edit places its cursor on focus-in after the filter has seen the event, so the
// selection is made a moment later.
constexpr std::chrono::milliseconds SELECT_ALL_DELAY{1};

} // namespace

HexWidget::HexWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_HexWidget>())
{
    m_ui->setupUi(this);
    connect(m_ui->valueEdit, &QLineEdit::editingFinished, this, &HexWidget::onEditFinished);
    m_ui->valueEdit->installEventFilter(this);
}

HexWidget::~HexWidget() = default;

void HexWidget::setValue(uint8_t value)
{
    m_value = value;
    showValue();
}

void HexWidget::setLabel(const QString &text)
{
    m_ui->label->setText(text);
}

QString HexWidget::getLabel() const
{
    return m_ui->label->text();
}

bool HexWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->valueEdit) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(SELECT_ALL_DELAY, m_ui->valueEdit, &QLineEdit::selectAll);
        else if (event->type() == QEvent::FocusOut)
            onEditFinished();
    }
    return false; // the field still gets every event
}

void HexWidget::onEditFinished()
{
    bool ok = false;
    const uint parsed = m_ui->valueEdit->text().toUInt(&ok, 16);
    if (ok && parsed <= 0xFF && parsed != m_value) {
        m_value = static_cast<uint8_t>(parsed);
        // From the event loop, after the focus change or key that ended the edit has been handled;
        // the signal carries the byte held then.
        QTimer::singleShot(0, this, [this] { emit valueChanged(m_value); });
    }
    // A normalised text, or the old byte again when the field was emptied.
    showValue();
}

void HexWidget::showValue()
{
    QLineEdit *edit = m_ui->valueEdit;
    const int cursor = edit->cursorPosition();
    edit->setText(QString::number(m_value, 16).toUpper());
    edit->setCursorPosition(cursor);
    m_ui->decLabel->setText(QStringLiteral("(%1)").arg(m_value));
}

} // namespace kvo::ui
