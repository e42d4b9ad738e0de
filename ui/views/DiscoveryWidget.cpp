/*
 * Runs the discovery application and shows its results: a table with one row per device ID, a pie
 * chart of the polled technologies with the last activated one highlighted, a cycle counter that
 * ends a limited run, a card picture that follows card emulation events, and an LPCD wake-up count
 * in the status bar. startDiscovery builds the application, clears the table, connects its signals
 * and launches it. onRunStarted and onRunEnded switch the controls between running and idle. Each
 * card report updates or inserts rows, found by device ID through a row index, then refreshes the
 * chart and counter and may stop the run.
 */
#include "ui/views/DiscoveryWidget.h"

#include "apps/Discovery.h"
#include "config/settingskeys.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/TypeNames.h"
#include "model/settingsutils.h"
#include "ui/PngFile.h"
#include "ui/editors/AppConfigPollingWidget.h"
#include "ui/plot/PieChart.h"
#include "ui/views/RowKeyIndex.h"

#include "ui_DiscoveryWidget.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMetaType>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidgetItem>

#include <chrono>
#include <cstddef>

namespace kvo::ui {

namespace {

// The table's column order; COLUMN_COUNT sets the number of columns, so columnNames must hold one
// name per column in this order.
enum Column : int {
    COLUMN_PROTOCOL = 0,
    COLUMN_TECHNOLOGY = 1,
    COLUMN_PICC_TO_PCD = 2,
    COLUMN_PCD_TO_PICC = 3,
    COLUMN_ACTIVATIONS = 4,
    COLUMN_DISCOVERIES = 5,
    COLUMN_DEVICE_ID = 6,
    COLUMN_COUNT = 7,
};

const QStringList columnNames{QStringLiteral("Protocol"),         QStringLiteral("Technology"),
                              QStringLiteral("PICC to PCD"),      QStringLiteral("PCD to PICC"),
                              QStringLiteral("# of activations"), QStringLiteral("# of discoveries"),
                              QStringLiteral("Device ID")};

// An event missing from this map shows no status message.
const QMap<kvo::apps::HCEEvents, QString> hceStatusMessage{
    {kvo::apps::HCEEvents::FieldDetected, QStringLiteral("External RF-Field Detected")},
    {kvo::apps::HCEEvents::FieldRemoved, QStringLiteral("External RF-Field Removed")},
    {kvo::apps::HCEEvents::CardActivated, QStringLiteral("Card Activated")},
    {kvo::apps::HCEEvents::DataExchange, QStringLiteral("Data Exchange...")},
    {kvo::apps::HCEEvents::CardDeactivated, QStringLiteral("Card Deactivated")},
    {kvo::apps::HCEEvents::Error, QStringLiteral("HCE error...")},
};

const QString &lpcdNotificationCountToolTip()
{
    // Translated at the first call and kept for the rest of the process.
    static const QString text = QCoreApplication::translate(
        "kvo::ui::DiscoveryWidget",
        "Number of wake-ups happened in LPCD mode before a successful activation. "
        "The counter stops counting at 255.");
    return text;
}

constexpr int DEVICE_ID_COLUMN_WIDTH = 200;
constexpr int LOOPS_DEFAULT = 100;
constexpr std::chrono::milliseconds HCE_MESSAGE_TIME{1000};
constexpr QSize CARD_SIZE{180, 117};
constexpr QSize ACTIVE_CARD_SIZE{196, 128};
constexpr uint8_t DISCOVERY_APPLICATION = 2;

// A code the name table does not hold gives an empty text: the board's codes come unchecked.
template <typename Code> QString nameOf(const QMap<Code, QByteArray> &names, Code code)
{
    return QString::fromLatin1(names.value(code));
}

QTableWidgetItem *createReadonlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // updateRow reads the counts back from these cells, so the user must not be able to edit them.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A cell that does not hold a 32-bit number counts as 0.
int countIn(const QTableWidgetItem *item)
{
    // A cell reading 12a, or one not yet set, gives 0, so the next report writes 1.
    bool ok = false;
    const int count = item ? item->text().toInt(&ok) : 0;
    return ok ? count : 0;
}

} // namespace

DiscoveryWidget::DiscoveryWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("Discovery"))
    , m_ui(std::make_unique<Ui_DiscoveryWidget>())
{
    m_ui->setupUi(this);

    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    connect(m_ui->startButton, &QPushButton::clicked, this, &DiscoveryWidget::startDiscovery);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &DiscoveryWidget::stopApp);

    // Registers the type under the name size_t, so that queued signals declaring an argument of
    // that name can be delivered.
    qRegisterMetaType<std::size_t>("size_t");

    m_ui->deviceTable->setColumnCount(COLUMN_COUNT);
    m_ui->deviceTable->setHorizontalHeaderLabels(columnNames);
    m_ui->deviceTable->setColumnWidth(COLUMN_DEVICE_ID, DEVICE_ID_COLUMN_WIDTH);
    // Looks rows up by the text in the device ID column; insertRow tells it about each row put on
    // top.
    m_deviceRows = std::make_unique<RowKeyIndex>(*m_ui->deviceTable, COLUMN_DEVICE_ID);

    // Needs the loop check box and spin box from setupUi, and fills them from the saved settings.
    setLoops();
}

DiscoveryWidget::~DiscoveryWidget()
{
    // The status bar's, which may be gone already.
    delete m_lpcdLabel.data();
}

void DiscoveryWidget::onSetConfig(kvo::model::KvoConfig * /*config*/)
{
    // The polling editor is found through the parent; UniqueConnection keeps a repeated
    // onSetConfig from connecting it a second time.
    if (QWidget *views = parentWidget()) {
        if (auto *pollingEditor = views->findChild<AppConfigPollingWidget *>()) {
            connect(pollingEditor, &AppConfigPollingWidget::cardModeSettingChanged, this,
                    &DiscoveryWidget::setCardEnabled, Qt::UniqueConnection);
        }
    }
    setCardState(cardEmulationOn() ? CardState::EmulationOn : CardState::EmulationOff);
}

bool DiscoveryWidget::cardEmulationOn() const
{
    const kvo::model::AppConfigPollingSetting *polling = config() ? config()->appConfigPolling() : nullptr;
    return polling && polling->listensAsCard();
}

bool DiscoveryWidget::lpcdOn() const
{
    // Any non-zero poll cycle counts as LPCD being on.
    return config() && config()->appConfigPolling()->pollCycle != 0;
}

std::vector<std::pair<QString, int>> DiscoveryWidget::getPieChartData() const
{
    std::vector<std::pair<QString, int>> slices;
    if (!config())
        return slices;
    // Each enabled technology gets one slice of weight 1, always in the order A, B, F, V; both F
    // rates share one slice, so polling A and F424 gives two slices.
    const kvo::model::AppConfigPollingSetting &polling = *config()->appConfigPolling();
    // The labels are the technology names, which the highlight looks up.
    if (polling.pollTypeA)
        slices.emplace_back(nameOf(kvo::model::nfcTechTypeNames, kvo::model::NfcBaseType::A), 1);
    if (polling.pollTypeB)
        slices.emplace_back(nameOf(kvo::model::nfcTechTypeNames, kvo::model::NfcBaseType::B), 1);
    if (polling.pollTypeF212 || polling.pollTypeF424)
        slices.emplace_back(nameOf(kvo::model::nfcTechTypeNames, kvo::model::NfcBaseType::F), 1);
    if (polling.pollTypeV)
        slices.emplace_back(nameOf(kvo::model::nfcTechTypeNames, kvo::model::NfcBaseType::V), 1);
    return slices;
}

void DiscoveryWidget::setLoops()
{
    const QSettings settings;
    m_loopForever = settings.value(kvo::config::DISCOVERY_LOOP_FOREVER).toBool();
    bool ok = false;
    const int total = settings.value(kvo::config::DISCOVERY_LOOPS_TOTAL).toInt(&ok);
    // A missing or unreadable value, or a count below 1 such as 0, falls back to 100 loops.
    m_loopsTotal = ok && total >= 1 ? total : LOOPS_DEFAULT;
    m_ui->cycleMode->setChecked(m_loopForever);
    m_ui->cycleCounter->setValue(m_loopsTotal);
}

void DiscoveryWidget::saveLoops()
{
    // Reads the limit from the controls before the run takes over the spin box as its cycle
    // counter.
    m_loopForever = m_ui->cycleMode->isChecked();
    m_loopsTotal = m_ui->cycleCounter->value();
    QSettings settings;
    settings.setValue(kvo::config::DISCOVERY_LOOP_FOREVER, m_loopForever);
    settings.setValue(kvo::config::DISCOVERY_LOOPS_TOTAL, m_loopsTotal);
}

void DiscoveryWidget::startDiscovery()
{
    if (!config() || !prepareAppLaunch())
        return;
    kvo::model::AppConfigPollingSetting *polling = config()->appConfigPolling();
    // With neither polling nor card listening enabled, a run would do nothing; cancelling the
    // warning hands the prepared launch back through abandonLaunch.
    if (!polling->pollsAnyType() && !cardEmulationOn()) {
        const auto answer = QMessageBox::warning(nullptr, tr("No polling or listening enabled"),
                                                 tr("No polling or listening types in Application "
                                                    "Configuration are enabled, thus no NFC activity will be "
                                                    "performed!\n\nDo You want to continue?"),
                                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) {
            abandonLaunch();
            return;
        }
    }
    auto app = makeApplication<kvo::apps::Discovery>();
    if (!app)
        return;
    // Saved only once an application exists, so a start that fails here leaves the stored loop
    // settings as they were.
    saveLoops();

    m_ui->cycleMode->setEnabled(false);
    m_ui->cycleCounter->setEnabled(false);
    m_ui->deviceTable->setRowCount(0);
    m_ui->startButton->setEnabled(false);
    // Both buttons stay off until onRunStarted enables Stop; onRunEnded enables Start again.
    m_ui->stopButton->setEnabled(false);

    // The code is the polling record's first byte: a changed code has the record sent again.
    kvo::model::setSetting(polling, polling->readerApplication, DISCOVERY_APPLICATION);

    connect(app.get(), &kvo::apps::Discovery::hceStatusReceived, this, &DiscoveryWidget::updateHceStatus);
    connect(app.get(), &kvo::apps::Discovery::cardsDetected, this, &DiscoveryWidget::tagDataReceived);
    // Read now: a later change of the polling settings belongs to the next run.
    if (lpcdOn()) {
        connect(app.get(), &kvo::apps::Discovery::lpcdCountUpdated, this,
                &DiscoveryWidget::lpcdNotificationCountUpdated);
    }
    // The chart shows the polled technologies from the start, with no cards counted yet.
    m_ui->pieChart->setData(getPieChartData());
    m_ui->pieChart->setCenterCount(0);
    launch(std::move(app));
}

void DiscoveryWidget::stopApp()
{
    m_ui->stopButton->setEnabled(false);
    KvoWidget::stopApp();
}

void DiscoveryWidget::onRunStarted()
{
    // The label is created only when LPCD and its notifications are on, a status bar exists and no
    // label is left over; it starts by showing 0.
    if (lpcdOn() && config()->appConfigPolling()->enableLPCDNotification && statusBar() && !m_lpcdLabel) {
        m_lpcdLabel = new QLabel(statusBar());
        m_lpcdLabel->setToolTip(lpcdNotificationCountToolTip());
        lpcdNotificationCountUpdated(0);
        // Index 0 puts the label first among the status bar's permanent widgets.
        statusBar()->insertPermanentWidget(0, m_lpcdLabel, 0);
    }
    // tagDataReceived compares m_cycleCount with m_loopsTotal, which keeps the limit saved at
    // start.
    m_cycleCount = 0;
    // The spin box counts the run's cycles now, from 0.
    m_ui->cycleCounter->setMinimum(0);
    m_ui->cycleCounter->setValue(0);
    m_ui->stopButton->setEnabled(true);
    KvoWidget::onRunStarted();
}

void DiscoveryWidget::onRunEnded()
{
    // The picture goes back to what the current configuration says about card emulation.
    setCardState(cardEmulationOn() ? CardState::EmulationOn : CardState::EmulationOff);
    if (m_lpcdLabel) {
        if (statusBar())
            statusBar()->removeWidget(m_lpcdLabel);
        // removeWidget only takes the label out of the bar, so it is deleted here, once control is
        // back in the event loop.
        m_lpcdLabel->deleteLater();
        m_lpcdLabel = nullptr;
    }
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    m_ui->pieChart->setHightlightIndex(-1);
    m_ui->pieChart->setCenterCount(0);
    // Back to idle: the minimum of 1 is restored before setLoops puts the saved limit back, and
    // the count can be edited only when the run does not loop forever.
    m_ui->cycleCounter->setMinimum(1);
    setLoops();
    m_ui->cycleMode->setEnabled(true);
    m_ui->cycleCounter->setEnabled(!m_ui->cycleMode->isChecked());
}

void DiscoveryWidget::tagDataReceived(const std::vector<kvo::model::CardDetail> &cardDetails, bool activated)
{
    // Only an activated report counts as a cycle.
    if (activated) {
        ++m_cycleCount;
        m_ui->cycleCounter->setValue(m_cycleCount);
    }

    // Of several cards in one report, only the first counts as activated: with three cards, the
    // first row's activations rise by 1 and all three rows' discoveries rise by 1.
    for (std::size_t i = 0; i < cardDetails.size(); ++i) {
        const kvo::model::CardDetail &card = cardDetails[i];
        const QString id = QString::fromStdString(card.deviceId);
        const bool countsActivation = i == 0 && activated;
        if (const int row = m_deviceRows->row(id); row >= 0)
            updateRow(row, card, countsActivation);
        else
            insertRow(card, countsActivation);
    }

    // The centre shows how many cards this report held, not a running total.
    m_ui->pieChart->setCenterCount(int(cardDetails.size()));
    m_ui->pieChart->setData(getPieChartData());
    // The slice labels are the names getPieChartData gives, so the activated card's technology
    // name selects the slice index; a technology with no slice matches nothing and no index is
    // set.
    if (activated && !cardDetails.empty() &&
        kvo::model::nfcTechTypeNames.contains(cardDetails.front().technology)) {
        const QString technology = nameOf(kvo::model::nfcTechTypeNames, cardDetails.front().technology);
        const auto slices = getPieChartData();
        for (std::size_t i = 0; i < slices.size(); ++i) {
            if (slices[i].first == technology) {
                m_ui->pieChart->setHightlightIndex(int(i));
                break;
            }
        }
    } else {
        m_ui->pieChart->setHightlightIndex(-1);
    }

    // After the report is in the table: stopping processes pending events once, and a report
    // queued behind this one must not come in between.
    if (activated && !m_loopForever && m_cycleCount >= m_loopsTotal)
        stopApp();
}

void DiscoveryWidget::updateRow(int row, const kvo::model::CardDetail &card, bool countsActivation)
{
    QTableWidget &table = *m_ui->deviceTable;
    // Both counts are read before either is written: a cell showing 4 becomes 5, and the
    // activations cell is written only when this card counts.
    const int activations = countIn(table.item(row, COLUMN_ACTIVATIONS)) + 1;
    const int discoveries = countIn(table.item(row, COLUMN_DISCOVERIES)) + 1;
    if (countsActivation)
        table.setItem(row, COLUMN_ACTIVATIONS, createReadonlyItem(QString::number(activations)));
    table.setItem(row, COLUMN_DISCOVERIES, createReadonlyItem(QString::number(discoveries)));

    // A rate once known is kept; a code without a name tells nothing new and changes nothing.
    const QString notAvailable = nameOf(kvo::model::nfcBitrates, kvo::model::NfcBitrate::NotAvailable);
    // A cell that shows the not-available name takes the first named rate that arrives; later
    // reports leave it unchanged.
    const auto learnRate = [&](int column, kvo::model::NfcBitrate rate) {
        const QTableWidgetItem *item = table.item(row, column);
        if (item && item->text() == notAvailable && rate != kvo::model::NfcBitrate::NotAvailable &&
            kvo::model::nfcBitrates.contains(rate))
            table.setItem(row, column, createReadonlyItem(nameOf(kvo::model::nfcBitrates, rate)));
    };
    learnRate(COLUMN_PCD_TO_PICC, card.bitratePcdToPicc);
    learnRate(COLUMN_PICC_TO_PCD, card.bitratePiccToPcd);

    // The protocol only moves up the order Undefined, T2T, T3T, T4T, T5T, NfcDep.
    if (card.protocol != kvo::model::NfcProtocolType::Undefined &&
        kvo::model::nfcProtocolNames.contains(card.protocol)) {
        const QTableWidgetItem *item = table.item(row, COLUMN_PROTOCOL);
        const QByteArray shown = item ? item->text().toLatin1() : QByteArray();
        // The shown name is turned back into its code, and text matching no name counts as
        // Undefined, so any named protocol replaces it; the comparison relies on the order of the
        // codes.
        const kvo::model::NfcProtocolType current =
            kvo::model::nfcProtocolNames.key(shown, kvo::model::NfcProtocolType::Undefined);
        if (card.protocol > current)
            table.setItem(row, COLUMN_PROTOCOL,
                          createReadonlyItem(nameOf(kvo::model::nfcProtocolNames, card.protocol)));
    }
}

void DiscoveryWidget::insertRow(const kvo::model::CardDetail &card, bool countsActivation)
{
    QTableWidget &table = *m_ui->deviceTable;
    table.insertRow(0); // the newest device stands first
    table.setItem(0, COLUMN_DEVICE_ID, createReadonlyItem(QString::fromStdString(card.deviceId)));
    table.setItem(0, COLUMN_TECHNOLOGY,
                  createReadonlyItem(nameOf(kvo::model::nfcTechTypeNames, card.technology)));
    table.setItem(0, COLUMN_ACTIVATIONS,
                  createReadonlyItem(countsActivation ? QStringLiteral("1") : QStringLiteral("0")));
    table.setItem(0, COLUMN_DISCOVERIES, createReadonlyItem(QStringLiteral("1")));
    table.setItem(0, COLUMN_PROTOCOL,
                  createReadonlyItem(nameOf(kvo::model::nfcProtocolNames, card.protocol)));
    table.setItem(0, COLUMN_PICC_TO_PCD,
                  createReadonlyItem(nameOf(kvo::model::nfcBitrates, card.bitratePiccToPcd)));
    table.setItem(0, COLUMN_PCD_TO_PICC,
                  createReadonlyItem(nameOf(kvo::model::nfcBitrates, card.bitratePcdToPicc)));
    // Keeps the row index in step with the table, whose rows have all moved down by one.
    m_deviceRows->insertedOnTop(QString::fromStdString(card.deviceId));
}

void DiscoveryWidget::setCardState(CardState state)
{
    // CardActivated and DataExchange both give Active, so a stream of exchange events does not set
    // the picture again.
    if (state == m_cardState)
        return;
    // On and active show the same picture, the active one larger.
    m_ui->card->setPixmap(cardPicture(state == CardState::EmulationOn ? CardState::Active : state));
    // Only Active enlarges the picture; off and on keep the smaller size.
    m_ui->card->setMaximumSize(state == CardState::Active ? ACTIVE_CARD_SIZE : CARD_SIZE);
    m_cardState = state;
}

const QPixmap &DiscoveryWidget::cardPicture(CardState state)
{
    // Decoded at first use: a start shows only one of the two.
    auto picture = m_cardPictures.find(state);
    // Only Active and EmulationOff reach this point, because setCardState maps on to Active; any
    // state other than Active loads the inactive file.
    if (picture == m_cardPictures.end()) {
        const QString file = state == CardState::Active ? QStringLiteral(":/HCE_symbol_active.png")
                                                        : QStringLiteral(":/HCE_symbol_inactive.png");
        picture = m_cardPictures.insert(state, QPixmap::fromImage(readPngFile(file)));
    }
    return *picture;
}

void DiscoveryWidget::setCardEnabled(bool enable)
{
    setCardState(enable ? CardState::EmulationOn : CardState::EmulationOff);
}

void DiscoveryWidget::updateHceStatus(kvo::apps::HCEEvents event)
{
    // Every other event, None included, shows the card as emulation on but not active.
    const bool active =
        event == kvo::apps::HCEEvents::CardActivated || event == kvo::apps::HCEEvents::DataExchange;
    setCardState(active ? CardState::Active : CardState::EmulationOn);
    if (event == kvo::apps::HCEEvents::None)
        return;
    // The event's text is shown for one second, only where a status bar exists.
    if (hceStatusMessage.contains(event) && statusBar())
        statusBar()->showMessage(hceStatusMessage.value(event), int(HCE_MESSAGE_TIME.count()));
}

void DiscoveryWidget::lpcdNotificationCountUpdated(uint8_t count)
{
    // Counts that arrive while no label exists, as with notifications off, are dropped.
    if (m_lpcdLabel)
        m_lpcdLabel->setText(tr("LPCD Notifications: %1").arg(count));
}

} // namespace kvo::ui
