/*
 * Resolves the titles of an imported table to canonical keys and reads its cells by those keys.
 * Titles are normalised before they meet the synonym table, and canonicalKey is the step that
 * canonicalKeys and countKeys repeat for each cell. headerScore gives a reader the same kind of
 * count as a function object with its synonyms prepared beforehand. ImportRow finds a cell by the
 * position of its key, so its keys and cells must be in the same column order.
 */
#include "app/store/spreadsheet/store_import_rules.h"

#include "app/store/service/store_records.h"

#include <algorithm>

namespace pelvora::store_import {

QString canonicalKey(const SynonymTable& table, const QString& title)
{
    const QString normalized = StoreImportHeaderNormalizer::normalize(title);
    for (const auto& [key, synonyms] : table)
        if (StoreImportHeaderNormalizer::matchesAny(normalized, synonyms))
            return key;
    // An unmatched title is kept in its normalised form, so a title that already normalises to a
    // key is taken as that key without a synonym for it.
    return normalized;
}

QStringList canonicalKeys(const SynonymTable& table, const QStringList& headers)
{
    QStringList keys;
    keys.reserve(headers.size());
    for (const QString& header : headers)
        keys.append(canonicalKey(table, header));
    return keys;
}

int countKeys(const SynonymTable& table, const QStringList& counted, const QStringList& row)
{
    int score = 0;
    for (const QString& cell : row)
        if (counted.contains(canonicalKey(table, cell)))
            ++score;
    return score;
}

// Both arguments are taken by value: the synonyms are overwritten below, and the returned score
// owns its copies, so it may outlive the caller's table.
HeaderScore headerScore(SynonymTable table, QStringList counted)
{
    // A reader scores many rows of many sheets: the synonyms are normalised once, not per cell.
    for (auto& [key, synonyms] : table)
        for (QString& synonym : synonyms)
            synonym = StoreImportHeaderNormalizer::normalize(synonym);
    return [table = std::move(table), counted = std::move(counted)](const QStringList& row) {
        int score = 0;
        for (const QString& cell : row) {
            const QString title = StoreImportHeaderNormalizer::normalize(cell);
            QString key = title;
            for (const auto& [candidate, synonyms] : table)
                if (synonyms.contains(title)) {
                    key = candidate;
                    break;
                }
            if (counted.contains(key))
                ++score;
        }
        return score;
    };
}

bool isBlankRow(const QStringList& row)
{
    // A row with no cells at all is blank too, since all_of holds for an empty range.
    return std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

qsizetype nonBlankRowCount(const QList<QStringList>& rows)
{
    return std::count_if(rows.begin(), rows.end(), [](const QStringList& row) { return !isBlankRow(row); });
}

bool isTrueWord(const QString& cell)
{
    // These are compared as written here, so a word added must already be in the form
    // normalizeSearch gives.
    static const QStringList words = {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"),
                                      QStringLiteral("نعم"),  QStringLiteral("فعال"), QStringLiteral("اساسي"),
                                      QStringLiteral("base")};
    return words.contains(store_screen::normalizeSearch(cell));
}

QString ImportRow::value(const QString& key) const
{
    // The first column with the key decides even when its cell is blank: keys name, name with
    // cells "", "x" give an empty value.
    const qsizetype column = keys.indexOf(key);
    if (column < 0 || column >= cells.size())
        return QString();
    return cells[column].trimmed();
}

std::optional<QString> nonEmptyText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> serverIdOf(const Json& record)
{
    const QString id = store_screen::textOf(record, "id");
    return id.isEmpty() || id.startsWith(QLatin1String("local:")) ? std::nullopt : std::optional<QString>(id);
}

} // namespace pelvora::store_import
