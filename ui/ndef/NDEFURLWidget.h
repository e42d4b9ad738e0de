#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

namespace kvo::ui {

namespace Ui {
class NDEFURLWidget;
}

// Edits a URI record as one of the abbreviated prefixes and the address behind it.
class NDEFURLWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NDEFURLWidget(QWidget *parent = nullptr);
    ~NDEFURLWidget() override;

public: // record editor interface
    // Takes URL messages only; a code outside the prefix table selects "no prefix" and keeps the
    // whole text as the address.
    [[nodiscard]] bool setData(const QByteArray &message);
    [[nodiscard]] QByteArray getData() const;
    [[nodiscard]] std::pair<bool, QString> isValid() const;

public:
    [[nodiscard]] QString getFullURL() const;
    void updateFullURL();

private:
    [[nodiscard]] int currentCode() const;

    std::unique_ptr<Ui::NDEFURLWidget> m_ui;
};

} // namespace kvo::ui
