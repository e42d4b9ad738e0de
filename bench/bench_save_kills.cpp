// Saves killed at random moments, as a user's kill -9 or a power cut meets them: how many files the
// interrupted saves leave beside their targets, and whether every target is still a complete old
// or new file. For the project save, the DAT export and the C export in turn, a child process
// saves in a loop, alternating between two configurations, and is killed with SIGKILL after a
// random delay spread over two saves; then the folder is looked at.
//
//     bench_save_kills [kills per writer, 200] [folder, a fresh temporary one]
//
// The folder decides the file system under test (O_TMPFILE or not).

#include "SaveBench.h"
#include "model/KvoConfig.h"
#include "model/KvoRfCFilesWriter.h"
#include "model/KvoRfDatWriter.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

using kvo::bench::readAll;
using kvo::model::KvoConfig;

namespace {

// Writes one of the two configurations into a folder; false when the write failed.
using Save = std::function<bool(KvoConfig &, const QString &folder)>;

struct Writer
{
    const char *name;
    QStringList targets; // the files a save writes, in its folder
    Save save;
};

// One writer, kills times. Returns false when a target was found neither old nor new.
bool run(const Writer &writer, KvoConfig &first, KvoConfig &second, const QString &base, int kills,
         std::mt19937 &random)
{
    const QString folder = QDir(base).filePath(QString::fromLatin1(writer.name));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return false;
    }
    // The bytes a complete save of either configuration leaves, per target.
    std::vector<QList<QByteArray>> complete(size_t(writer.targets.size()));
    using Clock = std::chrono::steady_clock;
    std::vector<double> savesUs;
    for (KvoConfig *config : {&first, &second, &first, &second, &first}) {
        const auto start = Clock::now();
        if (!writer.save(*config, folder)) {
            std::fprintf(stderr, "%s: the save failed\n", writer.name);
            return false;
        }
        savesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        for (qsizetype i = 0; i < writer.targets.size(); ++i) {
            const QByteArray bytes = readAll(QDir(folder).filePath(writer.targets.at(i)));
            if (!complete[size_t(i)].contains(bytes))
                complete[size_t(i)].append(bytes);
        }
    }
    std::sort(savesUs.begin(), savesUs.end());
    const double saveUs = savesUs[savesUs.size() / 2];
    std::uniform_real_distribution<double> delay(0, 2 * saveUs);

    int broken = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int ready[2];
        if (::pipe(ready) != 0) {
            std::perror("pipe");
            return false;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("fork");
            return false;
        }
        if (child == 0) {
            // The first saves of a forked process copy the pages they touch; the kill falls among
            // the saves after them.
            std::ignore = writer.save(first, folder);
            std::ignore = writer.save(second, folder);
            std::ignore = ::write(ready[1], "r", 1);
            for (;;) {
                std::ignore = writer.save(first, folder);
                std::ignore = writer.save(second, folder);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        std::ignore = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (qsizetype i = 0; i < writer.targets.size(); ++i) {
            if (!complete[size_t(i)].contains(readAll(QDir(folder).filePath(writer.targets.at(i)))))
                ++broken;
        }
    }
    QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &target : writer.targets)
        left.removeAll(target);
    // A complete file left over was linked and not yet renamed; a partial one was written under a name.
    int completeLeft = 0;
    for (const QString &name : std::as_const(left)) {
        const QByteArray bytes = readAll(QDir(folder).filePath(name));
        completeLeft +=
            std::any_of(complete.begin(), complete.end(),
                        [&bytes](const QList<QByteArray> &files) { return files.contains(bytes); });
    }
    std::printf(
        "%-12s save %6.0f us  kills %4d  files left beside the targets %4lld (complete %lld)  targets "
        "neither old nor new %d\n",
        writer.name, saveUs, kills, static_cast<long long>(left.size()), static_cast<long long>(completeLeft),
        broken);
    if (!left.isEmpty() && left.size() <= 10)
        std::printf("%-12s left: %s\n", "", qPrintable(left.join(QStringLiteral(", "))));
    return broken == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.model.warning=false"));
    const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir temporary;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();

    kvo::model::initDataBundle();
    auto first = kvo::bench::defaultProject();
    auto second = kvo::bench::defaultProject(true);
    if (!first || !second)
        return 1;

    const std::vector<Writer> writers = {
        {"project save",
         {QStringLiteral("project.vltmox")},
         [](KvoConfig &config, const QString &folder) {
             return kvo::model::ProjectFile::save(config,
                                                  QDir(folder).filePath(QStringLiteral("project.vltmox")));
         }},
        {"DAT export",
         {QStringLiteral("NSC_RF_CONFIG.dat")},
         [](KvoConfig &config, const QString &folder) {
             QString error;
             return kvo::model::writers::writeRFDatFile(
                 config, QDir(folder).filePath(QStringLiteral("NSC_RF_CONFIG.dat")), error, {});
         }},
        {"C export",
         {QStringLiteral("kvo_NSC_RfConfigVal.c"), QStringLiteral("kvo_NSC_RfConfigVal.h")},
         [](KvoConfig &config, const QString &folder) {
             QString error;
             return kvo::model::writers::writeRfCFiles(config, folder, error, {});
         }},
    };
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::printf("folder %s, seed %u\n", qPrintable(base), seed);
    bool whole = true;
    for (const Writer &writer : writers)
        whole = run(writer, *first, *second, base, kills, random) && whole;
    return whole ? 0 : 1;
}
