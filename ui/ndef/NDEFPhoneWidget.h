#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

namespace kvo::ui {

namespace Ui {
class NDEFPhoneWidget;
}

// Edits a phone number as a tel URI record; the number is written exactly as typed.
class NDEFPhoneWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NDEFPhoneWidget(QWidget *parent = nullptr);
    ~NDEFPhoneWidget() override;

public: // record editor interface
    // Never refuses: a message that is no phone number empties the field.
    [[nodiscard]] bool setData(const QByteArray &message);
    [[nodiscard]] QByteArray getData() const;
    [[nodiscard]] std::pair<bool, QString> isValid() const;

private:
    std::unique_ptr<Ui::NDEFPhoneWidget> m_ui;
};

} // namespace kvo::ui
