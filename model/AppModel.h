#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QThread;

namespace kvo::model {

class KvoConfig;

// Holds the one configuration that every editor, view and writer works on, loads and saves it,
// and records which view is running a measurement. GUI thread only.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *measurementRunning READ measurementRunning WRITE setMeasurementRunning NOTIFY
                   measurementRunningChanged)
public:
    // Created on the first call, without a parent, and never deleted.
    static AppModel *instance();

    // Starts with a configuration of the constructors' defaults.
    explicit AppModel(QObject *parent = nullptr);
    ~AppModel() override;

    // Never null. Replaced by every successful load: whoever keeps pointers into it re-binds.
    KvoConfig *configuration() { return m_configuration.get(); }
    const KvoConfig *configuration() const { return m_configuration.get(); }

    // The object (a view) running a measurement; null when none runs or it was destroyed.
    QObject *measurementRunning() const { return m_measurementRunning; }

    // Unsaved changes in the current configuration.
    bool updatedByUi() const;

    // Reads a project file into a new configuration, holds it to what the editor pages show
    // (PageValues) and makes it the current one, marked updated exactly when reading changed the
    // file: an upgrade, values out of range or beyond what the pages show. errorText receives the
    // reasons of a failure, or warnings for the user after a success. A failed load leaves the
    // current configuration and its values as they were.
    [[nodiscard]] bool loadConfiguration(const QString &path, QString &errorText, bool &upgraded,
                                         const QString &diversity, bool checkVersion);

    // Loads the built-in default project of this product line (setup empty) or of the set-up
    // whose BoardData text is setup (any letter case), held to what the pages show as a project
    // file is. False when there is no such project, and for a name holding "/" or "..".
    [[nodiscard]] bool loadDefaultConfiguration(const QString &setup = QString());
    // What loadDefaultConfiguration reads, without making it current. Any thread; the
    // configuration then belongs to the thread owner. Null where that would return false.
    [[nodiscard]] static std::unique_ptr<KvoConfig> readDefaultConfiguration(const QString &setup,
                                                                             QThread *owner);
    // Makes a configuration read before (readDefaultConfiguration) the current one.
    void setConfiguration(std::unique_ptr<KvoConfig> configuration);

    // Writes the current configuration as a project file and clears its updated flag. On failure
    // the flag and the file on disk stay as they were; errorText, when given, says why.
    [[nodiscard]] bool saveConfiguration(const QString &path, QString *errorText = nullptr);

public slots:
    // Emits measurementRunningChanged only when the object differs from the stored one.
    void setMeasurementRunning(QObject *object);

signals:
    void measurementRunningChanged(QObject *object);

private:
    std::unique_ptr<KvoConfig> m_configuration; // also a Qt child of this model
    QPointer<QObject> m_measurementRunning;     // not owned
};

} // namespace kvo::model
