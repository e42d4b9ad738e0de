#include "ui/ndef/NDEFEditorDialog.h"

#include "ui_NDEFEditorDialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>
#include <vector>

using kvo::apps::NDEF;

namespace {

constexpr uint8_t MAILTO_CODE = 0x06;
// The dialog widens for long texts up to this share of the screen; beyond it the field scrolls.
constexpr double MAX_SCREEN_SHARE = 0.9;

// The width a line edit needs to show its whole text, measured as QLineEdit measures its own
// size hint: the text's advance, its margins, and the frame the style draws round it.
int wholeTextWidth(const QLineEdit &edit)
{
    constexpr int innerMargin = 2; // on either side of the text, inside the frame
    constexpr int cursorWidth = 1;
    const QMargins text = edit.textMargins();
    const QMargins contents = edit.contentsMargins();
    const int width = edit.fontMetrics().horizontalAdvance(edit.text()) + 2 * innerMargin + cursorWidth +
                      text.left() + text.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit.height()), &edit)
        .width();
}

} // namespace

NDEFEditorDialog::NDEFEditorDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::NDEFEditorDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("NDEF Record Editor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &NDEFEditorDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &NDEFEditorDialog::reject);
    connect(m_ui->messageType, &QComboBox::currentIndexChanged, this,
            &NDEFEditorDialog::messageTypeSelectionChanged);
    for (NDEF::MessageTypes type : {NDEF::Text, NDEF::EMail, NDEF::Phone, NDEF::URL, NDEF::VCard}) {
        withEditor(type, [this](QWidget &editor) {
            for (QLineEdit *edit : editor.findChildren<QLineEdit *>())
                connect(edit, &QLineEdit::textChanged, this, &NDEFEditorDialog::fitToTexts);
        });
    }
    showEditor(NDEF::Empty);
}

NDEFEditorDialog::~NDEFEditorDialog() = default;

template <typename Op> bool NDEFEditorDialog::withEditor(NDEF::MessageTypes type, Op &&op) const
{
    switch (type) {
    case NDEF::Text:
        op(*m_ui->textRTD);
        return true;
    case NDEF::EMail:
        op(*m_ui->emailRTD);
        return true;
    case NDEF::Phone:
        op(*m_ui->phoneRTD);
        return true;
    case NDEF::URL:
        op(*m_ui->urlRTD);
        return true;
    case NDEF::VCard:
        op(*m_ui->vCardRTD);
        return true;
    default:
        return false;
    }
}

void NDEFEditorDialog::showEditor(const NDEF::MessageTypes &type)
{
    const QSignalBlocker quiet(m_ui->messageType);
    for (QWidget *editor : {static_cast<QWidget *>(m_ui->textRTD), static_cast<QWidget *>(m_ui->emailRTD),
                            static_cast<QWidget *>(m_ui->phoneRTD), static_cast<QWidget *>(m_ui->urlRTD),
                            static_cast<QWidget *>(m_ui->vCardRTD)})
        editor->hide();
    m_ui->messageType->setCurrentIndex(type);
    m_currentType = type;
    withEditor(type, [](QWidget &editor) { editor.show(); });
    fitToTexts();
}

void NDEFEditorDialog::showEvent(QShowEvent *event)
{
    fitToTexts();
    // Placed over the parent after the size is final.
    QDialog::showEvent(event);
}

void NDEFEditorDialog::fitToTexts()
{
    if (!isVisible())
        return; // fitted as it opens
    // The shown fields with a text wider than they are, and by how much.
    std::vector<std::pair<QLineEdit *, int>> narrow;
    withEditor(m_currentType, [&narrow](QWidget &editor) {
        for (QLineEdit *edit : editor.findChildren<QLineEdit *>()) {
            const int lacking = edit->text().isEmpty() ? 0 : wholeTextWidth(*edit) - edit->width();
            if (!edit->isHidden() && lacking > 0)
                narrow.emplace_back(edit, lacking);
        }
    });
    if (narrow.empty())
        return;
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int limit = shown ? int(shown->availableGeometry().width() * MAX_SCREEN_SHARE) : QWIDGETSIZE_MAX;
    const QSize before = size();
    // A box beside a spacer would not take the room of a wider dialog: it asks for its own, and
    // the dialog grows as its layout then needs.
    int missing = 0;
    for (const auto &[edit, lacking] : narrow) {
        if (auto *box = qobject_cast<QComboBox *>(edit->parentWidget()))
            box->setMinimumWidth(std::min(box->width() + lacking, limit));
        else
            missing = std::max(missing, lacking);
    }
    // Now, so that what follows sees the grown boxes: the editor's layout first, then the dialog's.
    withEditor(m_currentType, [](QWidget &editor) {
        if (QLayout *rows = editor.layout())
            rows->activate();
    });
    layout()->activate();
    if (missing > 0)
        resize(std::max(width(), std::min(width() + missing, limit)), height());
    // Widened while open: it stays on the screen.
    if (shown && size() != before) {
        const QRect area = shown->availableGeometry();
        const QRect frame = frameGeometry();
        move(std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
             std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    }
}

void NDEFEditorDialog::messageTypeSelectionChanged(int index)
{
    if (index != m_currentType)
        showEditor(NDEF::MessageTypes(index));
}

bool NDEFEditorDialog::setNDEFData(const QByteArray &message)
{
    showEditor(NDEF::Empty);
    auto [type, payload] = NDEF::getMessageTypeAndPayload(message);
    // A mailto record classifies as a URL; in the URL editor it would lose its "mailto:".
    if (type == NDEF::URL && uint8_t(payload[0]) == MAILTO_CODE)
        type = NDEF::EMail;
    if (type != NDEF::Empty) {
        bool taken = false;
        if (!withEditor(type, [&taken, &message](auto &editor) { taken = editor.setData(message); }) ||
            !taken)
            return false;
    }
    showEditor(type);
    return true;
}

QByteArray NDEFEditorDialog::getNDEFData() const
{
    QByteArray message = NDEF::getEmptyNDEFMessage();
    withEditor(m_currentType, [&message](const auto &editor) { message = editor.getData(); });
    return message;
}

void NDEFEditorDialog::accept()
{
    std::pair<bool, QString> validity{true, {}};
    withEditor(m_currentType, [&validity](const auto &editor) { validity = editor.isValid(); });
    if (validity.first) {
        QDialog::accept();
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Edited value not correct!"), validity.second);
}
