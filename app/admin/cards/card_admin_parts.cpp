/*
 * Finds the signed-in user and pins a floating button inside the corner of another widget.
 */
#include "app/admin/cards/card_admin_parts.h"

#include "app/auth/auth_service.h"

#include <QWidget>

namespace pelvora::card_admin {

QCoro::Task<std::optional<Json>> peekOrReadCurrentUser()
{
    if (std::optional<Json> user = AuthService::peekCurrentUser())
        co_return user;
    AuthService auth;
    co_return co_await auth.currentUser();
}

void placeFloatingButton(QWidget* button, const QWidget* over)
{
    if (!button || !button->isVisible())
        return;
    const QSize hint = button->sizeHint();
    // For a width of 400 and a hint 100 wide, x is 276 left to right and 24 right to left.
    const int x = over->layoutDirection() == Qt::RightToLeft ? 24 : over->width() - hint.width() - 24;
    button->setGeometry(x, over->height() - hint.height() - 24, hint.width(), hint.height());
    button->raise();
}

} // namespace pelvora::card_admin
