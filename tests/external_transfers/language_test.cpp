#include "app/base/clock.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/external_transfers/external_transfer_accounting_screen.h"
#include "app/external_transfers/external_transfer_followups_screen.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "support/long_list_checks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::FakeService;
using test::waitUntil;

Json transferRow()
{
    return Json{{"id", 1},
                {"beneficiary_name", "Rami"},
                {"beneficiary_mobile", "0599123456"},
                {"amount", 120.5},
                {"destination_type", "bank"},
                {"destination_name", "بنك فلسطين"},
                {"delivery_status", "pending"},
                {"assigned_to_name", "سامي"},
                {"created_by_name", "محمود"},
                {"created_at", "2026-03-04T10:20:30.000Z"}};
}

Json followupsReply()
{
    Json rows = Json::array({transferRow()});
    // Enough rows that the list scrolls.
    for (int id = 2; id <= 20; ++id) {
        Json row = transferRow();
        row["id"] = id;
        row["beneficiary_name"] = "Rana " + std::to_string(id);
        rows.push_back(row);
    }
    return Json{{"transfers", rows},
                {"employees", Json::array({Json{{"id", 7}, {"name", "Sami"}}, Json{{"id", 9}, {"name", "Lina"}}})},
                {"deliveryStats", Json::object()},
                {"canCreate", true},
                {"canManage", true},
                {"canReview", true},
                {"isSubUser", false}};
}

Json accountingReply()
{
    Json summary = Json::array();
    for (int id : {5, 6})
        summary.push_back(Json{{"employeeId", id},        {"employeeName", id == 5 ? "Lina" : "Omar"},
                               {"openTransfers", 4},      {"openAmount", 300},
                               {"openProfit", 12},        {"settleableTransfers", 3},
                               {"settleableAmount", 250.5}});
    Json daily = Json::array();
    for (int day = 1; day <= 6; ++day)
        daily.push_back(Json{{"day", "2026-03-0" + std::to_string(day)}, {"employeeName", "Lina"}, {"transfers", 2},
                             {"totalAmount", 40}, {"openTransfers", 1}});
    return Json{{"employees", Json::array({Json{{"id", 5}, {"name", "Lina"}}, Json{{"id", 6}, {"name", "Omar"}}})},
                {"summary", summary},
                {"dailyRows", daily},
                {"dailyTotals", Json{{"transfers", 12}, {"amount", 240}, {"profit", 1.5}}},
                {"settlements", Json::array()}};
}

template <typename W = QWidget>
W* shown(QWidget* within, const QString& name)
{
    for (W* widget : within->findChildren<W*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// What the user made of the screen: every shown field with its text and cursor, every choice, every
// scroll position, and where the keyboard is.
QStringList userState(QWidget* screen)
{
    QStringList state;
    for (QLineEdit* field : screen->findChildren<QLineEdit*>())
        if (field->isVisible())
            state.append(field->objectName() + '=' + field->text() + '@' + QString::number(field->cursorPosition()));
    for (QComboBox* choice : screen->findChildren<QComboBox*>())
        if (choice->isVisible())
            state.append(choice->objectName() + '=' + choice->currentText());
    for (QScrollArea* area : screen->findChildren<QScrollArea*>())
        if (area->isVisible())
            state.append(QStringLiteral("scroll=") + QString::number(area->verticalScrollBar()->value()));
    QWidget* focus = QApplication::focusWidget();
    state.append(QStringLiteral("focus=") + (focus && screen->isAncestorOf(focus) ? focus->objectName() : QStringLiteral("elsewhere")));
    return state;
}

void scrollDown(QWidget* screen)
{
    for (QScrollArea* area : screen->findChildren<QScrollArea*>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
}

// The success or error dialog shown over the window, or null.
QDialog* alertShown(QWidget* window) { return shown<QDialog>(window, QStringLiteral("alertDialog")); }

QString englishAcknowledge() { return TextTables::builtIn().english.value(QStringLiteral("services_app_alert_service.006")); }

struct Case {
    const char* name;
    QString route;
    QString loadPath;
    std::function<void(FakeService&)> arrange;
    // Does what the user does before the switch (open the filters, type, choose, scroll).
    std::function<void(QWidget* screen)> prepare;
    QByteArray actionMethod;
    QString actionPath;
    FakeResponse answer;
    std::function<void(QWidget* screen, QWidget* window)> startAction;
    // The action's result as shown: its dialog with its title, in the program's words of the language.
    QString resultTitle;
    bool programMessage; // the dialog's message is the program's own (else the screen's fixed text)
    // After the switch and once the pending search timer fired: what was typed was asked for.
    std::function<bool(FakeService&)> afterTimers;
};

class TransferLanguageTest : public test::ComposedAppTest {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        onboardingSeen();
        signIn(user(Json::object(), Json{{"fullName", "Sami Khalil"}}));
        test::await(SessionStore::token());
        setPin(true);
    }
};

TEST_F(TransferLanguageTest, BothScreensStayTheSameThroughASwitchAndFinishTheirActionInTheNewLanguage)
{
    const Case cases[] = {
        {"follow-ups", ExternalTransferFollowupsScreen::routeName, QStringLiteral("/external-transfers"),
         [](FakeService& service) {
             service.on("GET", QStringLiteral("/external-transfers"), FakeResponse::json(followupsReply()));
         },
         [](QWidget* screen) {
             QTest::mouseClick(shown<QAbstractButton>(screen, QStringLiteral("filterToggle")), Qt::LeftButton);
             QLineEdit* search = shown<QLineEdit>(screen, QStringLiteral("searchField"));
             ASSERT_TRUE(search);
             QTest::mouseClick(search, Qt::LeftButton);
             QTest::keyClicks(search, QStringLiteral("Rana"));
             QTest::keyClick(search, Qt::Key_Left);
             test::drainEvents(); // the narrowed list laid out
             scrollDown(screen);
         },
         "PUT", QStringLiteral("/external-transfers/2"), FakeResponse::json(Json::object(), 500),
         [](QWidget* screen, QWidget*) {
             // The first row the search leaves ("Rana 2"): its review choice in its actions.
             test::drainEvents();
             auto* followups = qobject_cast<ExternalTransferFollowupsScreen*>(screen);
             ASSERT_TRUE(test::chooseByKeyboard(test::openActionsByKeyboard(followups->transferList(), 0),
                                                QStringLiteral("status:not_arrived")));
         },
         QStringLiteral("تعذر التحديث"), true,
         [](FakeService& service) {
             for (const test::FakeRequest& request : service.requestsTo("GET", QStringLiteral("/external-transfers")))
                 if (request.queryValue(QStringLiteral("search")) == QStringLiteral("Rana"))
                     return true;
             return false;
         }},
        {"accounting", ExternalTransferAccountingScreen::routeName, QStringLiteral("/external-transfers/accounting"),
         [](FakeService& service) {
             service.on("GET", QStringLiteral("/external-transfers/accounting"), FakeResponse::json(accountingReply()));
         },
         [](QWidget* screen) {
             auto* accounting = qobject_cast<ExternalTransferAccountingScreen*>(screen);
             QTest::mouseClick(shown<QAbstractButton>(screen, QStringLiteral("filterToggle")), Qt::LeftButton);
             QComboBox* accounts = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (accounts = shown<QComboBox>(screen, QStringLiteral("accountFilter"))); }));
             const int done = accounting->completedLoads();
             accounts->setCurrentIndex(accounts->findText(QStringLiteral("Omar")));
             emit accounts->activated(accounts->currentIndex());
             ASSERT_TRUE(waitUntil([&] { return accounting->completedLoads() > done; }));
             ASSERT_TRUE(waitUntil([&] { return (accounts = shown<QComboBox>(screen, QStringLiteral("accountFilter"))); }));
             accounts->setFocus(Qt::TabFocusReason);
             scrollDown(screen);
         },
         "POST", QStringLiteral("/external-transfers/settlements"),
         FakeResponse::json(Json{{"settlement", Json{{"employeeName", "Lina"}, {"transferCount", 3}, {"totalAmount", 250.5}}}}),
         [](QWidget* screen, QWidget* window) {
             shown<QAbstractButton>(screen, QStringLiteral("closePeriodButton"))->click();
             QAbstractButton* go = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 QDialog* question = shown<QDialog>(window, QStringLiteral("confirmDialog"));
                 return question && (go = question->findChild<QAbstractButton*>(QStringLiteral("confirmButton")));
             }));
             go->click();
         },
         QStringLiteral("تم إغلاق الفترة"), false, {}},
    };

    Navigator* navigator = startApplication();
    ASSERT_TRUE(navigator);
    // The start-up reads the stored language once the first frame is drawn: a screen opened before
    // that would see its change of language as the first switch.
    ASSERT_TRUE(waitUntil([&] { return root->warmUpStarted(); }));
    test::drainEvents();
    // Timers wait on the set clock, so the poll and the search delay fire only when the test says.
    Clock::set(std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now()));
    const auto check = [&](const Case& c) {
        if (AppLocaleService::instance().effectiveLocale().language() != QLocale::Arabic) {
            ASSERT_TRUE(switchLanguage("ar"));
        }
        c.arrange(service);
        QPointer<QWidget> screen = open(c.route);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitUntil([&] {
            const auto* list = screen ? screen->findChild<QScrollArea*>() : nullptr;
            return list && list->isVisible();
        }));
        c.prepare(screen);
        test::drainEvents();
        const QStringList state = userState(screen);
        const QStringList texts = test::shownTexts(screen);
        const qsizetype loads = service.requestsTo("GET", c.loadPath).size();

        // Both ways: the same screen throughout, with what the user made of it.
        for (const char* language : {"en", "ar"}) {
            ASSERT_TRUE(switchLanguage(language));
            ASSERT_EQ(screenOf(navigator->currentPage()), screen.data()) << "the screen is the same object in " << language;
            EXPECT_EQ(userState(screen).join(' ').toStdString(), state.join(' ').toStdString()) << "in " << language;
            // Its texts are fixed Arabic in both languages (some of them are also the Arabic of keyed
            // texts elsewhere, so no check by the text tables applies), and those of the service stay
            // as they came.
            EXPECT_EQ(test::shownTexts(screen).join('|').toStdString(), texts.join('|').toStdString()) << "in " << language;
        }
        EXPECT_EQ(service.requestsTo("GET", c.loadPath).size(), loads) << "nothing loaded again because of the switch";
        if (c.afterTimers) {
            // The search delay that was running when the language changed still fires.
            Clock::advance(ExternalTransferFollowupsScreen::searchDelay);
            EXPECT_TRUE(waitUntil([&] { return c.afterTimers(service); }));
        }

        // The action, its answer held over a switch: its result is shown in the new language.
        test::HeldAnswer held(c.answer);
        service.on(c.actionMethod, c.actionPath, held.handler());
        c.startAction(screen, root.get());
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(switchLanguage("en"));
        ASSERT_EQ(screenOf(navigator->currentPage()), screen.data());
        ASSERT_TRUE(held.deliver(c.actionPath));
        QDialog* result = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (result = alertShown(root.get())) != nullptr; })) << "the result is shown";
        EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), c.resultTitle);
        auto* acknowledge = result->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"));
        EXPECT_EQ(acknowledge->text(), englishAcknowledge());
        if (c.programMessage) {
            const QString message = result->findChild<QLabel*>(QStringLiteral("alertMessage"))->text();
            EXPECT_FALSE(message.isEmpty());
            EXPECT_EQ(test::withArabicLetters({message}), QStringList()) << message.toStdString();
        }
        EXPECT_EQ(service.requestsTo(c.actionMethod, c.actionPath).size(), 1);
        acknowledge->click();
        ASSERT_TRUE(waitUntil([&] { return !alertShown(root.get()); }));
        ASSERT_TRUE(switchLanguage("ar"));
        test::drainEvents();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

} // namespace
} // namespace pelvora
