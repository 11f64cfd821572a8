#pragma once

// Other programs that read and write spreadsheets, for checking our files against them: Debian's
// openpyxl and LibreOffice. Each finder gives none when the tool is not on this machine, and the
// check then skips saying so.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora::test {

// An interpreter that imports openpyxl: /usr/bin/python3 first (Debian's package installs there),
// then the first python3 on PATH, which may be a private one without it.
std::optional<QString> openpyxlPython();

// Runs the interpreter on a script with arguments; the standard output, or none (with the reason
// in *error) when it fails.
std::optional<QByteArray> runPython(const QString& python, const QString& script, const QStringList& arguments,
                                    QString* error);

// The soffice program of LibreOffice, or none.
std::optional<QString> libreOffice();

// Converts every file to `format` into `outDir` with soffice, in a private profile so that tests
// running side by side never share one. `filterIn` is the --infilter value when not empty.
bool convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir,
                            const QString& filterIn, QString* error);

} // namespace pelvora::test
