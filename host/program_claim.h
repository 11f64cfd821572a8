#pragma once

// One program per data folder. The preferences file, the keyring entries and the offline stores
// were built for one writer of a user: the program takes a lock on its data folder before anything
// is read, and a later start on the same folder hands its arguments to the program that holds it
// and ends.
#include "app/platform/file_lock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace pelvora::host {

// Where the program keeps its data: the folder of the preferences file.
QString dataFolder();

// The local server's name for a data folder: a hash of its path, so any folder gives a name of
// the same few safe characters; in the user's own runtime folder where there is one.
QString programServerName(const QString& folder);

// "Pelvora is already running…" in the language the user chose in the program (read from the
// preferences file without writing to it), else in the system's.
QString alreadyRunningMessage(const QString& folder);

// The lock held by the running program, and its door for later starts.
class DataFolderClaim : public QObject {
public:
    enum class Outcome {
        claimed,     // this start is the folder's program
        handedOver,  // the running program took the arguments; this start ends
        notAnswering // a program holds the folder and did not answer in time
    };

    static constexpr std::chrono::milliseconds answerLimit{3000};

    // Tries the lock on `folder` at once (the operating system's: nothing is written to disk).
    // Made before the application object.
    explicit DataFolderClaim(const QString& folder);
    ~DataFolderClaim() override;

    // Once the application object is made: the lock taken, or `arguments` handed to the program
    // that holds it. Keep the claim for as long as the program runs when it is claimed.
    Outcome settle(const QStringList& arguments);

    // Opens the door for later starts, which wait for it within their limit; each one's arguments
    // reach `laterStart`.
    void listen(std::function<void(const QStringList&)> laterStart);

private:
    void accept();

    QString folder;
    platform::FileLock lock;
    bool claimedAtOnce = false;
    QLocalServer server;
    std::function<void(const QStringList&)> laterStart;
};

} // namespace pelvora::host
