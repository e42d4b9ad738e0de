#pragma once

#include "conv/ConvLib.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <string>

namespace kvo::model::writers {

// A copy of a resource in a new temporary file: templateName names the file, to which a unique
// part is added. The file lives as long as the returned object. An unreadable resource leaves the
// copy empty, which the conversion reading it reports.
[[nodiscard]] std::unique_ptr<QTemporaryFile> createTemporaryFileFromResource(const QString &templateName,
                                                                              const QString &resourcePath);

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

// The inputs of conversion runs, the configuration and copies of the line's resources, as files
// in a folder of their own that only this user can enter (mode 0700). Everything is removed with
// the object, whatever the outcome.
class TemporaryConversionFiles
{
public:
    explicit TemporaryConversionFiles(const ConversionResources &resources);

    // Copies the resources and writes the configuration's project document. False, with a text
    // for the user, when the folder or the configuration's file cannot be made.
    [[nodiscard]] bool prepare(const QByteArray &configuration, QString &errorText);

    // Runs one conversion on fresh streams of the files; the written bytes land in output.
    [[nodiscard]] conv::Status convert(conv::FileFormat format, const conv::MetaData &metaData,
                                       const conv::MessageCallback &callback, std::string &output) const;

    [[nodiscard]] QString configurationFileName() const;
    [[nodiscard]] QString mappingFileName() const;
    [[nodiscard]] QString translationFileName() const;

private:
    ConversionResources m_resources;
    QTemporaryDir m_folder;
    std::unique_ptr<QTemporaryFile> m_defaults;
    std::unique_ptr<QTemporaryFile> m_mapping;
    std::unique_ptr<QTemporaryFile> m_translation;
    std::unique_ptr<QTemporaryFile> m_configuration;
};

} // namespace kvo::model::writers
