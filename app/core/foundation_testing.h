#pragma once

// Seams that only tests reach: the program never includes this header.

#include <QString>

#include <optional>

namespace pelvora::testonly {

// Back to "no locale yet", as before AppLocaleService::init() (the application shows Arabic).
void resetAppLocaleService();

// Points AppConfig at another API base URL (a local fake service); an empty text restores the
// build's own.
void setApiBaseUrl(const QString& url);

// Makes AppConfig read this text as the build's client key (before trimming); none restores the
// build's own.
void setTrustedClientKey(const std::optional<QString>& key);

// Forgets the package information read so far.
void resetAppVersionService();

} // namespace pelvora::testonly
