#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace pelvora {

// The line icons of the navigation menu and the home screen, drawn on a 24 x 24 grid in one
// colour like the design system's own icons (which some of them reuse).
enum class ShellIcon {
    Home,
    NotificationsActive,
    Wallet,
    PriceCheck,
    SendToMobile,
    Storefront,
    Payments,
    Receipt,
    AddCard,
    LibraryAdd,
    Camera,
    RepeatingEvent,
    CloudSync,
    Layers,
    Printer,
    Analytics,
    Contactless,
    StoreDirectory,
    Person,
    VerifiedUser,
    SupervisedUser,
    Shield,
    Book,
    Build,
    Campaign,
    Dashboard,
    QueryStats,
    Groups,
    HowToRegister,
    Bank,
    CreditScore,
    Devices,
    AddNotification,
    SupportAgent,
    Rule,
    Tune,
    Policy,
    Forum,
    Language,
    Translate,
    Logout,
    LockClock,
    ChevronBack, // points left whatever the reading direction
    QrScanner,
    QrCode,
    CreditCard,
    HomeRepair,
    Security,
    Sync,
    Check,
    Warning,
    OfflineBolt,
    Eye,
    EyeOff,
    Close,
    ArrowBack, // along the reading direction: left in English, right in Arabic
};

void paintShellIcon(QPainter& painter, const QRectF& rect, ShellIcon icon, const QColor& color,
                    Qt::LayoutDirection direction = Qt::LeftToRight, qreal strokeWidth = 2.0);

QIcon shellIcon(ShellIcon icon, const QColor& color, Qt::LayoutDirection direction = Qt::LeftToRight);

} // namespace pelvora
