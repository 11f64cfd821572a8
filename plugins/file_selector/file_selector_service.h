#pragma once

#include "app/platform/file_selector.h"

namespace pelvora::plugins {

// Picks a file through an open dialog (opened with open() and awaited) and reads it whole.
class FileSelectorService : public platform::FileSelector {
public:
    QCoro::Task<std::optional<platform::PickedFile>> pickFile(QStringList allowedExtensions) override;
};

// Reads the chosen file; throws FileSelectorError when it cannot.
platform::PickedFile readPickedFile(const QString& path);

} // namespace pelvora::plugins
