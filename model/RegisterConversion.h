#pragma once

#include "conv/ConvLib.h"

#include <nlohmann/json_fwd.hpp>

#include <QJsonDocument>
#include <QString>

#include <functional>
#include <memory>

namespace kvo::conv {
class ConversionRules;
}

// What the register-file writers share: the line's conversion resources and the rules read from
// them, the configuration in the form the conversion reads, and how a writer runs and words a status.
namespace kvo::model::writers {

// Runs a register-file writer with errorText emptied first; an exception that escapes it becomes
// a failure with the exception's text, so that no writer throws at its caller.
[[nodiscard]] bool runWriter(QString &errorText, const std::function<bool()> &writer);

// Where a product line keeps its three conversion resources.
struct ConversionResources
{
    QString defaults;    // default register image, a DAT file
    QString mapping;     // DAT mapping
    QString translation; // translation rules

    // The resources of a line in the "data" bundle; line is a name of version::DiversityNames.
    [[nodiscard]] static ConversionResources ofLine(const QString &line);
    // Those of this build's line.
    [[nodiscard]] static ConversionResources ofThisLine();
};

// The line's default register image, DAT mapping and translation rules, read on first use and
// then shared by every conversion of the process: the resources never change. Null when one
// cannot be read, with the conversion's status and its last message; a failure is not kept, so the
// next call reads again. Any thread.
[[nodiscard]] std::shared_ptr<const conv::ConversionRules>
conversionRules(const ConversionResources &resources, conv::Status &status, QString &message);

// A configuration's project document (KvoJsonWriter::writeJson) as the conversion reads it.
[[nodiscard]] nlohmann::json conversionInput(const QJsonDocument &document);

// The text of a conversion status for the user: "Failed" for those without a text of their own.
[[nodiscard]] QString statusText(conv::Status status);

} // namespace kvo::model::writers
