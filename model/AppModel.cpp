#include "model/AppModel.h"

#include "model/KvoConfig.h"
#include "model/PageValues.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "model/logging.h"
#include "model/version.h"

#include <QThread>

#include <utility>

namespace kvo::model {

namespace {

// The editor pages store what they show as they are bound: a project read holds that from the
// start, whichever pages are opened later. The values that reading (read) and holding changed
// are added to errorText, each once, from what the file held to what is kept.
void holdToPages(KvoConfig &config, ReadNotes &read, QString &errorText)
{
    read.foldIn(PageValues::hold(config));
    errorText += read.warning();
}

} // namespace

AppModel *AppModel::instance()
{
    static AppModel *const model = new AppModel();
    return model;
}

AppModel::AppModel(QObject *parent)
    : QObject(parent)
    , m_configuration(std::make_unique<KvoConfig>(this))
{}

AppModel::~AppModel() = default;

bool AppModel::updatedByUi() const
{
    return m_configuration && m_configuration->updated();
}

bool AppModel::loadConfiguration(const QString &path, QString &errorText, bool &upgraded,
                                 const QString &diversity, bool checkVersion)
{
    ReadNotes read;
    std::unique_ptr<KvoConfig> loaded =
        ProjectFile::load(path, errorText, diversity, upgraded, checkVersion, &read);
    if (!loaded)
        return false;
    holdToPages(*loaded, read, errorText);
    ProjectFile::markRead(*loaded, upgraded, read);
    setConfiguration(std::move(loaded));
    return true;
}

void AppModel::setConfiguration(std::unique_ptr<KvoConfig> configuration)
{
    configuration->setParent(this);
    // The previous configuration goes only once the new one is in place.
    const std::unique_ptr<KvoConfig> previous = std::exchange(m_configuration, std::move(configuration));
}

bool AppModel::loadDefaultConfiguration(const QString &setup)
{
    std::unique_ptr<KvoConfig> read = readDefaultConfiguration(setup, thread());
    if (!read)
        return false;
    setConfiguration(std::move(read));
    return true;
}

std::unique_ptr<KvoConfig> AppModel::readDefaultConfiguration(const QString &setup, QThread *owner)
{
    // The name completes a file name in the bundle; nothing else may be reached through it.
    if (setup.contains(QLatin1Char('/')) || setup.contains(QLatin1String(".."))) {
        qCWarning(lcModel) << "Refused set-up name" << setup;
        return nullptr;
    }
    initDataBundle();
    const QString suffix = setup.isEmpty() ? QString() : QLatin1Char('_') + setup.toLower();
    const QString line = version::DiversityNames.value(version::THIS_DIVERSITY);
    const QString path = QStringLiteral(":/data/app_default_values_%1%2.json").arg(line.toLower(), suffix);
    qCDebug(lcModel) << "Loading defaults" << path;

    // The defaults carry no tool version of their own; their messages are for no one.
    QString errorText;
    bool upgraded = false;
    ReadNotes notes;
    std::unique_ptr<KvoConfig> read = ProjectFile::load(path, errorText, line, upgraded, false, &notes);
    if (!read)
        return nullptr;
    // Held as every project is, but a default project is not the user's change.
    const bool marked = read->updated();
    holdToPages(*read, notes, errorText);
    read->setUpdated(marked);
    read->moveToThread(owner);
    return read;
}

bool AppModel::saveConfiguration(const QString &path, QString *errorText)
{
    return ProjectFile::save(*m_configuration, path, errorText);
}

void AppModel::setMeasurementRunning(QObject *object)
{
    if (object == m_measurementRunning)
        return;
    m_measurementRunning = object;
    emit measurementRunningChanged(object);
}

} // namespace kvo::model
