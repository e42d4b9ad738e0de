#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace kvo::ui {

namespace Ui {
class NDEFVCardWidget;
}

// Edits a vCard as a "text/vcard" MIME record. The bytes come from a file or a record and are sent
// unchanged; the text field only shows them, always as plain text.
class NDEFVCardWidget : public QWidget
{
    Q_OBJECT
public:
    // Asks for one existing file; an empty result means none was chosen.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &folder,
                                              const QString &filter)>;

    explicit NDEFVCardWidget(QWidget *parent = nullptr);
    ~NDEFVCardWidget() override;

public: // record editor interface
    // Takes vCard messages only; anything else leaves the loaded bytes as they are.
    [[nodiscard]] bool setData(const QByteArray &message);
    [[nodiscard]] QByteArray getData() const;
    [[nodiscard]] std::pair<bool, QString> isValid() const;

public:
    // Asks for a vCard file, starting in the last used folder, and loads it. Only regular files of
    // at most MAX_FILE_SIZE bytes are read; every refusal is shown in a box and changes nothing.
    void loadVCardFile();
    // Replaces the standard open-file dialog (tests choose their files without a native dialog).
    void setFileChooser(FileChooser chooser);

    // Far more than any tag holds, so a file that large is no vCard meant for one.
    static constexpr qint64 MAX_FILE_SIZE = 64 * 1024;

private:
    void showVCard();

    std::unique_ptr<Ui::NDEFVCardWidget> m_ui;
    QByteArray m_vCard;
    FileChooser m_chooseFile;
};

} // namespace kvo::ui
