#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>

namespace kvo::model {

// Reads a project file's text in one pass into the document the project reader takes, and finds
// the members the text names more than once, which the document itself cannot show: like
// QJsonDocument::fromJson it keeps the last value of a repeated key.
class ProjectDocumentParser
{
public:
    // Deeper nesting is refused, as QJsonDocument refuses it.
    static constexpr size_t MAX_DEPTH = 1024;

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
