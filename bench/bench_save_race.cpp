// Saves of one file that meet, as two tool windows, or the tool and a script, saving one project at
// the same moment: whether every save goes through, and whether a save told "saved" had its bytes
// in place.
//
// 1. Rounds of two writers, on two threads, that have their new files ready and commit them over
//    one target at the same instant. A round is wrong when the target then holds neither writer's
//    bytes, or the bytes of a writer that was told its save failed. Beside it, the commit's median
//    time when the two meet and when one writer commits alone (the floor).
// 2. Processes that save one project through ProjectFile::save in a loop for some seconds, each
//    alternating between two configurations; then the target must be one of the two whole files.
// After each part, the files left beside the target.
//
//     bench_save_race [rounds, 3000] [seconds, 10] [processes, 2] [folder, a fresh temporary one]
//
// The folder decides the file system under test.

#include "BenchHarness.h"
#include "SaveBench.h"
#include "model/AtomicFileWriter.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMap>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using kvo::bench::readAll;
using kvo::model::AtomicFileWriter;
using Clock = std::chrono::steady_clock;

namespace {

// The size of a project file of the default project.
constexpr qsizetype FILE_SIZE = 40 * 1024;

// The entries of folder other than the target.
QStringList besides(const QString &folder, const QString &target)
{
    QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(target);
    return left;
}

void printLeft(const char *part, const QStringList &left)
{
    std::printf("%s: files left beside the target %lld%s%s\n", part, static_cast<long long>(left.size()),
                left.isEmpty() ? "" : ": ", qPrintable(left.mid(0, 10).join(QStringLiteral(", "))));
}

void printErrors(const QMap<QString, int> &errors)
{
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        std::printf("    %6d x %s\n", it.value(), qPrintable(it.key()));
}

// Part 1. Returns false when a round was wrong.
bool commitRounds(const QString &folder, int rounds)
{
    const QString target = QDir(folder).filePath(QStringLiteral("project.vltmox"));
    std::array<QByteArray, 2> bytes;
    std::array<bool, 2> saved{};
    std::array<QString, 2> errors;
    std::array<std::vector<double>, 2> commitUs;
    bool both = true; // false: the floor, writer 0 alone
    int round = 0;
    std::barrier sync(3);
    const auto writer = [&](int index) {
        for (;;) {
            sync.arrive_and_wait(); // the round is set, or the run is over
            if (round < 0)
                return;
            const bool takesPart = both || index == 0;
            AtomicFileWriter file(target);
            const bool ready =
                !takesPart || (file.open() && file.write(bytes[size_t(index)]) && file.finish());
            sync.arrive_and_wait(); // both are ready: commit at once
            if (takesPart) {
                const auto start = Clock::now();
                saved[size_t(index)] = ready && file.commit();
                commitUs[size_t(index)].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                errors[size_t(index)] = file.errorString();
            }
            sync.arrive_and_wait(); // the round is done
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    const auto runRound = [&](int number) {
        for (size_t i = 0; i < 2; ++i) {
            bytes[i] =
                "writer " + QByteArray::number(qulonglong(i)) + " round " + QByteArray::number(number) + '\n';
            bytes[i] = bytes[i].leftJustified(FILE_SIZE, char('a' + i));
            saved[i] = false;
        }
        round = number;
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        sync.arrive_and_wait();
    };

    // The floor: one writer commits alone over an existing target.
    both = false;
    for (int i = 0; i < std::min(rounds, 1000); ++i)
        runRound(i);
    const double aloneUs = kvo::bench::median(commitUs[0]);
    commitUs = {};

    both = true;
    int failed = 0;
    int wrong = 0;
    QMap<QString, int> failures;
    for (int i = 0; i < rounds; ++i) {
        runRound(i);
        const QByteArray result = readAll(target);
        bool right = false;
        for (size_t k = 0; k < 2; ++k) {
            if (!saved[k]) {
                ++failed;
                ++failures[errors[k]];
            }
            right = right || (saved[k] && result == bytes[k]);
        }
        // No save went through: the target must be as it was, which is some earlier round's file.
        if (!right && (saved[0] || saved[1] || result.size() != FILE_SIZE))
            ++wrong;
    }
    round = -1;
    sync.arrive_and_wait();
    first.join();
    second.join();

    std::vector<double> all = commitUs[0];
    all.insert(all.end(), commitUs[1].begin(), commitUs[1].end());
    const double metUs = kvo::bench::median(all);
    std::printf("two writers, one target: rounds %d  failed saves %d of %d  wrong rounds %d\n", rounds,
                failed, 2 * rounds, wrong);
    printErrors(failures);
    std::printf("commit: median %.1f us when two meet, %.1f us alone (floor): %.2fx\n", metUs, aloneUs,
                metUs / aloneUs);
    printLeft("two writers", besides(folder, QStringLiteral("project.vltmox")));
    return wrong == 0;
}

// Part 2. Returns false when the target ended neither whole file.
bool processLoops(const QString &folder, int seconds, int processes)
{
    const QString target = QDir(folder).filePath(QStringLiteral("project.vltmox"));
    const std::array<std::unique_ptr<kvo::model::KvoConfig>, 2> configs{kvo::bench::defaultProject(),
                                                                        kvo::bench::defaultProject(true)};
    if (!configs[0] || !configs[1])
        return false;
    // The two whole files, as a save of each writes them.
    std::array<QByteArray, 2> complete;
    for (size_t i = 0; i < 2; ++i) {
        if (!kvo::model::ProjectFile::save(*configs[i], target))
            return false;
        complete[i] = readAll(target);
    }

    std::vector<pid_t> children;
    std::vector<int> reports;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (int p = 0; p < processes; ++p) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return false;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            int saves = 0;
            QMap<QString, int> failures;
            while (Clock::now() < deadline) {
                QString errorText;
                if (!kvo::model::ProjectFile::save(*configs[size_t(saves % 2)], target, &errorText))
                    ++failures[errorText];
                ++saves;
            }
            QByteArray report = QByteArray::number(saves) + '\n';
            for (auto it = failures.cbegin(); it != failures.cend(); ++it)
                report += QByteArray::number(it.value()) + ' ' + it.key().toUtf8() + '\n';
            std::ignore = ::write(pipeEnds[1], report.constData(), size_t(report.size()));
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        children.push_back(child);
        reports.push_back(pipeEnds[0]);
    }
    int saves = 0;
    int failed = 0;
    QMap<QString, int> failures;
    for (size_t p = 0; p < children.size(); ++p) {
        QByteArray report;
        char buffer[4096];
        for (ssize_t n; (n = ::read(reports[p], buffer, sizeof buffer)) > 0;)
            report.append(buffer, n);
        ::close(reports[p]);
        int status = 0;
        ::waitpid(children[p], &status, 0);
        const QList<QByteArray> lines = report.split('\n');
        saves += lines.value(0).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype space = lines[i].indexOf(' ');
            if (space > 0) {
                failed += lines[i].left(space).toInt();
                failures[QString::fromUtf8(lines[i].mid(space + 1))] += lines[i].left(space).toInt();
            }
        }
    }
    const QByteArray result = readAll(target);
    const bool whole = result == complete[0] || result == complete[1];
    std::printf("%d processes through ProjectFile::save for %d s: saves %d  failed %d (%.3f%%)  target %s\n",
                processes, seconds, saves, failed, saves > 0 ? 100.0 * failed / saves : 0.0,
                whole ? "whole" : "NEITHER WHOLE FILE");
    printErrors(failures);
    printLeft(qPrintable(QString::number(processes) + " processes"),
              besides(folder, QStringLiteral("project.vltmox")));
    return whole;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.model.warning=false"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
    const int seconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;
    const int processes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    QTemporaryDir temporary;
    const QString base = argc > 4 ? QString::fromLocal8Bit(argv[4]) : temporary.path();
    kvo::model::initDataBundle();

    std::printf("folder %s\n", qPrintable(base));
    const QString roundsFolder = QDir(base).filePath(QStringLiteral("rounds"));
    const QString loopsFolder = QDir(base).filePath(QStringLiteral("loops"));
    if (!QDir().mkpath(roundsFolder) || !QDir().mkpath(loopsFolder)) {
        std::fprintf(stderr, "cannot make the folders in %s\n", qPrintable(base));
        return 1;
    }
    bool right = commitRounds(roundsFolder, rounds);
    if (seconds > 0)
        right = processLoops(loopsFolder, seconds, processes) && right;
    return right ? 0 : 1;
}
