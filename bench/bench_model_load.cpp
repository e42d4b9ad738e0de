// Loading a project into the application model: the generic default project, as at every start,
// a project of tool version 1.2.4, which passes through every upgrade step on its way in, and
// hand-edited projects that repeat a key in every element of a long list (the sizes are the
// program's arguments, one million by default), which the load warning reports.

#include "BenchHarness.h"

#include "model/AppModel.h"
#include "model/databundle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int RUNS = 500;
const QString GENERIC = QStringLiteral(":/data/app_default_values_mox.json");

QJsonObject sectionElement(const QJsonObject &main, const QString &section)
{
    return main.value(section).toArray().at(0).toObject();
}

void setSectionElement(QJsonObject &main, const QString &section, const QJsonObject &element)
{
    main[section] = QJsonArray{element};
}

// The generic default project in the layout of tool version 1.2.4, with a member for every step
// to change.
QByteArray projectOf124(const QByteArray &generic)
{
    QJsonObject main = QJsonDocument::fromJson(generic).object().value("kvo-config").toObject();
    main["ConfigToolVersion"] = "1.2.4";
    main.remove("AppConfigListenerOemParams");

    QJsonObject cardMode = sectionElement(main, "CardMode_settings");
    cardMode["CwMod"] = cardMode.take("CwModRp");
    cardMode.remove("CwModHp");
    cardMode.remove("ALM_PowerAverage");
    cardMode.remove("ALM_PowerThreshold");
    cardMode["GainIdx"] = "1";
    setSectionElement(main, "CardMode_settings", cardMode);

    QJsonObject tx = sectionElement(main, "TX_settings");
    QJsonObject setting1 = tx.value("Transmitter_Setting1").toObject();
    setting1.remove("PowerAmplifierMode");
    setting1.remove("MaxAntennaVoltage");
    tx["Transmitter_Setting1"] = setting1;
    QJsonObject lpcd = tx.value("Transmitter_LPCD").toObject();
    lpcd.remove("GainCalibrationThreshold");
    lpcd["AveragingIdx"] = "2";
    lpcd["Gain"] = "3";
    tx["Transmitter_LPCD"] = lpcd;
    QJsonObject icd = tx.value("Transmitter_ICD").toObject();
    icd.remove("GainCalibrationThreshold");
    icd["AverageIdx"] = "2";
    icd["Gain"] = "3";
    tx["Transmitter_ICD"] = icd;
    setSectionElement(main, "TX_settings", tx);

    QJsonObject rx = sectionElement(main, "RX_settings");
    for (auto type = rx.begin(); type != rx.end(); ++type) {
        QJsonObject settings = type.value().toObject();
        settings["Gain"] = "6dB";
        type.value() = settings;
    }
    setSectionElement(main, "RX_settings", rx);

    return QJsonDocument(QJsonObject{{"kvo-config", main}}).toJson();
}

// A project with a list of count objects, each naming one key twice: count repeated paths, each
// one of its own.
QByteArray projectRepeating(const QByteArray &project, qsizetype count)
{
    QByteArray text = QJsonDocument::fromJson(project).toJson(QJsonDocument::Compact);
    const QByteArray main = "{\"kvo-config\":{";
    if (!text.startsWith(main))
        return {};
    QByteArray list = "\"HandEdited\":[";
    list.reserve(list.size() + count * 14 + 2);
    for (qsizetype i = 0; i < count; ++i)
        list += i == 0 ? "{\"k\":0,\"k\":1}" : ",{\"k\":0,\"k\":1}";
    list += "],";
    return text.insert(main.size(), list);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The reader logs the absent wireless-charging sections of every load.
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.model.warning=false\nkvo.model.debug=false"));
    kvo::model::initDataBundle();
    kvo::model::AppModel model;

    QFile generic(GENERIC);
    QTemporaryDir dir;
    if (!generic.open(QIODevice::ReadOnly) || !dir.isValid()) {
        std::fprintf(stderr, "cannot read the generic default project or make a temporary folder\n");
        return 1;
    }
    const QString oldProject = dir.filePath("project-1.2.4.vltmox");
    QFile file(oldProject);
    const QByteArray content = projectOf124(generic.readAll());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(oldProject));
        return 1;
    }
    file.close();

    QString errorText;
    bool upgraded = false;
    if (!model.loadDefaultConfiguration() ||
        !model.loadConfiguration(oldProject, errorText, upgraded, QStringLiteral("MOX"), true) || !upgraded) {
        std::fprintf(stderr, "the projects do not load as expected: %s\n", qPrintable(errorText));
        return 1;
    }

    bool failed = false;
    kvo::bench::measure("generic default project (loadDefaultConfiguration)", RUNS,
                        [&] { failed |= !model.loadDefaultConfiguration(); });
    kvo::bench::measure("1.2.4 project through every upgrade step", RUNS, [&] {
        errorText.clear();
        failed |= !model.loadConfiguration(oldProject, errorText, upgraded, QStringLiteral("MOX"), true) ||
                  !upgraded;
    });
    if (failed) {
        std::fprintf(stderr, "a load failed while measured\n");
        return 1;
    }

    QList<qsizetype> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QByteArray(argv[i]).toLongLong());
    if (counts.isEmpty())
        counts.append(1000000);
    const QString repeating = dir.filePath("repeating.vltmox");
    for (const qsizetype count : std::as_const(counts)) {
        QFile edited(repeating);
        const QByteArray text = projectRepeating(content, count);
        if (text.isEmpty() || !edited.open(QIODevice::WriteOnly) || edited.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(repeating));
            return 1;
        }
        edited.close();
        // Measured once: a scan that compares each path with all found before takes hours here.
        QElapsedTimer timer;
        timer.start();
        errorText.clear();
        const bool loaded =
            model.loadConfiguration(repeating, errorText, upgraded, QStringLiteral("MOX"), true);
        std::printf("%-48s %9.3f ms  (%lld bytes)\n",
                    qPrintable(QStringLiteral("project repeating %1 keys").arg(count)),
                    double(timer.nsecsElapsed()) / 1e6, static_cast<long long>(text.size()));
        if (!loaded || !errorText.contains(QLatin1String("same key more than once"))) {
            std::fprintf(stderr, "the repeating project does not load as expected\n");
            return 1;
        }
    }
    return 0;
}
