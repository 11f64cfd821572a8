#include "app/platform/nfc.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "fuzz_support.h"

#include <algorithm>

using namespace pelvora;

// An NDEF message as the platform hands it over: records cut from the input, each
// [format byte][type length][type][payload length, 2 bytes][payload], as many as fit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::NdefMessage message;
    size_t at = 0;
    while (at + 4 <= size) {
        platform::NdefRecord record;
        record.typeNameFormat = data[at] & 0x07;
        const size_t typeLength = data[at + 1];
        at += 2;
        if (at + typeLength + 2 > size)
            break;
        record.type = QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(typeLength));
        at += typeLength;
        const size_t payloadLength = std::min<size_t>(size_t(data[at]) << 8 | data[at + 1], size - at - 2);
        at += 2;
        record.payload = QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(payloadLength));
        at += payloadLength;
        message.records.append(record);
    }
    platform::ndefEncodedLength(message);
    try {
        PrepaidMultipayNfcService::readResultFromMessage(message);
    } catch (const PrepaidMultipayNfcError&) {
        // no record of ours, or one that does not read: the refusal the screen shows
    }
    return 0;
}
