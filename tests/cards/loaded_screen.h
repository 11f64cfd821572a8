#pragma once

// Card screens that say when a load has ended: shown and waited for, and reloaded from the keyboard.

#include "tests/support/screenshot.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QObject>
#include <QSize>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora::test {

// Makes the screen in `slot`, shows it and waits for its first load. Later loads (F5, a tab) never
// reach this frame's flag once it is gone.
template <typename Screen>
Screen* showLoaded(std::unique_ptr<Screen>& slot, const QString& language, QSize size)
{
    slot = std::make_unique<Screen>();
    setInterfaceLanguage(slot.get(), language);
    slot->resize(size);
    bool done = false;
    QObject scope;
    QObject::connect(slot.get(), &Screen::loaded, &scope, [&done] { done = true; });
    slot->show();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return slot.get();
}

// Presses F5 as a user does on a page the navigator shows: the page has the keyboard.
inline void pressReloadKey(QWidget* page)
{
    page->activateWindow();
    page->setFocus();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
    QTest::keyClick(target, Qt::Key_F5);
}

} // namespace pelvora::test
