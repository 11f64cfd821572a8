// The store's pages pushed without a route (its forms, the invoice and the pending-operations page), opened with
// the keys and buttons the user presses: a change of language reaches their texts in place, and what
// was typed, chosen, opened and scrolled to, the keyboard and the page itself stay; nothing is sent.
#include "tests/store/backoffice/store_screen_fixture.h"

#include "app/core/app_locale_service.h"
#include "tests/support/language_check.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <functional>

namespace pelvora::test {
namespace {

class StorePagesLanguageTest : public StoreScreenTest {
protected:
    void SetUp() override
    {
        StoreScreenTest::SetUp();
        // The service refuses every change, so what is queued stays in the queue.
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
        useLanguage("ar");
    }
    void TearDown() override
    {
        useLanguage("ar");
        StoreScreenTest::TearDown();
    }
    // The shop in Latin names, so that the page's own words are all that reads Arabic.
    void openShop()
    {
        Json shop = fixtureShop();
        shop["workspace"]["name"] = "Noor Store";
        for (Json& product : shop["products"])
            product["name"] = "Item " + std::to_string(product["id"].get<int>());
        shop["warehouses"][0]["name"] = "Main";
        shop["warehouses"][1]["name"] = "Branch";
        shop["parties"][0]["name"] = "Ahmad";
        shop["invoices"][0]["items"][0]["productName"] = "Item 1";
        signIn(owner());
        await(StoreStorage::storeSnapshot(QStringLiteral("7"), shop));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
        open();
        // The screen follows the application's language as the application root does.
        QObject::connect(&AppLocaleService::instance(), &AppLocaleService::localeChanged, screen.data(), [this] {
            const bool english = AppLocaleService::instance().effectiveLocale().language() == QLocale::English;
            setInterfaceLanguage(screen, english ? QStringLiteral("en") : QStringLiteral("ar"));
        });
        waitIdle();
    }
    // The scroll area the page shows now (a page draws its list again in a new one).
    static QScrollBar* shownScroll(QWidget* page)
    {
        for (QScrollArea* area : page->findChildren<QScrollArea*>())
            if (area->isVisibleTo(page) && area->widget() && area->verticalScrollBar()->maximum() > 0)
                return area->verticalScrollBar();
        return nullptr;
    }
};

TEST_F(StorePagesLanguageTest, PushedPagesFollowTheLanguageAndKeepWhatTheUserDid)
{
    struct Row {
        const char* name;
        // The keys that open the page from the store screen (none: the pending notice's button).
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        const char* page;
        // A choice made first (it may draw the form again), then the field typed into.
        const char* choice;
        const char* field;
        // The page scrolls its own list, which stays where it was scrolled to and as it was opened.
        bool scrolls = false;
        // The page is drawn anew in the new language (its fields are found again by name).
        bool drawnAnew = false;
    };
    const Row rows[] = {
        {"product form", {{Qt::Key_2, Qt::AltModifier}, {Qt::Key_F7, Qt::NoModifier}}, "storeFormPage", "baseUnitChoice", "productName"},
        {"warehouse form", {{Qt::Key_3, Qt::AltModifier}, {Qt::Key_F8, Qt::NoModifier}}, "storeFormPage", nullptr, "warehouseName"},
        {"party form", {{Qt::Key_5, Qt::AltModifier}, {Qt::Key_F9, Qt::NoModifier}}, "storeFormPage", "partyType", "partyName"},
        {"pending operations", {}, "pendingSyncPage", nullptr, nullptr, true},
        {"quick sale", {{Qt::Key_F2, Qt::NoModifier}}, "storeFormPage", nullptr, "invoiceSearchField", false, true},
    };
    openShop();
    for (int i = 0; i < 14; ++i) {
        StoreWarehouseRequest warehouse;
        warehouse.name = QStringLiteral("Room %1").arg(i);
        await(StoreManagementService().queueWarehouse(QStringLiteral("7"), warehouse));
    }
    await(screen->showLocalThenSync(true));
    waitIdle();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        useLanguage("ar");
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen.data(); }));
        drainEvents();
        screen->setFocus();
        if (row.keys.empty()) {
            auto* button = screen->findChild<PelveraButton*>(QStringLiteral("openPendingSyncButton"));
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        for (const auto& [key, modifiers] : row.keys)
            press(key, modifiers);
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() && navigator.currentPage()->objectName() == QLatin1String(row.page); }));
        QPointer<QWidget> page = navigator.currentPage();
        drainEvents();

        QPointer<QComboBox> choice;
        QVariant chosen;
        if (row.choice) {
            choice = page->findChild<QComboBox*>(QLatin1String(row.choice));
            ASSERT_TRUE(choice && choice->count() > 1);
            const int index = choice->currentIndex() == 1 ? 2 : 1;
            chosen = choice->itemData(index);
            choice->setCurrentIndex(index);
            emit choice->activated(index);
            drainEvents();
            // The form draws itself again for the choice.
            choice = page->findChild<QComboBox*>(QLatin1String(row.choice));
            ASSERT_TRUE(choice && choice->currentData() == chosen);
        }
        QPointer<QLineEdit> field;
        if (row.field) {
            field = page->findChild<QLineEdit*>(QLatin1String(row.field));
            ASSERT_TRUE(field);
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, QStringLiteral("Cola 9"));
            field->setCursorPosition(2);
            drainEvents();
        }
        QScrollBar* scroll = row.scrolls ? shownScroll(page) : nullptr;
        int scrolledTo = 0;
        if (row.scrolls) {
            ASSERT_TRUE(scroll) << "the list of 14 operations scrolls";
            scroll->setValue(scroll->maximum() / 2);
            scrolledTo = scroll->value();
            ASSERT_GT(scrolledTo, 0);
        }
        const QString typed = field ? field->text() : QString();
        const QStringList arabicTexts = shownTexts(page);
        const qsizetype asked = server->requests().size();

        // The typed field as the page shows it (a page drawn anew has a new one, shown once laid out).
        const auto shownField = [&]() -> QLineEdit* {
            for (QLineEdit* edit : page ? page->findChildren<QLineEdit*>(QLatin1String(row.field)) : QList<QLineEdit*>())
                if (edit->isVisibleTo(page))
                    return edit;
            return nullptr;
        };
        for (const char* to : {"en", "ar"}) {
            SCOPED_TRACE(to);
            const bool toEnglish = QLatin1String(to) == QLatin1String("en");
            useLanguage(to);
            // In English no word of the old language is left; back in Arabic the page reads as it did.
            EXPECT_TRUE(readsInNewLanguage(page, toEnglish, arabicTexts, [&] { return !row.field || shownField(); }));
            ASSERT_TRUE(page) << "the same page";
            EXPECT_EQ(navigator.currentPage(), page.data());
            EXPECT_EQ(page->layoutDirection(), toEnglish ? Qt::LeftToRight : Qt::RightToLeft);
            if (row.drawnAnew && row.field)
                field = shownField();
            EXPECT_TRUE(!row.field || field) << "the same field";
            if (field) {
                EXPECT_EQ(field->text(), typed);
                EXPECT_EQ(field->cursorPosition(), 2);
                EXPECT_EQ(field->window()->focusWidget(), field.data()) << "the keyboard stays";
            }
            EXPECT_TRUE(!row.choice || choice) << "the same choice";
            if (choice) {
                EXPECT_EQ(choice->currentData(), chosen);
            }
            if (row.scrolls) {
                EXPECT_TRUE(waitUntil([&] { return (scroll = shownScroll(page)) && scroll->value() == scrolledTo; }))
                    << "the list stays where it was scrolled to";
                for (QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("pendingOperationTile")))
                    EXPECT_TRUE(tile->isVisibleTo(page)) << "the list stays open";
            }
            EXPECT_EQ(server->requests().size(), asked) << "nothing is sent";
        }
        if (row.keys.empty())
            page->findChild<QToolButton*>(QStringLiteral("pendingPageBack"))->click();
        else
            qobject_cast<store_screen::StoreFormPage*>(page.data())->close(false);
        // Closing the pending page synchronises once; that ends before the next page opens.
        ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
        waitIdle();
    }
}

} // namespace
} // namespace pelvora::test
