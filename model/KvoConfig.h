#pragma once

#include <QObject>
#include <QString>

namespace kvo::model {

// The root of one configuration: what one project file holds. Owns every settings object as a
// Qt child; none is replaced while the configuration lives. GUI thread only.
//
// A settings object joins with a forward declaration, an accessor and a member here, and its
// creation in the constructor's initialiser list (KvoConfig.cpp), in the order of the members.
class KvoConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString product READ product WRITE setProduct NOTIFY productChanged)
    Q_PROPERTY(bool updated READ updated WRITE setUpdated NOTIFY updatedChanged)
public:
    explicit KvoConfig(QObject *parent = nullptr);
    ~KvoConfig() override;

    int version() const { return m_version; }
    QString product() const { return m_product; }
    // Unsaved changes: set by every settings change, cleared by a save.
    bool updated() const { return m_updated; }

    // Marks the configuration that owns settings (its Qt parent) as updated; a settings object
    // without a configuration parent is left alone.
    static void markUpdated(const QObject *settings);

    // Each stores and signals only a value that differs from the stored one.
    void setVersion(int version);
    void setProduct(const QString &product);
    void setUpdated(bool up);

signals:
    void versionChanged(int version);
    void productChanged(QString product);
    void updatedChanged(bool up);

private:
    int m_version;
    QString m_product;
    bool m_updated = false;
};

} // namespace kvo::model
