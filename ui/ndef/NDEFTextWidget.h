#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

namespace kvo::ui {

namespace Ui {
class NDEFTextWidget;
}

// Edits a Text record (encoding, language code, text) and lays out the record itself: always a
// short record, with the UTF-16 text little-endian and without byte-order mark.
class NDEFTextWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NDEFTextWidget(QWidget *parent = nullptr);
    ~NDEFTextWidget() override;

public: // record editor interface
    // Resets the controls first, also when the message is refused.
    [[nodiscard]] bool setData(const QByteArray &message);
    // Empty while the content is not valid.
    [[nodiscard]] QByteArray getData() const;
    [[nodiscard]] std::pair<bool, QString> isValid() const;

public:
    void resetUI();
    // Status byte, language code (at most 31 bytes, Latin-1), text bytes.
    [[nodiscard]] QByteArray getPayload() const;

    static constexpr qsizetype MAX_PAYLOAD_SIZE = 250;
    static constexpr qsizetype MAX_LANGUAGE_CODE_SIZE = 31;

private:
    std::unique_ptr<Ui::NDEFTextWidget> m_ui;
};

} // namespace kvo::ui
