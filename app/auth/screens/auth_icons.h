#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace pelvora {

// The line icons of the sign-in and security screens that the shared set does not have, drawn the
// same way: a 24 x 24 grid, one colour, 2-unit round strokes.
enum class AuthIcon {
    Lock,
    LockOpen,
    Fingerprint,
    Person,
    Password, // a field of dots
    Globe,
    Search,
    Badge,
    Phone,
    Devices,
    Delete,
    Pause,
    Calendar,
    LockReset,
    EyeOff,
    Shield,
    Close,
};

void paintAuthIcon(QPainter& painter, const QRectF& rect, AuthIcon icon, const QColor& color);
QIcon authIcon(AuthIcon icon, const QColor& color);

} // namespace pelvora
