#pragma once

#include "apps/NDEF.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class NDEFEditorDialog;
}

// The modal "NDEF Record Editor": the user picks a record type and edits it in that type's editor;
// the other editors stay hidden and keep what was typed into them. It never talks to the board.
class NDEFEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NDEFEditorDialog(QWidget *parent = nullptr);
    ~NDEFEditorDialog() override;

    // False when no editor takes the message (malformed, unknown, or refused by the editor of its
    // type); the dialog then stays on "Empty". The empty message is always taken.
    [[nodiscard]] bool setNDEFData(const QByteArray &message);
    // The current type's message; the empty message for "Empty".
    [[nodiscard]] QByteArray getNDEFData() const;

    // OK: closes only when the current editor's content is valid, else shows why and stays open.
    void accept() override;

    // Shows the editor of `type` (none for Empty) and selects it in the list without re-entering
    // the list's handler.
    void showEditor(const kvo::apps::NDEF::MessageTypes &type);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void messageTypeSelectionChanged(int index);
    // Widens the dialog, or a box in the shown editor, so that the shown editor's one-line fields
    // show their texts whole; up to a share of the screen, beyond which a field scrolls. As it
    // opens, when the shown editor changes and when a text grows.
    void fitToTexts();
    // Calls op(editor) with the editor of `type`; false for a type without editor.
    template <typename Op> bool withEditor(kvo::apps::NDEF::MessageTypes type, Op &&op) const;

    std::unique_ptr<Ui::NDEFEditorDialog> m_ui;
    kvo::apps::NDEF::MessageTypes m_currentType = kvo::apps::NDEF::Empty;
};
