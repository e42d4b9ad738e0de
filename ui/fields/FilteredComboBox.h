#pragma once

#include <QComboBox>

class QMouseEvent;
class QPainter;

namespace kvo::ui {

// An editable drop-down of wave-step amplitudes. Its tool tip is drawn anew on every hover by
// its nearest ancestor that is an IToolTipServer; without one it has no tool tip.
// A page holds a great many of them and the user touches few, so a box makes its text field,
// completer and popup only when the mouse first enters it, it first takes the focus or it is
// opened. Until then it paints, measures and hit-tests itself as the editable box it becomes.
class FilteredComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FilteredComboBox(QWidget *parent = nullptr);
    ~FilteredComboBox() override;

    // Never narrower than the widest amplitude needs, in any font and under any style sheet.
    QSize minimumSizeHint() const override;
    void showPopup() override;
    // Makes the text field now, when it is not there yet; lineEdit() is null until then.
    void makeEditable();

signals:
    // The text field has just been made, before it takes any event.
    void editableMade();

protected:
    // Tool tips from the page; Tab and Backtab commit the text before the focus moves on.
    bool event(QEvent *event) override;
    // Leaves the whole text selected when the user enters the box, by mouse or keyboard; not when
    // the focus comes back to it while the user types.
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A press that brought the field into being lands on the box; the field gets it, and the drag
    // that follows, as it gets every later one.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void initStyleOption(QStyleOptionComboBox *option) const override;

private:
    // What the text field paints over the box: its base, and the text where it places it.
    void paintField(QPainter &painter) const;
    QRect fieldRect() const;
    void forwardToField(QMouseEvent *event);

    bool m_fieldHasMouse = false; // a press went on to the field, until its release
};

} // namespace kvo::ui
