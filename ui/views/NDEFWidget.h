#pragma once

#include "ui/KvoWidget.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kvo::model::commands::ndef {
class NDEFRead;
}

namespace kvo::ui {

class Ui_NDEFWidget;

// The "NDEF" view: reads the NDEF message of the tag in front of the board and shows it as hex
// and as a dump, and writes an edited message to the next tag. The application reports through
// the command bridge (onCommand), not through signals. GUI thread.
class NDEFWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit NDEFWidget(QWidget *parent);
    ~NDEFWidget() override;

    // The longest message written to a tag.
    static constexpr int MAX_WRITE_SIZE = 252;

    // Lines of 8 bytes: lower-case hex pairs each followed by a blank, the missing ones of a short
    // line as blanks, then "  |", the printable Latin-1 characters (others as "."), "|" and a line feed.
    static QString beautifyHex(const QByteArray &data);

public slots:
    void startApp();
    void stopApp() override;

protected:
    void onCommand(const kvo::model::commands::KvoCommand *command) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    void writeButtonPressed();
    bool openNDEFEditor(const QByteArray &message);
    void copyAndOpenNDEFEditor(const QByteArray &message);
    void tagRead(const kvo::model::commands::ndef::NDEFRead &read);
    void tagWritten(uint16_t status);
    void setEditedMessage(const QByteArray &message);

    std::unique_ptr<Ui_NDEFWidget> m_ui;
    bool m_writePending = false; // from arming a write until its result or a cancel
    QByteArray m_editedMessage;  // what Write sends
    QByteArray m_readMessage;    // of the last tag read
};

} // namespace kvo::ui
