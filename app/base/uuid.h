#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

namespace pelvora::uuid {

// The RFC 4122 URL namespace, 6ba7b811-9dad-11d1-80b4-00c04fd430c8.
inline constexpr QUuid urlNamespace{0x6ba7b811, 0x9dad, 0x11d1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// The usual text form: lower-case hexadecimal with hyphens, no braces.
QString text(const QUuid& id);

// A random (version 4) UUID in text form.
QString v4();

// A name-based (version 5, SHA-1) UUID of the UTF-8 bytes of `name` in `ns`: the same name
// always gives the same text.
QString v5(const QUuid& ns, QStringView name);
QString v5Url(QStringView name);

} // namespace pelvora::uuid
