#include "app/store/service/store_records.h"

#include "app/core/app_localizer.h"
#include "app/store/service/store_local_rules.h"

namespace pelvora::store_screen {

QString textOf(const Json& record, const char* key) { return json::qtext(json::find(record, key)).value_or(QString()); }

double numberOf(const Json& record, const char* key) { return json::toDouble(json::find(record, key)).value_or(0); }

Json listOf(const Json& snapshot, const char* key)
{
    const Json* value = json::find(snapshot, key);
    return value ? StoreLocalRules::list(*value) : Json::array();
}

Records recordsOf(const Json& snapshot, const char* key) { return Records(json::find(snapshot, key)); }

QString normalizeSearch(const QString& text)
{
    QString key = text.trimmed().toLower();
    QString out;
    out.reserve(key.size());
    // One pass, no regular expression: the invoice search prepares the texts of every product.
    bool inSpace = false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x064B && u <= 0x065F)
            continue;
        // A run of white space of any kind becomes one space: a name pasted from a spreadsheet often
        // holds a no-break or thin space where the stored one has a plain one.
        if (c.isSpace()) {
            if (!inSpace)
                out.append(QLatin1Char(' '));
            inSpace = true;
            continue;
        }
        inSpace = false;
        if (u == u'أ' || u == u'إ' || u == u'آ')
            out.append(QChar(u'ا'));
        else if (u == u'ة')
            out.append(QChar(u'ه'));
        else
            out.append(c);
    }
    return out;
}

QString partyTypeLabel(const QString& type, const AppLocalizer& texts)
{
    if (type == QLatin1String("supplier"))
        return texts.text(QStringLiteral("تاجر"), QStringLiteral("Supplier"));
    if (type == QLatin1String("both"))
        return texts.text(QStringLiteral("زبون وتاجر"), QStringLiteral("Customer and supplier"));
    return texts.text(QStringLiteral("زبون"), QStringLiteral("Customer"));
}

} // namespace pelvora::store_screen
