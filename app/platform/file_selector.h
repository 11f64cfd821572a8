#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace pelvora::platform {

// A chosen file could not be read.
class FileSelectorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PickedFile {
    QString name;     // file name without folder, as the user sees it
    QByteArray bytes; // the whole content
    QString path;     // where it was read from (for display only)
};

// The extensions of the picker's image kind.
inline QStringList imageFileExtensions()
{
    return {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
            QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp")};
}

// Lets the user pick one file and gives its bytes.
class FileSelector {
public:
    virtual ~FileSelector() = default;
    // `allowedExtensions` without dots (e.g. {"csv", "xlsx"}); empty allows every file. Gives
    // std::nullopt when the user cancelled; throws FileSelectorError when the chosen file cannot
    // be read.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QStringList allowedExtensions) = 0;
};

} // namespace pelvora::platform
