#include "app/cards/scan/card_number_extractor.h"
#include "app/cards/scan/prepaid_scan_payload.h"
#include "app/cards/scan/temporary_transfer.h"
#include "fuzz_support.h"

using namespace pelvora;

// A scanned, typed or pasted code: every reader the scan screen tries on it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzText(data, size));
    if (const auto payload = PrepaidMultipayScanPayload::tryParse(text)) {
        payload->maskedCardNumber();
        payload->expiryLabel();
    }
    PrepaidMultipayScanPayload::tryDecodeBase64Text(text);
    PrepaidMultipayScanPayload::tryParseDelimited(text);
    TemporaryTransferPayload::tryParse(text);
    CardNumberExtractor::extractFirst(text);
    return 0;
}
