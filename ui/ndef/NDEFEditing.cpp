/*
 * Runs the NDEF record editor dialog on a message, asking the user before it falls back to the
 * empty message, and shows a message as hex in a line edit. edit() reports whether the dialog ran
 * at all, and copyAndEdit() builds on it to offer the unedited message when it did not.
 */
#include "ui/ndef/NDEFEditing.h"

#include "apps/NDEF.h"
#include "ui/ndef/NDEFEditorDialog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace kvo::ui {

namespace {

// Free functions have no QObject::tr, so texts are looked up under the class's translation
// context.
QString tr(const char *text)
{
    return QCoreApplication::translate("kvo::ui::NDEFEditing", text);
}

bool askYes(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

NDEFEditing::Outcome NDEFEditing::edit(QWidget *parent, QByteArray message)
{
    if (message.isEmpty()) {
        // Declining leaves opened false, so copyAndEdit() then asks whether to copy the empty
        // message.
        if (!askYes(parent, tr("Open empty editor?"), tr("No NDEF data. Open empty editor?")))
            return {};
        message = kvo::apps::NDEF::getEmptyNDEFMessage();
    }
    NDEFEditorDialog dialog;
    if (!dialog.setNDEFData(message)) {
        if (!askYes(parent, tr("Failed to open editor!"),
                    tr("Not an NDEF record or unsupported NDEF format!\n\nOpen empty editor?")))
            return {};
        if (!dialog.setNDEFData(kvo::apps::NDEF::getEmptyNDEFMessage())) {
            QMessageBox::warning(parent, tr("Failed to open editor!"),
                                 tr("Failed to open empty NDEF editor, unknown error!"), QMessageBox::Ok);
            return {};
        }
    }
    // The dialog counts as opened from here on, so a cancelled dialog leads copyAndEdit() to ask
    // nothing more.
    Outcome outcome{true, std::nullopt};
    if (dialog.exec() == QDialog::Accepted)
        outcome.accepted = dialog.getNDEFData();
    return outcome;
}

std::optional<QByteArray> NDEFEditing::copyAndEdit(QWidget *parent, const QByteArray &message)
{
    const Outcome outcome = edit(parent, message);
    if (outcome.opened)
        return outcome.accepted;
    if (askYes(parent, tr("Copy only?"), tr("Failed to open editor.\n\nCopy only?")))
        return message;
    return std::nullopt;
}

void NDEFEditing::showHex(QLineEdit *edit, const QByteArray &message)
{
    edit->setText(QString::fromLatin1(message.toHex()));
    edit->setCursorPosition(0);
}

} // namespace kvo::ui
