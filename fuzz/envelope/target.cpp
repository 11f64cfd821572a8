#include "app/auth/encrypted_value_envelope.h"
#include "fuzz_support.h"

#include <QCoro/QCoroTask>

#include <cstdlib>

using namespace pelvora;

// A stored text, read the way every store reads it: never throws, and a text that claims the
// current form reads as an envelope (legacy plain values never count as encrypted). The stores
// hold text, so the bytes are read as UTF-8 first, as the preferences store does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzzSetUp({QStringLiteral("fuzz_envelope_key")}), true);
    (void)ready;
    static const EncryptedValueCodec codec(QStringLiteral("fuzz_envelope_key"));
    const QString stored = QString::fromUtf8(fuzzText(data, size));
    const bool current = EncryptedValueCodec::isEncryptedPayload(stored);
    const std::optional<Json> value = QCoro::waitFor(codec.decode(stored));
    const Json list = QCoro::waitFor(codec.decodeList(stored));
    if (!list.is_array())
        std::abort();
    if (current && value && !Json::parse(stored.toStdString(), nullptr, false).is_object())
        std::abort();
    return 0;
}
