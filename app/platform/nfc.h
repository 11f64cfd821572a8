#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pelvora::platform {

// An error of the NFC facility itself (session start, read, write, format).
class NfcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class NfcAvailability { Enabled, Disabled, NotSupported };

struct NdefRecord {
    // NFC Forum type name formats.
    enum TypeNameFormat : quint8 {
        Empty = 0x00, WellKnown = 0x01, Media = 0x02, AbsoluteUri = 0x03, External = 0x04,
        Unknown = 0x05, Unchanged = 0x06,
    };
    quint8 typeNameFormat = Empty;
    QByteArray type;
    QByteArray identifier;
    QByteArray payload;
    friend bool operator==(const NdefRecord&, const NdefRecord&) = default;
};

struct NdefMessage {
    QList<NdefRecord> records;
    friend bool operator==(const NdefMessage&, const NdefMessage&) = default;
};

// The encoded byte length of the message in the NFC Forum NDEF format (short records where the
// payload fits in 255 bytes).
int ndefEncodedLength(const NdefMessage& message);

// The NDEF side of a discovered tag.
class NfcNdefTag {
public:
    virtual ~NfcNdefTag() = default;
    virtual bool isWritable() const = 0;
    // Maximum NDEF message size in bytes; 0 or less when unknown.
    virtual int maxSize() const = 0;
    // The message read when the tag was discovered.
    virtual std::optional<NdefMessage> cachedMessage() const = 0;
    virtual QCoro::Task<std::optional<NdefMessage>> read() = 0;
    virtual QCoro::Task<void> write(NdefMessage message) = 0;
};

// Formats a tag without NDEF, writing a first message.
class NfcNdefFormatter {
public:
    virtual ~NfcNdefFormatter() = default;
    virtual QCoro::Task<void> format(NdefMessage firstMessage) = 0;
};

class NfcTag {
public:
    virtual ~NfcTag() = default;
    // nullptr when the tag has no NDEF support.
    virtual NfcNdefTag* ndef() = 0;
    // nullptr when the tag cannot be formatted for NDEF.
    virtual NfcNdefFormatter* ndefFormatter() = 0;
};

// The NFC reader and writer.
class Nfc {
public:
    virtual ~Nfc() = default;
    virtual QCoro::Task<NfcAvailability> availability() = 0;
    // Starts polling for ISO 14443 tags; `onDiscovered` is called once per discovered tag.
    // Completes when the session runs; throws NfcError when it cannot start.
    virtual QCoro::Task<void> startSession(std::function<void(std::shared_ptr<NfcTag>)> onDiscovered) = 0;
    // Ends the session; platforms with a system NFC sheet show `errorText` there.
    virtual QCoro::Task<void> stopSession(std::optional<QString> errorText) = 0;
};

} // namespace pelvora::platform
