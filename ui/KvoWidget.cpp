#include "ui/KvoWidget.h"

#include "model/KvoConfig.h"

#include <QStatusBar>

namespace kvo::ui {

namespace {

QString externalDatFile; // written once at start-up, only read afterwards

QStatusBar *findStatusBar(QWidget *parent)
{
    for (QWidget *widget = parent; widget; widget = widget->parentWidget()) {
        if (auto *bar = widget->findChild<QStatusBar *>(QStringLiteral("statusBar")))
            return bar;
    }
    return nullptr;
}

} // namespace

KvoWidget::KvoWidget(QWidget *parent, const QString &name)
    : QWidget(parent)
    , m_statusBar(findStatusBar(parent))
    , m_name(name)
{}

KvoWidget::~KvoWidget() = default;

void KvoWidget::setConfig(kvo::model::KvoConfig *config)
{
    m_config = config;
    if (config)
        onSetConfig(config);
}

kvo::model::KvoConfig *KvoWidget::config() const
{
    return m_config;
}

QString KvoWidget::forcedExternalDatFile()
{
    return externalDatFile;
}

void KvoWidget::setForcedExternalDatFile(const QString &file)
{
    externalDatFile = file;
}

void KvoWidget::setHbrVisibility(bool) {}

void KvoWidget::stopApp() {}

void KvoWidget::onSetConfig(kvo::model::KvoConfig *) {}

} // namespace kvo::ui
