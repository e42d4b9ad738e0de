#pragma once

#include "ui/KvoWidget.h"

namespace kvo::ui {

// Holds the place of a module view that this build does not have yet: it says so, and takes the
// configuration and the high-bit-rate option like the view it stands for.
class PlaceholderWidget : public KvoWidget
{
    Q_OBJECT
public:
    // viewName names the missing view; it is also the object name.
    PlaceholderWidget(QWidget *parent, const QString &viewName);
};

} // namespace kvo::ui
