// Writes the seed corpora with the application's own writers: `make_corpus <fuzz folder>`.
#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/cards/scan/encrypted_value_envelope.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>

using namespace pelvora;

namespace {

QString root;

void seed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = root + QLatin1Char('/') + QLatin1String(target) + QStringLiteral("/corpus");
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <fuzz folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    using namespace std::chrono;
    const TimePoint moment = sys_days(year(2026) / 1 / 2) + hours(3) + minutes(4) + seconds(5) + microseconds(123456);
    seed("iso_time", "utc", QByteArray::fromStdString(isoUtc(moment)));
    seed("iso_time", "local", QByteArray::fromStdString(isoLocal(moment)));
    seed("iso_time", "whole_ms", QByteArray::fromStdString(isoUtc(sys_days(year(1999) / 12 / 31) + milliseconds(1))));
    seed("iso_time", "far_year", QByteArray::fromStdString(isoUtc(sys_days(year(12345) / 6 / 7))));

    seed("card_number", "spaced", QStringLiteral("card 1234 5678 9012 3456, again 1234-5678-9012-3456").toUtf8());
    seed("card_number", "arabic_digits", QStringLiteral(u"رقم ١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦ و ۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶").toUtf8());

    const Json value = Json::parse(R"({"cardNumber":"1234567890123456","amount":25.5,"items":[{"id":1}]})");
    const std::string plain = json::compact(value);
    const auto sealed = EncryptedValueEnvelope::seal(QByteArrayView(plain.data(), qsizetype(plain.size())), fuzzKey());
    seed("envelope", "with_alg", sealed.toText(true).toUtf8());
    seed("envelope", "without_alg", sealed.toText(false).toUtf8());
    seed("envelope", "legacy_plain", QByteArray::fromStdString(plain));
    return 0;
}
