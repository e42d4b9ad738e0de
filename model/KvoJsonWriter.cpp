/*
 * Builds a configuration's project document. The root holds one object under "kvo-config", made of
 * identification values, three members that stay empty, and one member for each section layout
 * that has steps, with its content produced from those steps.
 */
#include "model/KvoJsonWriter.h"

#include "model/KvoConfig.h"
#include "model/ProjectSections.h"
#include "model/version.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kvo::model::writers {

QJsonDocument KvoJsonWriter::writeJson(const KvoConfig &config) const
{
    QJsonObject main{
        {QLatin1String("product"), config.product()},
        {QLatin1String("version"), config.version()},
        {QLatin1String("ConfigToolVersion"), version::TARSOLA_VERSION},
        {QLatin1String("Diversity"), version::DiversityNames.value(version::THIS_DIVERSITY)},
        // Kept for the layout of older tools; this one neither fills nor reads them.
        {QLatin1String("AppConfigDebugSignals"), QJsonArray()},
        {QLatin1String("AppConfigListenerParams"), QJsonObject()},
        {QLatin1String("Board"), QJsonObject()},
    };

    for (const SectionLayout &layout : sectionLayouts()) {
        const std::vector<SectionStep> steps = sectionStepsOf(layout.key);
        // A layout with no steps gets no member at all, not an empty one.
        if (steps.empty())
            continue;
        const QJsonObject content = writtenContent(steps, config);
        // The shape decides only the wrapping. An array-shaped section holds its single content
        // object as the array's only element.
        if (layout.shape == SectionShape::Object)
            main.insert(layout.key, content);
        else
            main.insert(layout.key, QJsonArray{content});
    }

    // Every member sits under the single root key "kvo-config", so paths into the document begin
    // there.
    return QJsonDocument(QJsonObject{{QLatin1String("kvo-config"), main}});
}

} // namespace kvo::model::writers
