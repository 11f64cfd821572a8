#pragma once

#include "app/platform/file_saver.h"

#include <QFileDevice>

namespace pelvora::plugins {

// Saves through a save-as dialog (opened with open() and awaited) and writes the file atomically.
class FileSaverService : public platform::FileSaver {
public:
    QCoro::Task<platform::FileSaveResult> saveFile(QString name, QByteArray bytes, QString extension,
                                                   QString mimeType) override;
};

// The save-as flow of the file saver, shared with PDF sharing. `name` has no extension; only its
// file-name part is used, so a suggestion never chooses the folder.
QCoro::Task<platform::FileSaveResult> saveWithDialog(QString name, QByteArray bytes, QString extension,
                                                     QString mimeType);

// Writes the whole file or nothing (a failed write leaves an existing file as it was). A failure
// says why, in the program's language (fileWriteFailure).
platform::FileSaveResult writeFileAtomically(const QString& path, const QByteArray& bytes);

// The one wording of a file that could not be written, for every save and print to a file, in the
// program's language: `systemError` is the errno of the call that failed (0 when unknown) and
// `kind` what Qt made of it.
QString fileWriteFailure(int systemError, QFileDevice::FileError kind);

} // namespace pelvora::plugins
