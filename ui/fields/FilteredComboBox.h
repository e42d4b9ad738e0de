#pragma once

#include <QComboBox>

namespace kvo::ui {

// An editable drop-down of wave-step amplitudes. Its tool tip is drawn anew on every hover by
// its nearest ancestor that is an IToolTipServer; without one it has no tool tip.
class FilteredComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FilteredComboBox(QWidget *parent = nullptr);
    ~FilteredComboBox() override;

    // Never narrower than the widest amplitude needs, in any font and under any style sheet.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    // Leaves the whole text selected, whether focus came by mouse or keyboard.
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace kvo::ui
