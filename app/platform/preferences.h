#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pelvora::platform {

// The preferences store could not read or write (disk full, an I/O error, a store locked for too
// long).
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A string read that skips the text when the caller already holds the stored one.
struct VersionedString {
    // The version of the stored value: renewed by every write of the key, never given twice by one
    // store. None when the key is absent or the store keeps no versions.
    std::optional<qint64> version;
    // The stored value still has the version the caller knew: `text` was not read.
    bool unchanged = false;
    // The stored string, when it was read; none when absent or not a string.
    std::optional<QString> text;
};

// One key of a read of several together, with the version of it the caller holds (none: the text
// is read whenever the key holds a string).
struct VersionedKey {
    QString key;
    std::optional<qint64> knownVersion;
};

// One key of a write of several together: the string to store, or its UTF-8 bytes in `utf8`
// instead; a write with neither removes the key.
struct StringWrite {
    QString key;
    std::optional<QString> text;
    std::optional<QByteArray> utf8 = std::nullopt;
};

// The plain preferences store: string, bool and 64-bit integer values. Never for secrets. Reading a
// value with another type's getter gives nothing. Writes throw PreferencesError when they fail; the
// stored value is then the previous one. Reads throw it when the store cannot be read: a missing
// value is nothing, a failed read is never taken for one.
class Preferences : public std::enable_shared_from_this<Preferences> {
public:
    Preferences();
    virtual ~Preferences() = default;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setInt(const QString& key, qint64 value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;

    // The string unless it still has `knownVersion`. A store without versions always reads it.
    virtual VersionedString getStringIfChanged(const QString& key, std::optional<qint64> knownVersion) const;
    // getStringIfChanged of each key, answered in their order. A store that keeps versions answers
    // them all from one look at the stored rows (a step of a redeem checks four rows, and a look
    // of its own for each cost a fifth of the redeem); this default reads them in turn.
    virtual std::vector<VersionedString> getStringsIfChanged(const std::vector<VersionedKey>& keys) const;
    // setString, giving the version of this very write (none from a store without versions).
    virtual std::optional<qint64> setStringVersioned(const QString& key, const QString& value);
    // setStringVersioned of the string whose UTF-8 bytes are `utf8`: a store that keeps strings as
    // UTF-8 stores them as they are, without a detour through UTF-16 (a sealed copy of 10,000 cards
    // is 8 MB). This default converts them.
    virtual std::optional<qint64> setUtf8Versioned(const QString& key, const QByteArray& utf8);
    // Writes every key or, when it throws, none: two values that must agree (a queue and the copy
    // that shows it) are never left one new and one old by a crash. This default writes them in
    // turn, for stores in memory that a crash takes whole. Gives the version of each write in turn
    // (none for a removal, or from a store without versions).
    virtual std::vector<std::optional<qint64>> setStrings(const std::vector<StringWrite>& writes);

    // Whether any thread may call the store, several at once. One that may not is called from the
    // main thread only.
    virtual bool callableFromAnyThread() const { return false; }

    // setStrings, on a worker thread when the store may be called from one and the values come to
    // a quarter of a megabyte or more (a whole shop is 8 MB), so that the window stays live while
    // the disk takes them; in place otherwise. It ends as setStrings does: with the versions, or
    // with its PreferencesError before the caller goes on.
    QCoro::Task<std::vector<std::optional<qint64>>> setStringsOffThread(std::vector<StringWrite> writes);
    // setUtf8Versioned, moved to a worker thread as setStringsOffThread moves its writes, from 2 MB.
    QCoro::Task<std::optional<qint64>> setUtf8VersionedOffThread(QString key, QByteArray utf8);

    // Unique within the process, never reused: what is remembered about one store's versions is
    // never taken for another's.
    quint64 instanceId() const { return id; }

private:
    quint64 id;
};

} // namespace pelvora::platform
