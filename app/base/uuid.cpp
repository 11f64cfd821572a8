/*
 * Wraps QUuid so that ids come out as text without braces; names are hashed as UTF-8 bytes.
 */
#include "app/base/uuid.h"

namespace pelvora::uuid {

QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

QString v4() { return text(QUuid::createUuid()); }

QString v5(const QUuid& ns, QStringView name) { return text(QUuid::createUuidV5(ns, name.toUtf8())); }

QString v5Url(QStringView name) { return v5(urlNamespace, name); }

} // namespace pelvora::uuid
