#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QIconEnginePlugin>

namespace kvo::ui {

// Icons from PNG files (ours and the style's). Qt's own engine asks every image plugin of the
// system whether it reads the file before it uses its built-in PNG reader, and loading them all
// holds up the start; this engine reads the file as PNG and leaves the rest to a pixmap icon.
class PngIconEngine : public QIconEngine
{
public:
    PngIconEngine() = default;
    explicit PngIconEngine(const QIcon &icon);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QString key() const override;
    QIconEngine *clone() const override;

private:
    QIcon m_icon; // holds what was added, in a pixmap engine of Qt's own
};

// Offers the engine for the suffix "png"; linked in as a static plugin.
class PngIconEnginePlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "PngIconEngine.json")
public:
    QIconEngine *create(const QString &fileName = QString()) override;
};

} // namespace kvo::ui
