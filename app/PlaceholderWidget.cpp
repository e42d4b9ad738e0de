/*
 * Fills the placeholder with one centred label naming the missing view, set in a vertical layout
 * the widget owns.
 */
#include "app/PlaceholderWidget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kvo::ui {

PlaceholderWidget::PlaceholderWidget(QWidget *parent, const QString &viewName)
    : KvoWidget(parent, viewName)
{
    setObjectName(viewName);
    auto *label = new QLabel(tr("The view %1 is not available in this build.").arg(viewName), this);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace kvo::ui
