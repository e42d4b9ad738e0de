#pragma once

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>

namespace kvo::model {

// Turns a parsed project file into a new configuration, after checking its product line,
// product and versions and upgrading files of older tool versions. Messages for the user are
// appended to the caller's text; a read that fails returns null and the caller keeps its own
// configuration.
class KvoJsonReader
{
public:
    // Format number ("version") to the tool version that can read it; empty in this build.
    static const QMap<int32_t, int32_t> historyJsonToCfgTool;
    static const std::set<int32_t> supportedVersions;

    KvoJsonReader();
    ~KvoJsonReader();
    KvoJsonReader(const KvoJsonReader &) = delete;
    KvoJsonReader &operator=(const KvoJsonReader &) = delete;

    // expectedDiversity: the build's line name; when empty the line is not checked. checkVersion
    // false skips the product, tool version, upgrade and format number checks (built-in
    // defaults). upgraded tells whether an upgrade step changed the file's tool version. The
    // result has no parent and was marked updated by the reading itself. Values that the
    // configuration cannot keep as the file holds them are listed in notes(), not in errorText:
    // later steps of a load may change them again, and the warning names each value once.
    [[nodiscard]] std::unique_ptr<KvoConfig> readJson(const QJsonDocument &document, QString &errorText,
                                                      const QString &expectedDiversity, bool &upgraded,
                                                      bool checkVersion);

    // The product and tool version checks, then the upgrade steps, which replace main.
    [[nodiscard]] bool readJsonVerifyVersion(QJsonObject &main, QString &errorText, bool &upgraded,
                                             bool checkVersion) const;
    // The format number check.
    [[nodiscard]] bool readJsonSupportVersion(const QJsonObject &main, QString &errorText,
                                              bool checkVersion) const;

    // The values the last readJson() changed.
    const ReadNotes &notes() const { return m_notes; }

    // Off: each section is read but not compared with what a save writes for it, so notes() holds
    // only what the reading steps noted. On unless a benchmark turns it off to measure what the
    // comparison costs; for every reader of the process.
    static void setComparesSections(bool compares);

private:
    void readSettingsSections(const QJsonObject &main, QString &errorText) const;
    void readWLCSpecificSettings(const QJsonObject &main) const;

    // The configuration being read; a failed read keeps it until the next call.
    std::unique_ptr<KvoConfig> m_config;
    mutable ReadNotes m_notes; // of the configuration being read
};

} // namespace kvo::model
