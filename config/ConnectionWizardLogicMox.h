#pragma once

#include "config/ConnectionWizardLogic.h"

namespace kvo::ui {

// The reader line's wizard: only the two board rows of the form, finished once the first device
// has a port.
class ConnectionWizardLogicMox : public ConnectionWizardLogic
{
    Q_OBJECT
public:
    ConnectionWizardLogicMox(Ui::ConnectionDialog *ui, const QStringList &devices, IWizard *wizard);

private:
    void stateDone();
};

} // namespace kvo::ui
