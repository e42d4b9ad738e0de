#pragma once

#include "apps/HCEEvents.h"
#include "model/CardDetail.h"
#include "ui/KvoWidget.h"

#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QLabel;

namespace kvo::ui {

class RowKeyIndex;
class Ui_DiscoveryWidget;

// What the picture of the emulated card shows.
enum class CardState : int32_t {
    EmulationOff = 0,
    EmulationOn = 1,
    Active = 2, // a reader talks to the emulated card
};

// The "Discovery" module view: runs the board's discovery loop and shows every device found since
// the start in a table, the polled technologies as a pie with the latest activated one
// highlighted, the emulated card's state and the LPCD wake-up count. A run stops by itself after
// a stored number of activation cycles unless it runs indefinitely. GUI thread only.
class DiscoveryWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit DiscoveryWidget(QWidget *parent);
    ~DiscoveryWidget() override;

    CardState cardState() const { return m_cardState; }

public slots:
    void startDiscovery();
    // Asks the running application to stop; appDone() follows once it has.
    void stopApp() override;
    // One report of the board; activated: it ends a cycle with the activation of its first card.
    void tagDataReceived(const std::vector<kvo::model::CardDetail> &cardDetails, bool activated);
    void setCardEnabled(bool enable);
    void updateHceStatus(kvo::apps::HCEEvents event);
    void lpcdNotificationCountUpdated(uint8_t count);

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    // ("A", 1), ("B", 1), ("F", 1), ("V", 1) for each polled technology, in that order.
    std::vector<std::pair<QString, int>> getPieChartData() const;
    // Reads the stored loop settings into the members and the run controls.
    void setLoops();
    void saveLoops();
    void setCardState(CardState state);
    // The picture of EmulationOff or Active.
    const QPixmap &cardPicture(CardState state);
    // Of the bound configuration's polling settings; false without a configuration.
    bool cardEmulationOn() const;
    bool lpcdOn() const;
    // Updates the row of an already listed device with one entry of a report.
    void updateRow(int row, const kvo::model::CardDetail &card, bool countsActivation);
    void insertRow(const kvo::model::CardDetail &card, bool countsActivation);

    QPointer<QLabel> m_lpcdLabel; // child of the status bar while a run shows LPCD counts
    std::unique_ptr<Ui_DiscoveryWidget> m_ui;
    std::unique_ptr<RowKeyIndex> m_deviceRows; // the device table's rows by device ID
    bool m_loopForever = true;
    int32_t m_loopsTotal = 100;
    int32_t m_cycleCount = 0;
    QMap<CardState, QPixmap> m_cardPictures;
    CardState m_cardState = CardState::Active;
};

} // namespace kvo::ui
