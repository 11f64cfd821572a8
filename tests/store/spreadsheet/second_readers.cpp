/*
 * Starts outside programs and turns the way they end into success or an error text. Each run
 * passes through one helper that waits for the process, kills it when it overruns and checks its
 * exit, so output is read after the process has ended. The search for a Python interpreter happens
 * once per test program, while soffice is looked up on each call.
 */
#include "second_readers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace pelvora::test {

namespace {

// Caps that only end a hung tool; a loaded machine starts LibreOffice slowly.
constexpr int kToolCapMs = 240000;

// Writes to error on failure alone, so callers must pass a valid pointer and should read it after
// a false result.
bool finished(QProcess& process, QString* error)
{
    if (!process.waitForStarted(kToolCapMs) || !process.waitForFinished(kToolCapMs)) {
        *error = QStringLiteral("%1 did not run: %2").arg(process.program(), process.errorString());
        // The second wait collects the killed process, so the QProcess is not destroyed while it
        // still runs.
        process.kill();
        process.waitForFinished();
        return false;
    }
    // The exit code has meaning after a normal exit only, so a crash is checked first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed (%2): %3")
                     .arg(process.program())
                     .arg(process.exitCode())
                     .arg(QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> openpyxlPython()
{
    // The static keeps the answer, including a miss, because each probe starts an interpreter.
    static const std::optional<QString> found = [] () -> std::optional<QString> {
        QStringList candidates = {QStringLiteral("/usr/bin/python3")};
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!onPath.isEmpty())
            candidates.append(onPath);
        for (const QString& python : candidates) {
            QProcess probe;
            probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            QString ignored;
            // An interpreter that is absent fails to start and one without the module exits with
            // an error; both lead to the next candidate.
            if (finished(probe, &ignored))
                return python;
        }
        return std::nullopt;
    }();
    return found;
}

std::optional<QByteArray> runPython(const QString& python, const QString& script, const QStringList& arguments,
                                    QString* error)
{
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), script} + arguments);
    if (!finished(process, error))
        return std::nullopt;
    return process.readAllStandardOutput();
}

std::optional<QString> libreOffice()
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir,
                            const QString& filterIn, QString* error)
{
    const std::optional<QString> soffice = libreOffice();
    if (!soffice) {
        *error = QStringLiteral("soffice is not installed");
        return false;
    }
    // Must outlive the process, as the directory is deleted with this object; finished() waits
    // before the function returns.
    QTemporaryDir profile;
    QStringList arguments = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                             QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!filterIn.isEmpty())
        arguments << QStringLiteral("--infilter=") + filterIn;
    arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << outDir << files;
    QProcess process;
    process.start(*soffice, arguments);
    return finished(process, error);
}

} // namespace pelvora::test
