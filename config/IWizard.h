#pragma once

#include "hip/ConnectedBoardPortInfo.h"

#include <QString>

#include <vector>

namespace kvo::ui {

// What the wizard logic asks of the window it runs in.
class IWizard
{
public:
    virtual ~IWizard() = default;

    // Detection has ended; the window closes as accepted.
    virtual void detectionDone() = 0;
    // Asks which of several boards to use; true with `selected` filled when one was chosen.
    virtual bool requestUserSelectBoard(const std::vector<kvo::hip::ConnectedBoardPortInfo> &boards,
                                        kvo::hip::ConnectedBoardPortInfo &selected) = 0;
    // Callable from any thread; the text is shown on the GUI thread.
    virtual void showStatusMessage(const QString &text) = 0;
};

} // namespace kvo::ui
