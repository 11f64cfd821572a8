#include "app/platform/nfc.h"

namespace pelvora::platform {

int ndefEncodedLength(const NdefMessage& message)
{
    // An empty message is written as one empty record.
    if (message.records.isEmpty())
        return 3;
    int length = 0;
    for (const NdefRecord& record : message.records) {
        // Header byte, type length and a one-byte payload length (short record) ...
        length += 3 + record.type.size() + record.identifier.size() + record.payload.size();
        // ... or four bytes of payload length when it does not fit in one.
        if (record.payload.size() > 255)
            length += 3;
        if (!record.identifier.isEmpty())
            length += 1;
    }
    return length;
}

} // namespace pelvora::platform
