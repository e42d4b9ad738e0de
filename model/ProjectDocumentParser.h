#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>

namespace kvo::model {

// Reads a project file's text into the document the project reader takes, with
// QJsonDocument::fromJson, which every stored file was read with; and finds the members the text
// names more than once, which the document itself cannot show: it keeps the last value of a
// repeated key.
class ProjectDocumentParser
{
public:
    struct Result
    {
        QJsonDocument document; // null unless the text is a JSON object or array
        QStringList
            repeated; // the paths ("/kvo-config/AppConfig") of the first repeated members, in the order met
        qsizetype repeatedCount = 0; // how many paths are repeated in all
    };

    // namedPaths: how many repeated paths to name at most.
    [[nodiscard]] static Result parse(const QByteArray &text, qsizetype namedPaths);
};

} // namespace kvo::model
