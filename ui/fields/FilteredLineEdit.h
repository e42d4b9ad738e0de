#pragma once

#include <QClipboard>
#include <QLineEdit>

namespace kvo::ui {

// The text field of a FilteredComboBox: takes only wave-step amplitudes, selects its whole text
// on focus, and commits what was typed when focus leaves, as Enter does.
class FilteredLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget *parent = nullptr);
    ~FilteredLineEdit() override;

    // Whether the focus comes as the user enters the field, which then selects its whole text.
    // It also comes back in the middle of typing: when a popup closes (the completer's, after a
    // key that leaves it no match) and when the window is activated again.
    static bool entersField(Qt::FocusReason reason);

    // Commits the text as leaving the field does: fixed up as on Enter, then returnPressed(),
    // also when the fixed-up text is still not acceptable.
    void commitText();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The paste keys go through pasteFrom.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Qt's paste key puts the clipboard's text in place of the selection (all of it, as the field
    // is entered) even when that text is empty: nothing copied, its owner gone, only an image. The
    // field would then commit "off" when left. This reads the text once and changes nothing
    // without one. As Qt's paste, it is an undo step of its own. (The middle button and the
    // menu's Paste deselect first.)
    void pasteFrom(QClipboard::Mode mode);
    // Ends the undo step being made, so that the next edit begins one of its own.
    void endUndoStep();
};

} // namespace kvo::ui
