/*
 * Translates the column titles and type cells of an accounts sheet, in English or Arabic, into
 * fixed keys and type words. Titles go through canonicalPartyHeader, which hands the synonym table
 * to the shared canonicalKey; type cells go through partyTypeWord, which has its own word list.
 */
#include "app/store/spreadsheet/party_import_rules.h"

#include "app/store/service/store_records.h"

namespace pelvora::store_import {

using store_screen::normalizeSearch;

const SynonymTable& partySynonyms()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const SynonymTable table = {
        {QStringLiteral("name"),
         {"name", "party_name", "account_name", "customer_name", "supplier_name", "اسم_الحساب", "اسم_الزبون",
          "اسم_العميل", "العميل", "الزبون", "اسم_المورد", "المورد", "اسم_التاجر", "التاجر", "الاسم"}},
        {QStringLiteral("type"), {"type", "party_type", "account_type", "نوع_الحساب", "نوع", "النوع"}},
        {QStringLiteral("client_ref"), {"client_ref", "party_ref", "مرجع_الحساب"}},
        {QStringLiteral("phone"), {"phone", "mobile", "telephone", "الهاتف", "الجوال", "الموبايل", "رقم_الهاتف"}},
        {QStringLiteral("notes"), {"notes", "note", "description", "ملاحظات", "ملاحظة", "الوصف"}},
        {QStringLiteral("receivable_balance"), {"receivable_balance", "receivable", "له", "رصيد_لنا"}},
        {QStringLiteral("payable_balance"), {"payable_balance", "payable", "عليه", "رصيد_عليه"}},
        {QStringLiteral("credit_limit"), {"credit_limit", "حد_الدين", "سقف_الدين", "الحد_الائتماني"}},
    };
    return table;
}

QString canonicalPartyHeader(const QString& title) { return canonicalKey(partySynonyms(), title); }

std::optional<QString> partyTypeWord(const QString& cell)
{
    // The store's own English label of "both" ("Customer and supplier") reads back too, so an
    // English export imports again unchanged.
    static const QList<std::pair<QString, QStringList>> words = {
        {QStringLiteral("supplier"), {"supplier", "vendor", "merchant", "مورد", "المورد", "تاجر", "التاجر"}},
        {QStringLiteral("both"), {"both", "كلاهما", "زبون ومورد", "زبون وتاجر", "customer and supplier"}},
        {QStringLiteral("customer"), {"customer", "client", "زبون", "عميل", "العميل"}},
    };
    // Whole texts are compared, not parts, so "customer and supplier" gives "both" although it
    // contains a word of each other list. A word added to two lists would give the earlier type.
    const QString word = normalizeSearch(cell);
    for (const auto& [type, written] : words)
        for (const QString& candidate : written)
            if (normalizeSearch(candidate) == word)
                return type;
    return std::nullopt;
}

} // namespace pelvora::store_import
