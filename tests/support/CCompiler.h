#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The system's C compiler, for the tests of the C files the tool writes: "cc", "gcc" or "clang",
// found at run time; empty when none is installed.
inline QString systemCCompiler()
{
    for (const QString &name : {QStringLiteral("cc"), QStringLiteral("gcc"), QStringLiteral("clang")}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Checks the syntax of a C source or header, with the warnings of -Wall as errors (firmware builds
// often make them so), in the file's own folder so that its includes find their neighbours. Empty
// when it compiled; else what the compiler said.
inline QString cSyntaxErrors(const QString &compiler, const QString &file)
{
    const QFileInfo info(file);
    QProcess process;
    process.setWorkingDirectory(info.absolutePath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(compiler,
                  {QStringLiteral("-fsyntax-only"), QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                   QStringLiteral("-x"), QStringLiteral("c"), info.fileName()});
    if (!process.waitForFinished(-1))
        return compiler + QStringLiteral(" did not run: ") + process.errorString();
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return output.isEmpty() ? compiler + QStringLiteral(" failed") : output;
    return {};
}
