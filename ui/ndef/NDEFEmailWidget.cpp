/*
 * Fills the e-mail editor from the fields NDEF parses out of a mailto message, and builds the
 * message back from the three fields under the same keys.
 */
#include "ui/ndef/NDEFEmailWidget.h"

#include "apps/NDEF.h"

#include "ui_NDEFEmailWidget.h"

namespace kvo::ui {

using apps::NDEF;

namespace {

const QString MAILTO_KEY = QStringLiteral("mailto");
const QString SUBJECT_KEY = QStringLiteral("subject");
const QString BODY_KEY = QStringLiteral("body");

// A key the parse did not yield gives an empty string, so setData clears that field instead of
// keeping earlier text.
QString field(const NDEF::EmailFields &fields, const QString &key)
{
    const auto found = fields.find(key);
    return found != fields.end() ? found->second : QString();
}

} // namespace

NDEFEmailWidget::NDEFEmailWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::NDEFEmailWidget>())
{
    m_ui->setupUi(this);
}

NDEFEmailWidget::~NDEFEmailWidget() = default;

bool NDEFEmailWidget::setData(const QByteArray &message)
{
    const NDEF::EmailFields fields = NDEF::parseEmailNDEFMessage(message);
    m_ui->emailAddress->setText(field(fields, MAILTO_KEY));
    m_ui->emailSubject->setText(field(fields, SUBJECT_KEY));
    m_ui->emailBody->setPlainText(field(fields, BODY_KEY));
    return true;
}

QByteArray NDEFEmailWidget::getData() const
{
    return NDEF::createEmailNDEFMessage({
        {MAILTO_KEY, m_ui->emailAddress->text()},
        {SUBJECT_KEY, m_ui->emailSubject->text()},
        {BODY_KEY, m_ui->emailBody->toPlainText()},
    });
}

std::pair<bool, QString> NDEFEmailWidget::isValid() const
{
    // The content is valid exactly when NDEF composes a non-empty message from the fields, so the
    // checks themselves are NDEF's.
    if (getData().isEmpty())
        return {false, tr("Failed to compose valid NDEF message!")};
    return {true, {}};
}

} // namespace kvo::ui
