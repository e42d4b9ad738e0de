#pragma once

#include <QString>

class QComboBox;

namespace kvo::ui {

// Offered by a widget whose FilteredComboBox children draw their tool tips at the moment one is
// due, so that the tip always shows the selections of that moment.
class IToolTipServer
{
public:
    // Rich text as QToolTip accepts it, or an empty text for no tool tip.
    virtual QString renderToolTip(const QComboBox *comboBox) = 0;
    virtual ~IToolTipServer() = default;
};

} // namespace kvo::ui
