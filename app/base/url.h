#pragma once

#include "app/base/json.h"

#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>
#include <optional>
#include <vector>

namespace pelvora::url {

// One path segment, percent-encoded as UTF-8: everything but A-Z a-z 0-9 - . _ ~ is escaped, so
// "a/b?c" stays one segment ("a%2Fb%3Fc"). "." and ".." throw std::invalid_argument: no encoding
// keeps them from being read as a step in place or up (%2E is the same as ".").
QString segment(QStringView raw);

// Segments each encoded and joined by "/": path({u"cards", id, u"redeem"}) -> "cards/a%2Fb/redeem".
QString path(std::initializer_list<QStringView> segments);

// `base` with `encodedPath` added to its path after one "/" (a leading "/" of the path is
// dropped, so "health" and "/health" give the same URL). The path is encoded text: a literal of
// the program or a result of path() — never raw input.
QUrl join(const QUrl& base, QStringView encodedPath);

struct QueryItem {
    QString key;
    std::optional<QString> value; // none writes the key alone
};
using Query = std::vector<QueryItem>;

// An HTML form query in the items' order: UTF-8 percent-encoding, a space as "+", "+" itself
// as "%2B"; "k" for a missing value, "k=" for an empty one.
QUrlQuery formQuery(const Query& items);
// The same from the members of a JSON object, each value in its text form (null: key alone).
QUrlQuery formQuery(const Json& object);

// `url` with its query replaced.
QUrl withQuery(QUrl url, const Query& items);
QUrl withQuery(QUrl url, const Json& object);

} // namespace pelvora::url
