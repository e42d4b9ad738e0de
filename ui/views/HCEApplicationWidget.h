#pragma once

#include "apps/HCEEvents.h"
#include "ui/KvoWidget.h"

#include <QByteArray>

#include <memory>

namespace kvo::ui {

class Ui_HCEApplicationWidget;

// The "HCE" view: the board emulates a Type 4 Tag serving the message edited here, and the view
// shows how far an external reader got with it. It runs only while the polling settings enable
// card mode with at least one listen type. GUI thread.
class HCEApplicationWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit HCEApplicationWidget(QWidget *parent);
    ~HCEApplicationWidget() override;

public slots:
    void startApp();
    void stopApp() override;
    void statusReceived(kvo::apps::HCEEvents status);

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    void applyCardModeRule();
    void writeButtonPressed();
    // The edited message is the board's now: it becomes the original, and Write has nothing to send.
    void messageWritten();
    bool openNDEFEditor(const QByteArray &message);
    void copyAndOpenNDEFEditor(const QByteArray &message);
    void setEditedMessage(const QByteArray &message);
    // False, after telling the user, when the edited message would not fit one board command.
    bool editedMessageFits();
    void enableButtons(bool start, bool stop, bool edit, bool write);

    std::unique_ptr<Ui_HCEApplicationWidget> m_ui;
    QByteArray m_editedMessage;   // sent at the start and on Write
    QByteArray m_originalMessage; // last handed to the board
};

} // namespace kvo::ui
