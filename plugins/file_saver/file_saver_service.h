#pragma once

#include "app/platform/file_saver.h"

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

// Writes the whole file or nothing (a failed write leaves an existing file as it was).
platform::FileSaveResult writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace pelvora::plugins
