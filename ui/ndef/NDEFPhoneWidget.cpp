/*
 * Shows the number NDEF parses from a tel message and builds the message back from the typed text.
 */
#include "ui/ndef/NDEFPhoneWidget.h"

#include "apps/NDEF.h"

#include "ui_NDEFPhoneWidget.h"

namespace kvo::ui {

using apps::NDEF;

NDEFPhoneWidget::NDEFPhoneWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::NDEFPhoneWidget>())
{
    m_ui->setupUi(this);
}

NDEFPhoneWidget::~NDEFPhoneWidget() = default;

bool NDEFPhoneWidget::setData(const QByteArray &message)
{
    m_ui->phoneNumber->setText(NDEF::parsePhoneNDEFMessage(message));
    return true;
}

QByteArray NDEFPhoneWidget::getData() const
{
    return NDEF::createPhoneNDEFMessage(m_ui->phoneNumber->text());
}

std::pair<bool, QString> NDEFPhoneWidget::isValid() const
{
    // Only emptiness is checked, so any other text, spaces or letters included, passes as the
    // number.
    if (m_ui->phoneNumber->text().isEmpty())
        return {false, tr("Phone number must not be emepty!")};
    return {true, {}};
}

} // namespace kvo::ui
