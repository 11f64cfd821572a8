#include "host/program_claim.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

namespace pelvora::host {

namespace {

constexpr quint32 kHandOverVersion = 1;
constexpr char kAnswered = '1';
// A later start sends a few arguments; anything larger is not one.
constexpr qint64 kLargestHandOver = 1 << 20;

std::filesystem::path lockPath(const QString& folder)
{
    const QString path = folder + QStringLiteral("/pelvora.lock");
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toStdWString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// The language code the program stored ("ar" or "en"), read through a read-only connection that
// gives up at once where the file is busy or absent.
QString storedLanguage(const QString& folder)
{
    const QString path = folder + QStringLiteral("/pelvora.sqlite");
    if (!QFileInfo::exists(path))
        return {};
    sqlite3* db = nullptr;
    QString language;
    if (sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = 'app_locale_code' AND type = 'string'", -1,
                               &query, nullptr)
                == SQLITE_OK
            && sqlite3_step(query) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            language = QString::fromUtf8(text ? text : "");
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return language;
}

// The program's own choice when no language is stored: the first of the system's languages,
// English only when it is English.
bool englishWanted(const QString& folder)
{
    const QString stored = storedLanguage(folder);
    if (stored == QLatin1String("en") || stored == QLatin1String("ar"))
        return stored == QLatin1String("en");
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale first = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    return first.language() == QLocale::English;
}

QByteArray handOverBytes(const QStringList& arguments)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kHandOverVersion << arguments;
    return bytes;
}

enum class HandOver { answered, noServer, noAnswer };

HandOver handOver(const QString& name, const QStringList& arguments, const QDeadlineTimer& deadline)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(std::max<qint64>(0, deadline.remainingTime()))))
        return HandOver::noServer;
    socket.write(handOverBytes(arguments));
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(deadline.remainingTime())))
            return socket.read(1) == QByteArray(1, kAnswered) ? HandOver::answered : HandOver::noAnswer;
    }
    return HandOver::noAnswer;
}

} // namespace

QString dataFolder()
{
    // As the preferences store places its file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Pelvora");
}

QString programServerName(const QString& folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath().isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
                                                                          : QFileInfo(folder).canonicalFilePath();
    const QString name = QStringLiteral("pelvora-")
        + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
#ifndef Q_OS_WIN
    // The shared temporary folder would let another user take the name first.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + name;
#endif
    return name;
}

QString alreadyRunningMessage(const QString& folder)
{
    return englishWanted(folder)
        ? QStringLiteral("Pelvora is already running but does not answer. Wait a moment, or close it and open it again.")
        : QStringLiteral("البرنامج يعمل بالفعل لكنه لا يستجيب. انتظر قليلًا، أو أغلقه ثم افتحه من جديد.");
}

DataFolderClaim::DataFolderClaim(const QString& folder) : folder(folder), lock(lockPath(folder))
{
    QDir().mkpath(folder);
    claimedAtOnce = lock.tryLock();
}

DataFolderClaim::~DataFolderClaim()
{
    server.close();
    lock.unlock();
}

DataFolderClaim::Outcome DataFolderClaim::settle(const QStringList& arguments)
{
    if (claimedAtOnce)
        return Outcome::claimed;
    const QString name = programServerName(folder);
    const QDeadlineTimer deadline(answerLimit);
    for (;;) {
        switch (handOver(name, arguments, deadline)) {
        case HandOver::answered:
            return Outcome::handedOver;
        case HandOver::noAnswer:
            return Outcome::notAnswering;
        case HandOver::noServer:
            break;
        }
        // The holder may still be starting (its door not open yet) or just ending (the lock free
        // at the next look): looked at again until the limit.
        if (lock.tryLock())
            return Outcome::claimed;
        if (deadline.hasExpired())
            return Outcome::notAnswering;
        QThread::msleep(50);
    }
}

void DataFolderClaim::listen(std::function<void(const QStringList&)> handler)
{
    laterStart = std::move(handler);
    const QString name = programServerName(folder);
    // The lock is ours, so a server of that name is left over from a program that was killed.
    QLocalServer::removeServer(name);
    // The user's runtime folder is the user's alone; elsewhere the socket itself is made so.
    if (!QFileInfo(name).isAbsolute())
        server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(name)) {
        // The program runs on; later starts find no one to answer them and say so.
        qWarning("Later starts cannot reach this program: %s", qPrintable(server.errorString()));
        return;
    }
    connect(&server, &QLocalServer::newConnection, this, &DataFolderClaim::accept);
}

void DataFolderClaim::accept()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that sends nothing usable is let go.
        QTimer::singleShot(answerLimit, socket, [socket] { socket->abort(); });
        auto read = [this, socket] {
            if (socket->bytesAvailable() > kLargestHandOver) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_0);
            in.startTransaction();
            quint32 version = 0;
            QStringList arguments;
            in >> version >> arguments;
            if (!in.commitTransaction())
                return; // the rest has not arrived yet
            if (version != kHandOverVersion) {
                socket->abort();
                return;
            }
            socket->write(QByteArray(1, kAnswered));
            socket->flush();
            socket->disconnectFromServer();
            if (laterStart)
                laterStart(arguments);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

} // namespace pelvora::host
