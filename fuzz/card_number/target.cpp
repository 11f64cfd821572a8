#include "app/cards/scan/card_number_extractor.h"
#include "fuzz_support.h"

#include <cstdlib>

using namespace pelvora;

// Free text as UTF-8 and as raw UTF-16 (lone surrogates included): every candidate is 16 ASCII
// digits, appears once, and the first is the first candidate.
static void check(const QString& text)
{
    const QStringList candidates = CardNumberExtractor::extractCandidates(text);
    for (const QString& candidate : candidates) {
        if (candidate.size() != 16 || candidates.count(candidate) != 1)
            std::abort();
        for (const QChar c : candidate) {
            if (c < u'0' || c > u'9')
                std::abort();
        }
    }
    const auto first = CardNumberExtractor::extractFirst(text);
    if (first.has_value() != !candidates.isEmpty() || (first && *first != candidates.front()))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QString::fromUtf8(fuzzText(data, size)));
    check(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    return 0;
}
