#pragma once

#include <QJsonDocument>

namespace kvo::model {
class KvoConfig;
}

namespace kvo::model::writers {

// Turns a configuration into its project-file document. Holds nothing; the configuration must
// not change while it is written.
class KvoJsonWriter
{
public:
    QJsonDocument writeJson(const KvoConfig &config) const;
};

} // namespace kvo::model::writers
