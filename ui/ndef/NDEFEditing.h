#pragma once

#include <QByteArray>

#include <optional>

class QLineEdit;
class QWidget;

namespace kvo::ui {

// What the NDEF and host card emulation views share to edit a message with the NDEF record
// editor dialog, with the questions they ask on the way, and to show a message as hex.
// GUI thread; every box has parent as its parent.
class NDEFEditing
{
public:
    struct Outcome
    {
        bool opened = false;                // the dialog ran, whether accepted or cancelled
        std::optional<QByteArray> accepted; // the message of an accepted dialog
    };

    // Opens the dialog on message: an empty one after the user agreed to start from the empty
    // message, one the dialog cannot show after they agreed to start empty instead.
    [[nodiscard]] static Outcome edit(QWidget *parent, QByteArray message);
    // edit(); when the dialog could not be opened, offers to take message unchanged. The message
    // to take as the edited one, or nothing.
    [[nodiscard]] static std::optional<QByteArray> copyAndEdit(QWidget *parent, const QByteArray &message);

    // Lower-case hex, two digits a byte, the start of it in view.
    static void showHex(QLineEdit *edit, const QByteArray &message);
};

} // namespace kvo::ui
