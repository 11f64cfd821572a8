#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>

#include <stdexcept>

namespace pelvora::platform {

// Media types the callers hand to the file saver.
namespace MimeType {
inline constexpr QLatin1String pdf{"application/pdf"};
inline constexpr QLatin1String png{"image/png"};
inline constexpr QLatin1String jpeg{"image/jpeg"};
inline constexpr QLatin1String csv{"text/csv"};
inline constexpr QLatin1String xlsx{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"};
inline constexpr QLatin1String text{"text/plain"};
// The saver's generic type, for anything else.
inline constexpr QLatin1String other{"application/octet-stream"};
} // namespace MimeType

// The three outcomes of saving: saved at a path, cancelled by the user, or failed with a message.
class FileSaveResult {
public:
    enum class Status { Saved, Cancelled, Failed };

    // Cancelled.
    FileSaveResult() = default;

    static FileSaveResult saved(QString path) { return {Status::Saved, std::move(path), {}}; }
    static FileSaveResult cancelled() { return {Status::Cancelled, {}, {}}; }
    static FileSaveResult failed(QString message) { return {Status::Failed, {}, std::move(message)}; }

    Status status() const { return st; }
    bool isSaved() const { return st == Status::Saved; }
    bool isCancelled() const { return st == Status::Cancelled; }
    bool isFailed() const { return st == Status::Failed; }
    // Where the file went; empty unless saved.
    const QString& path() const { return savedPath; }
    // Why saving failed; empty unless failed.
    const QString& message() const { return failure; }

    friend bool operator==(const FileSaveResult&, const FileSaveResult&) = default;

private:
    FileSaveResult(Status status, QString path, QString message)
        : st(status), savedPath(std::move(path)), failure(std::move(message)) {}

    Status st = Status::Cancelled;
    QString savedPath;
    QString failure;
};

// Saves bytes under a suggested name. Where the file goes (and whether the user is asked) is the
// platform's matter; on the desktop a save-as dialog opens.
class FileSaver {
public:
    virtual ~FileSaver() = default;
    // `name` is the suggested file name without extension; `extension` has no dot and is added to
    // the name; `mimeType` is one of MimeType or any other media type. Never throws: a failure is a
    // Failed result.
    virtual QCoro::Task<FileSaveResult> saveFile(QString name, QByteArray bytes, QString extension,
                                                 QString mimeType) = 0;
};

} // namespace pelvora::platform
