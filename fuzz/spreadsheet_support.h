#pragma once
// Shared by the spreadsheet targets: a header score like an import's, and the checks on what any
// reading gives back.
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QSet>

#include <zlib.h>

#include <cstdlib>

// Counts the cells that name one of a few known columns, as every import scores its header row.
inline int fuzzHeaderScore(const QStringList& row)
{
    static const QSet<QString> known = [] {
        QSet<QString> keys;
        for (const char* title : {"name", "phone", "balance", "barcode", "price", "الاسم", "الهاتف", "الرصيد"})
            keys.insert(pelvora::StoreImportHeaderNormalizer::normalize(QString::fromUtf8(title)));
        return keys;
    }();
    int score = 0;
    for (const QString& cell : row)
        score += known.contains(pelvora::StoreImportHeaderNormalizer::normalize(cell)) ? 1 : 0;
    return score;
}

// What the imports read of every cell; the best sheet is one of the sheets.
inline void fuzzReadPicked(const pelvora::PickedSpreadsheet& picked)
{
    using namespace pelvora;
    for (const QString& title : picked.headers) {
        const QString key = StoreImportHeaderNormalizer::normalize(title);
        if (StoreImportHeaderNormalizer::normalize(key) != key)
            std::abort();
    }
    // The number reader sees every kind of cell within the first rows; a far cell's blank rows
    // would only repeat the empty one.
    for (const QStringList& row : picked.rows.mid(0, 100))
        for (const QString& cell : row)
            spreadsheet::parseNumber(cell);
    if (!picked.sheets.isEmpty()) {
        const auto best = spreadsheet::bestSheet(picked.sheets, fuzzHeaderScore, 0);
        if (!best || best->headers != picked.headers || best->rows != picked.rows)
            std::abort();
    }
}

// A zip of the given parts, each stored without compression, so that the bytes of a part are the
// part itself: a mutation of the XML reaches the XML reader instead of failing the zip's checks.
inline QByteArray fuzzStoredZip(const QList<std::pair<QByteArray, QByteArray>>& parts)
{
    QByteArray out;
    QByteArray directory;
    auto put = [](QByteArray& to, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to.append(char((value >> (8 * i)) & 0xff));
    };
    for (const auto& [name, data] : parts) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        // Local header: version 2.0, no flags, stored, no time.
        put(out, 0x04034b50, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, 0, 4);
        put(out, crc, 4);
        put(out, quint32(data.size()), 4);
        put(out, quint32(data.size()), 4);
        put(out, quint32(name.size()), 2);
        put(out, 0, 2);
        out += name;
        out += data;
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, quint32(data.size()), 4);
        put(directory, quint32(data.size()), 4);
        put(directory, quint32(name.size()), 2);
        put(directory, 0, 4); // extra and comment lengths
        put(directory, 0, 4); // disk and internal attributes
        put(directory, 0, 4); // external attributes
        put(directory, offset, 4);
        directory += name;
    }
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, quint32(parts.size()), 2);
    put(out, quint32(parts.size()), 2);
    put(out, quint32(directory.size()), 4);
    put(out, directoryAt, 4);
    put(out, 0, 2);
    return out;
}
