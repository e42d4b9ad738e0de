/*
 * Lets the user edit one NDEF message in one of five type-specific editors (text, e-mail, phone,
 * URL, vCard), picked with the messageType combo box. withEditor maps a message type to its editor
 * and runs an operation on it, returning false for a type without one, such as Empty. showEditor
 * hides every editor, sets the combo without its signal and shows the editor of the type.
 * setNDEFData loads a message into its editor, getNDEFData reads it back from the shown one, and
 * accept keeps the dialog open while that editor reports its value invalid.
 */
#include "ui/NDEFEditorDialog.h"

#include "ui_NDEFEditorDialog.h"

#include <QMessageBox>
#include <QSignalBlocker>

using kvo::apps::NDEF;

namespace {

// The first payload byte that moves a URL record into the e-mail editor in setNDEFData.
constexpr uint8_t MAILTO_CODE = 0x06;

} // namespace

NDEFEditorDialog::NDEFEditorDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::NDEFEditorDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("NDEF Record Editor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &NDEFEditorDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &NDEFEditorDialog::reject);
    connect(m_ui->messageType, &QComboBox::currentIndexChanged, this, &NDEFEditorDialog::messageTypeSelectionChanged);
    // Empty has no editor in withEditor, so the dialog opens with none shown.
    showEditor(NDEF::Empty);
}

NDEFEditorDialog::~NDEFEditorDialog() = default;

template <typename Op>
bool NDEFEditorDialog::withEditor(NDEF::MessageTypes type, Op &&op) const
{
    switch (type) {
    case NDEF::Text: op(*m_ui->textRTD); return true;
    case NDEF::EMail: op(*m_ui->emailRTD); return true;
    case NDEF::Phone: op(*m_ui->phoneRTD); return true;
    case NDEF::URL: op(*m_ui->urlRTD); return true;
    case NDEF::VCard: op(*m_ui->vCardRTD); return true;
    default: return false;
    }
}

void NDEFEditorDialog::showEditor(const NDEF::MessageTypes &type)
{
    const QSignalBlocker quiet(m_ui->messageType);
    for (QWidget *editor : {static_cast<QWidget *>(m_ui->textRTD), static_cast<QWidget *>(m_ui->emailRTD),
                            static_cast<QWidget *>(m_ui->phoneRTD), static_cast<QWidget *>(m_ui->urlRTD),
                            static_cast<QWidget *>(m_ui->vCardRTD)})
        editor->hide();
    // The type is used as the combo index, so the combo's entries must follow the order of
    // NDEF::MessageTypes.
    m_ui->messageType->setCurrentIndex(type);
    m_currentType = type;
    withEditor(type, [](QWidget &editor) { editor.show(); });
}

void NDEFEditorDialog::messageTypeSelectionChanged(int index)
{
    // Skips a re-selection of the type already shown.
    if (index != m_currentType)
        showEditor(NDEF::MessageTypes(index));
}

bool NDEFEditorDialog::setNDEFData(const QByteArray &message)
{
    // Reset first, so a rejected message leaves no editor shown and getNDEFData returns the empty
    // message.
    showEditor(NDEF::Empty);
    auto [type, payload] = NDEF::getMessageTypeAndPayload(message);
    // A mailto record classifies as a URL; in the URL editor it would lose its "mailto:".
    if (type == NDEF::URL && uint8_t(payload[0]) == MAILTO_CODE)
        type = NDEF::EMail;
    if (type != NDEF::Empty) {
        bool taken = false;
        // False when the type has no editor or its editor refuses the message.
        if (!withEditor(type, [&taken, &message](auto &editor) { taken = editor.setData(message); }) || !taken)
            return false;
    }
    showEditor(type);
    return true;
}

QByteArray NDEFEditorDialog::getNDEFData() const
{
    QByteArray message = NDEF::getEmptyNDEFMessage();
    // With no editor shown the empty message is kept.
    withEditor(m_currentType, [&message](const auto &editor) { message = editor.getData(); });
    return message;
}

void NDEFEditorDialog::accept()
{
    std::pair<bool, QString> validity{true, {}};
    // With no editor shown the value counts as valid, so Empty is accepted.
    withEditor(m_currentType, [&validity](const auto &editor) { validity = editor.isValid(); });
    if (validity.first) {
        QDialog::accept();
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Edited value not correct!"), validity.second);
}
