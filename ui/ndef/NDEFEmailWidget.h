#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

namespace kvo::ui {

namespace Ui {
class NDEFEmailWidget;
}

// Edits an e-mail as a mailto URI record: address, subject and body.
class NDEFEmailWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NDEFEmailWidget(QWidget *parent = nullptr);
    ~NDEFEmailWidget() override;

public: // record editor interface
    // Never refuses: a message that is no e-mail empties the fields.
    [[nodiscard]] bool setData(const QByteArray &message);
    [[nodiscard]] QByteArray getData() const;
    [[nodiscard]] std::pair<bool, QString> isValid() const;

private:
    std::unique_ptr<Ui::NDEFEmailWidget> m_ui;
};

} // namespace kvo::ui
