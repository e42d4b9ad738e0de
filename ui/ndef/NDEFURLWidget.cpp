/*
 * Edits a URI record as a prefix code from NDEF's prefix table and the address typed after it. The
 * full URL field joins the two and follows every change of either.
 */
#include "ui/ndef/NDEFURLWidget.h"

#include "apps/NDEF.h"

#include "ui_NDEFURLWidget.h"

namespace kvo::ui {

using apps::NDEF;

NDEFURLWidget::NDEFURLWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::NDEFURLWidget>())
{
    m_ui->setupUi(this);
    // Each row keeps its code as user data, which currentCode() and setData look up.
    for (const auto &[code, prefix] : NDEF::supportedURLPrefixes)
        m_ui->urlType->addItem(prefix.isEmpty() ? tr("<not specified>") : prefix, code);
    // Only now, so filling the list leaves the full URL empty.
    connect(m_ui->urlAddr, &QLineEdit::textChanged, this, &NDEFURLWidget::updateFullURL);
    connect(m_ui->urlType, &QComboBox::currentIndexChanged, this, &NDEFURLWidget::updateFullURL);
}

NDEFURLWidget::~NDEFURLWidget() = default;

int NDEFURLWidget::currentCode() const
{
    return m_ui->urlType->currentData(Qt::UserRole).toInt();
}

QString NDEFURLWidget::getFullURL() const
{
    const auto prefix = NDEF::supportedURLPrefixes.find(currentCode());
    return (prefix != NDEF::supportedURLPrefixes.end() ? prefix->second : QString()) + m_ui->urlAddr->text();
}

void NDEFURLWidget::updateFullURL()
{
    m_ui->fullUrl->setText(getFullURL());
}

bool NDEFURLWidget::setData(const QByteArray &message)
{
    const auto [type, payload] = NDEF::getMessageTypeAndPayload(message);
    if (type != NDEF::URL)
        return false;
    // The byte goes through uint8_t so that a code such as 0x80 matches the stored 128 rather than
    // -128.
    const int index = m_ui->urlType->findData(int(uint8_t(payload[0])), Qt::UserRole);
    m_ui->urlType->setCurrentIndex(index < 0 ? 0 : index);
    m_ui->urlAddr->setText(QString::fromUtf8(payload.mid(1)));
    // Setting an unchanged index or text emits no signal, so the full URL is refreshed here
    // explicitly.
    updateFullURL();
    return true;
}

QByteArray NDEFURLWidget::getData() const
{
    return NDEF::createURINDEFMessage(uint8_t(currentCode()), m_ui->urlAddr->text());
}

std::pair<bool, QString> NDEFURLWidget::isValid() const
{
    // Only the address is checked, so an empty address counts as invalid whatever prefix is
    // chosen.
    if (m_ui->urlAddr->text().isEmpty())
        return {false, tr("URL address must not be empty!")};
    return {true, {}};
}

} // namespace kvo::ui
