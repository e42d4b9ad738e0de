#include "config/ConnectionDialog.h"

#include "config/ConnectionWizardLogic.h"
#include "config/wizardtexts.h"

#include "ui_ConnectionDialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kvo::ui {

namespace {

constexpr std::chrono::milliseconds CLOSE_DELAY{100};

} // namespace

ConnectionDialog::ConnectionDialog(const QStringList &devices, QWidget *parent)
    : QDialog(parent)
    , m_devices(devices)
    , m_ui(std::make_unique<Ui::ConnectionDialog>())
{
    // The window manager shows only the hints given once the window customises them. Where it
    // shows a close button all the same, closing rejects like Abort.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
    m_ui->setupUi(this);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false); // it sits inside the window, not at its corner
    m_ui->layoutStatusBar->addWidget(m_statusBar);
    m_statusBar->setStyleSheet(QStringLiteral("QStatusBar{ font-weight: bold; color: red; }"));
    m_statusText = new QLabel(m_statusBar);
    m_statusText->setObjectName(QStringLiteral("labelStatusText"));
    m_statusText->setWordWrap(true);
    m_statusText->setStyleSheet(styleErrorText); // a style sheet of the bar does not reach its children
    m_statusBar->addWidget(m_statusText, 1);
    QPushButton *retry = m_ui->buttonBox->button(QDialogButtonBox::Retry);
    retry->setEnabled(false);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, [this, retry](QAbstractButton *button) {
        if (button == retry)
            this->retry();
    });
}

// The logic goes first: it waits for its job, which may still report to this window.
ConnectionDialog::~ConnectionDialog()
{
    m_logic.reset();
}

int ConnectionDialog::exec()
{
    m_logic.reset(); // a job of the previous run ends before the new run starts
    m_pending = Pending::None;
    m_logic = ConnectionWizardLogic::create(m_ui.get(), m_devices, this);
    connect(m_logic.get(), &ConnectionWizardLogic::jobFinished, this, &ConnectionDialog::onJobFinished);
    const QPointer<ConnectionDialog> alive(this);
    const int result = QDialog::exec();
    if (!alive)
        return QDialog::Rejected;
    m_logic->stop();
    return result;
}

void ConnectionDialog::reject()
{
    if (!m_logic) {
        QDialog::reject();
        return;
    }
    if (m_pending == Pending::Reject)
        return; // closes once the running step has ended
    // No step may record a port between here and the end of the modal loop.
    if (!m_logic->halt()) {
        waitForRunningStep(Pending::Reject);
        return;
    }
    finishReject();
}

void ConnectionDialog::finishReject()
{
    m_pending = Pending::None; // a Retry that waited is void
    m_logic->clearPorts();
    QDialog::reject();
}

void ConnectionDialog::retry()
{
    if (!m_logic || m_pending != Pending::None)
        return;
    if (m_logic->jobRunning()) {
        // The job's state must not be stepped: it is about to be thrown away.
        m_logic->holdSteps();
        waitForRunningStep(Pending::Restart);
        return;
    }
    m_logic->restart();
}

// The GUI thread never waits for a job: the window says what it waits for and acts once the
// logic reports the job's end.
void ConnectionDialog::waitForRunningStep(Pending then)
{
    m_pending = Pending::None; // so the text gets through
    setStatusText(tr("Waiting for the running step to finish..."));
    m_pending = then;
    m_ui->buttonBox->button(QDialogButtonBox::Retry)->setEnabled(false);
    if (then == Pending::Reject)
        m_ui->buttonBox->button(QDialogButtonBox::Abort)->setEnabled(false);
}

void ConnectionDialog::onJobFinished()
{
    if (m_pending == Pending::None || m_logic->jobRunning())
        return;
    const Pending pending = std::exchange(m_pending, Pending::None);
    if (pending == Pending::Reject) {
        finishReject();
        return;
    }
    m_logic->restart();
    m_logic->resumeSteps();
    m_ui->buttonBox->button(QDialogButtonBox::Retry)->setEnabled(true);
}

void ConnectionDialog::detectionDone()
{
    // The logic repeats this on every step until the window has closed; it closes once.
    QTimer::singleShot(CLOSE_DELAY, this, [this] {
        if (isVisible())
            accept();
    });
}

bool ConnectionDialog::requestUserSelectBoard(const std::vector<kvo::hip::ConnectedBoardPortInfo> &boards,
                                              kvo::hip::ConnectedBoardPortInfo &selected)
{
    // On the heap: it dies with this window should the window go away while it is open.
    const QPointer<QDialog> choice = new QDialog(this);
    choice->setWindowTitle(QStringLiteral("Multiple boards connected"));
    choice->setModal(true);
    auto *layout = new QVBoxLayout(choice);
    layout->addWidget(new QLabel(tr("Which connected board shall be used?"), choice));
    bool chosen = false;
    for (const kvo::hip::ConnectedBoardPortInfo &board : boards) {
        auto *button = new QPushButton(board.portName + QStringLiteral(": ") + board.ident +
                                           QStringLiteral("  [UID ") + board.serialNumber + QLatin1Char(']'),
                                       choice);
        button->setStyleSheet(QStringLiteral("padding: 5px 10px 5px 10px"));
        connect(button, &QPushButton::clicked, choice, [&selected, &chosen, board, dialog = choice.data()] {
            selected = board;
            chosen = true;
            dialog->accept();
        });
        layout->addWidget(button);
    }
    choice->adjustSize();
    choice->exec();
    delete choice.data();
    return chosen;
}

void ConnectionDialog::showStatusMessage(const QString &text)
{
    // Direct on the GUI thread, queued from a job; a queued text dies with the window.
    QMetaObject::invokeMethod(
        this, [this, text] { setStatusText(text); }, Qt::AutoConnection);
}

void ConnectionDialog::setStatusText(const QString &text)
{
    if (m_pending != Pending::None)
        return; // the waiting note stays until the running step has ended
    m_statusText->setText(
        text.size() > STATUS_TEXT_LIMIT ? text.left(STATUS_TEXT_LIMIT) + QStringLiteral("...") : text);
    m_statusBar->setToolTip(text);
}

} // namespace kvo::ui
