#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace kvo::ui {

class Ui_HexWidget;

// One byte edited as two hexadecimal digits, with a caption on the left and the decimal value on
// the right.
class HexWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(uint8_t value READ getValue WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString label READ getLabel WRITE setLabel)
public:
    explicit HexWidget(QWidget *parent = nullptr);
    ~HexWidget() override;

    // Emits nothing: only the user's edits are signalled.
    void setValue(uint8_t value);
    [[nodiscard]] uint8_t getValue() const { return m_value; }
    void setLabel(const QString &text);
    [[nodiscard]] QString getLabel() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // After the user entered a different byte; emitted from the event loop.
    void valueChanged(uint8_t newValue);

private:
    void onEditFinished();
    void showValue();

    std::unique_ptr<Ui_HexWidget> m_ui;
    uint8_t m_value = 0; // the field's initial text is "0"
};

} // namespace kvo::ui
