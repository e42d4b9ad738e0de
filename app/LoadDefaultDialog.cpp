/*
 * Builds a yes/no message box that offers to load the default configuration after the board
 * changed. When at least two set-ups are supported, it adds a combo box that lists the antennas of
 * the found board and chip. The combo box writes each pick straight into the caller's set-up.
 * exec() turns the box's result into Accepted or Rejected.
 */
#include "app/LoadDefaultDialog.h"

#include "config/boardsetups.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <tuple>

namespace kvo::ui {

LoadDefaultDialog::LoadDefaultDialog(kvo::model::BoardData &setup, QWidget *parent)
    : QMessageBox(parent)
    , m_setup(setup)
{
    setWindowTitle(tr("Load default RF-Config?"));
    setText(tr("The connected board has been changed. Do you want to load the corresponding "
               "RF-Configuration with overwriting the current state?"));

    const std::vector<kvo::config::SetupEntry> &setups = kvo::config::supportedSetups();
    if (setups.size() >= 2) {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 10, 0, 10);
        rowLayout->addWidget(new QLabel(tr("Connected antenna type"), row));
        m_antennaBox = new QComboBox(row);
        // Only entries that match both board and chip are offered; each item carries its antenna
        // as data. The found antenna is looked up by that data.
        for (const auto &[text, candidate] : setups) {
            if (candidate.board == setup.board && candidate.chip == setup.chip)
                m_antennaBox->addItem(text, candidate.antenna);
        }
        // An antenna that no listed set-up has shows the first entry; the set-up keeps the found
        // antenna until the user picks one.
        m_antennaBox->setCurrentIndex(std::max(0, m_antennaBox->findData(setup.antenna)));
        rowLayout->addWidget(m_antennaBox);
        rowLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // The row is added only when the box's layout is a grid; otherwise it is not put in any
        // layout.
        if (auto *grid = qobject_cast<QGridLayout *>(layout()))
            grid->addWidget(row, 1, 1);
        // Connected after the first index is set, so the set-up is not written until the user
        // changes the pick.
        connect(m_antennaBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            // An index of -1 (an emptied box) leaves the set-up as it is.
            if (index >= 0)
                m_setup.antenna = m_antennaBox->itemData(index).toString();
        });
    }

    // The answers stay untranslated.
    m_yesButton = addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    addButton(QStringLiteral("No"), QMessageBox::RejectRole);
}

int LoadDefaultDialog::exec()
{
    // The box can be deleted while its event loop runs; the guard then keeps clickedButton() from
    // being read on a deleted object.
    const QPointer<LoadDefaultDialog> alive(this);
    std::ignore = QMessageBox::exec();
    return alive && clickedButton() == m_yesButton ? QDialog::Accepted : QDialog::Rejected;
}

} // namespace kvo::ui
