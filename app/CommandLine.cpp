/*
 * Parses the real command line with QCommandLineParser, then tries each stored argument after it
 * and keeps only what the parser accepts. The accepted list is parsed once more so the parser's
 * state matches it. The fields are then read from that state; the applied and ignored stored
 * arguments are kept for reportStoredArguments.
 */
#include "app/CommandLine.h"

#include "model/version.h"
#include "ui/logging.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <tuple>

namespace kvo::ui {

CommandLine::CommandLine(const QStringList &arguments, const QStringList &stored)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(version::TARSOLA_PRODUCT_NAME);
    const QCommandLineOption outputFile({QStringLiteral("o"), QStringLiteral("output-file")},
                                        tr("write debug output information into a file"),
                                        QStringLiteral("debugFile"));
    const QCommandLineOption withDebug({QStringLiteral("w"), QStringLiteral("with-debug")},
                                       tr("output of debug informations"));
    const QCommandLineOption hipLog({QStringLiteral("e"), QStringLiteral("enable-hip-log")},
                                    tr("write HIP messages into debug file"));
    const QCommandLineOption fullScreen({QStringLiteral("f"), QStringLiteral("fullscreen")},
                                        tr("set application to full screen"));
    const QCommandLineOption useDat(QStringLiteral("use-dat"), tr("use the given .dat file"),
                                    QStringLiteral("forcedDatFile"));
    parser.addOptions({outputFile, withDebug, hipLog, fullScreen, useDat});

    // process() repeats the parse, shows the parser's error and ends the program, so only a valid
    // real command line gets past here.
    if (!parser.parse(arguments))
        parser.process(arguments);

    // A value option takes the stored entry after it as its value.
    QStringList accepted;
    for (qsizetype i = 0; i < stored.size();) {
        // Example: with stored ["-o", "log.txt", "-x"], "-o" alone fails for lack of a value, so
        // "-o log.txt" is tried and applied as one entry. "-x" fails alone and has no second
        // entry, so it is ignored with its reason. A stored entry that is not an option parses as
        // a file name.
        const QStringList one = stored.mid(i, 1);
        if (parser.parse(arguments + accepted + one)) {
            accepted += one;
            m_applied.append(one.join(QLatin1Char(' ')));
            ++i;
            continue;
        }
        // Taken now, from the one-entry attempt, because the two-entry parse would overwrite it.
        const QString reason = parser.errorText();
        const QStringList two = stored.mid(i, 2);
        if (two.size() == 2 && parser.parse(arguments + accepted + two)) {
            accepted += two;
            m_applied.append(two.join(QLatin1Char(' ')));
            i += 2;
            continue;
        }
        m_ignored.append(QStringLiteral("%1 (%2)").arg(stored.at(i), reason));
        ++i;
    }
    // The loop's last attempt may have failed and left the parser in that state; this parse
    // restores the accepted one. Since stored entries come after the real ones, value() returns
    // the stored value for a repeated option.
    std::ignore = parser.parse(arguments + accepted); // succeeds: built from lists that did

    for (QString file : parser.positionalArguments()) {
        // Backslashes become slashes first; a relative name resolves against the current
        // directory.
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        m_files.append(QFileInfo(file).absoluteFilePath());
    }
    m_hipLogEnabled = parser.isSet(hipLog);
    m_fullScreen = parser.isSet(fullScreen);
    m_withDebug = parser.isSet(withDebug);
    if (parser.isSet(outputFile))
        m_outputFile = parser.value(outputFile);
    if (parser.isSet(useDat))
        m_forcedDatFile = parser.value(useDat);
}

void CommandLine::reportStoredArguments() const
{
    // Applied entries are logged as info, then ignored ones as warnings.
    for (const QString &argument : m_applied)
        qCInfo(lcUi).noquote() << "Stored argument applied:" << argument;
    for (const QString &argument : m_ignored)
        qCWarning(lcUi).noquote() << "Stored argument ignored:" << argument;
}

} // namespace kvo::ui
