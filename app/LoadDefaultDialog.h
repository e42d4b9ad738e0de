#pragma once

#include "model/BoardData.h"

#include <QMessageBox>

class QComboBox;
class QPushButton;

namespace kvo::ui {

// The offer to load the default project of a board set-up the wizard found. The user may pick
// another antenna of the same board and chip; the pick is written into the set-up passed in.
// exec() returns 1 for "Yes" only.
class LoadDefaultDialog : public QMessageBox
{
    Q_OBJECT
public:
    // setup must outlive the dialog.
    LoadDefaultDialog(kvo::model::BoardData &setup, QWidget *parent);

    // Null when there is no antenna to choose (fewer than two supported set-ups).
    [[nodiscard]] QComboBox *antennaBox() const { return m_antennaBox; }

public: // QDialog interface
    // A message box ends with its button's index; this one with Accepted for "Yes" only.
    int exec() override;

private:
    kvo::model::BoardData &m_setup;
    QComboBox *m_antennaBox = nullptr;
    QPushButton *m_yesButton = nullptr;
};

} // namespace kvo::ui
