#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>

// The steps that bring the main object of an older project file up to the current layout, one
// tool version at a time. Each takes the main object ("kvo-config"), appends its notes and
// returns the new main object; none fails, none looks at anything but the JSON.
namespace kvo::model {

using UpgradeStep = std::function<QJsonObject(const QJsonObject &main, QString &notes)>;

QJsonObject upgrade_v1_2_4_to_v1_2_5(const QJsonObject &main, QString &notes);
QJsonObject upgrade_v1_2_5_to_v1_2_6(const QJsonObject &main, QString &notes);
QJsonObject upgrade_v1_2_6_to_v1_3_0(const QJsonObject &main, QString &notes);
QJsonObject upgrade_v1_3_0_to_v1_4_0(const QJsonObject &main, QString &notes);
QJsonObject upgrade_v1_4_0_to_v1_5_0(const QJsonObject &main, QString &notes);

// "ConfigToolVersion" text to the step for a file of that version. The current version has an
// entry that changes nothing, so the reader's upgrade loop always ends on it.
const std::map<QString, UpgradeStep> &autoUpgradeRules();

} // namespace kvo::model
