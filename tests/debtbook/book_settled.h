#pragma once

// Whether a book screen (the book or the administrators' archive) has ended its load and its sync.
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_screen.h"

#include <QWidget>

namespace pelvora::test {

inline bool bookSettled(QWidget* screen)
{
    if (auto* book = qobject_cast<DebtBookScreen*>(screen))
        return !book->isLoading() && !book->isSyncing();
    if (auto* archive = qobject_cast<AdminDebtBookScreen*>(screen))
        return !archive->isLoading() && !archive->isSyncing();
    return false;
}

} // namespace pelvora::test
