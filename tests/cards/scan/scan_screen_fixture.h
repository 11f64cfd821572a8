/*
 * Runs a ScanCardScreen inside an 1100 by 900 host widget and answers its dialogs from code, so a
 * test needs nobody at the screen. SetUp fixes the clock, shortens the time limits, and wires the
 * navigator and the alert hook. A test then signs in, queues answers with `when`, opens a route
 * and reads what was collected in `dialogs` and `snacks`. Much of this state is process-wide, so
 * TearDown has to undo it before the next test.
 */
#pragma once

// The scan screen under test: a navigator in a window, the fake service, and dialogs answered
// step by step.

#include "app/cards/scan/scan_card_screen.h"

#include "app/api/api_service.h"
#include "app/api/time_limits.h"
#include "app/auth/local_security_service.h"
#include "app/auth/session_store.h"
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/offline_session_service.h"
#include "app/cards/scan/offline_status_views.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/bidi_text.h"
#include "app/services/client_error_report_service.h"
#include "app/base/clock.h"
#include "app/services/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/services/navigator.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/held_answer.h"
#include "support/screenshot.h"
#include "support/service_suite.h"
#include "support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;
using test::drainEvents;
using test::FakeRequest;
using test::FakeResponse;
using test::HeldAnswer;

namespace scan_fixture {

const QString kNumber = QStringLiteral("1234567890123456");

// The id is derived from the barcode, so barcode "12" gives id "card-12". The owner "u1" is the id
// that merchant() gives its user, which makes that user the card's owner.
inline Json cardJson(const QString& barcode, const char* status = "unused", const char* scope = "general",
              const char* type = "standard")
{
    return Json{{"id", "card-" + barcode.toStdString()},
                {"barcode", barcode.toStdString()},
                {"value", 25},
                {"cardType", type},
                {"visibilityScope", scope},
                {"status", status},
                {"ownerId", "u1"},
                {"ownerUsername", "owner"},
                {"createdAt", "2025-05-01T10:00:00Z"}};
}

inline Json merchant(Json permissions, const char* verification = "approved")
{
    Json user{{"id", "u1"}, {"username", "shop1"}, {"businessName", "Corner Shop"}, {"role", "merchant"},
              {"balance", 100}, {"permissions", std::move(permissions)}};
    // A null `verification` leaves the key out altogether, which is a different input from a key
    // holding null.
    if (verification)
        user["transferVerificationStatus"] = verification;
    return user;
}

// Lets tasks of different result types be held as one type, Task<void>. The value is dropped, but
// an exception still reaches whoever awaits this task. The task is taken by value so that the
// coroutine owns it while suspended.
template <typename T>
QCoro::Task<void> ignoreResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Whether, in one line of `text` laid out in `direction`, the character at `first` is drawn to the
// left of the one at `second`.
inline bool drawnLeftOf(const QString& text, qsizetype first, qsizetype second, const QFont& font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    // The line is far wider than a short text needs, so the text doesn't wrap and both characters
    // share one x axis.
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    // One character can yield several glyphs, so the leftmost position counts. A character without
    // glyphs keeps the maximum value and therefore sorts to the right of a drawn one.
    const auto left = [&layout](qsizetype at) {
        qreal x = std::numeric_limits<qreal>::max();
        for (const QGlyphRun& run : layout.glyphRuns(int(at), 1))
            for (const QPointF& position : run.positions())
                x = qMin(x, position.x());
        return x;
    };
    return left(first) < left(second);
}

// What a dialog showed (its words, without the direction isolates) and how the test answered it.
struct SeenDialog {
    // The dialog's objectName, the same key that `when` uses to queue answers.
    QString name;
    QString title;
    QString message;
};

class ScanCardScreenTest : public test::ServiceSuite {
protected:
    void SetUp() override
    {
        ServiceSuite::SetUp();
        OfflineSessionService::setOfflineMode(false);
        TimeLimits::setScaleForTesting(0.02);
        // Noon UTC on 1 June 2025, a month after the createdAt that cardJson writes. goOffline and
        // goOnline each move this clock on by 10 seconds.
        Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + 12h));

        host = std::make_unique<QWidget>();
        test::setInterfaceLanguage(host.get(), QStringLiteral("en"));
        host->resize(1100, 900);
        navigator = new Navigator(host.get());
        navigator->setGeometry(0, 0, 1100, 900);
        // Routes that the scan screen recognises get a real screen. Other names get a blank widget
        // carrying the route name as its objectName, so a test can tell where the user was sent.
        navigator->setRouteFactory([this](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (const auto parsed = ScanCardScreen::Arguments::forRoute(name, arguments))
                return new ScanCardScreen(*parsed, navigator);
            auto* other = new QWidget(navigator);
            other->setObjectName(name);
            return other;
        });
        AppAlertService::setNavigator(navigator);
        // Both lambdas capture this fixture, so the hook must be cleared before the fixture is
        // destroyed.
        AlertHost::setTestHook({[this](QDialog* dialog) { onDialog(dialog); },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); }});
        host->show();
    }

    void TearDown() override
    {
        // The hook and the navigator pointer are withdrawn before `host` is reset, because that
        // reset also deletes the navigator, a child of `host`.
        AlertHost::clearTestHook();
        AppAlertService::setNavigator(nullptr);
        host.reset();
        ServiceSuite::TearDown();
        ConnectivityService::instance().resetForTesting();
        OfflineSessionService::setOfflineMode(false);
        TimeLimits::setScaleForTesting(1.0);
    }

    void signIn(Json user) { signInAs(std::move(user)); }

    // The connectivity probe fails (or answers again) and the service says so.
    void goOffline()
    {
        server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
        Clock::advance(10s);
        await(ConnectivityService::instance().checkNow());
        // A failed ASSERT_ leaves only this helper; the calling test carries on.
        ASSERT_FALSE(ConnectivityService::instance().isOnline());
    }

    void goOnline()
    {
        server->on("GET", "/health", FakeResponse::json(Json::object()));
        Clock::advance(10s);
        await(ConnectivityService::instance().checkNow());
        ASSERT_TRUE(ConnectivityService::instance().isOnline());
    }

    // Opens a route and waits until its screen has loaded.
    ScanCardScreen* open(const QString& route, const QVariantMap& arguments = {})
    {
        // EXPECT_ is used because the ASSERT_ macros only compile in functions returning void, and
        // this one returns the screen.
        EXPECT_TRUE(navigator->pushReplacement(route, arguments));
        // The screen may send the user elsewhere while it loads.
        QPointer<ScanCardScreen> screen = qobject_cast<ScanCardScreen*>(navigator->currentPage());
        EXPECT_TRUE(screen);
        // The QPointer turns null when the screen is deleted, so the wait ends either on a loaded
        // screen or on one that has gone. In the second case the caller receives null.
        EXPECT_TRUE(test::waitUntil([screen] { return !screen || !screen->isLoading(); }));
        drainEvents();
        return screen.data();
    }

    // The next dialog of this object name is answered by `step`; others by their default.
    void when(const QString& dialogName, std::function<void(QDialog*)> step) { steps[dialogName].append(std::move(step)); }

    // Records the dialog before answering it, since an answer may open another dialog and enter
    // this method again. `dialogs` therefore stays in opening order.
    void onDialog(QDialog* dialog)
    {
        SeenDialog seen{dialog->objectName(), {}, {}};
        // If a dialog has both labels, the later name in the list wins; if it has neither, the
        // text stays empty.
        for (const char* name : {"alertTitle", "dialogTitle"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
                seen.title = stripIsolates(label->text());
        for (const char* name : {"alertMessage", "dialogText"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
                seen.message = stripIsolates(label->text());
        dialogs.append(seen);
        QList<std::function<void(QDialog*)>>& queue = steps[dialog->objectName()];
        if (!queue.isEmpty()) {
            // The step leaves the queue before it runs, so a dialog of the same name opened by
            // that step gets the next answer and not this one again.
            queue.takeFirst()(dialog);
            return;
        }
        // Without a queued step an alert is acknowledged and other dialogs are rejected. The
        // barcode scanner is the exception: it stays open for the test to drive.
        if (dialog->objectName() == QLatin1String("alertDialog"))
            click(dialog, "acknowledgeButton");
        else if (!qobject_cast<BarcodeScannerDialog*>(dialog))
            dialog->reject();
    }

    // The search covers all descendants by objectName. QAbstractButton::click() does nothing on a
    // disabled button, so a click without effect can mean that the button was disabled.
    static void click(QWidget* parent, const char* name)
    {
        auto* button = parent->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        button->click();
    }

    static ScanButton* button(QWidget* parent, const char* name)
    {
        return parent->findChild<ScanButton*>(QLatin1String(name));
    }

    // A missing label and an empty one both give an empty string, so this can't prove that a label
    // exists.
    static QString labelText(QWidget* parent, const char* name)
    {
        auto* label = parent->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    static bool waitFor(const std::function<bool()>& condition) { return test::waitUntil(condition); }

    QList<SeenDialog> alerts() const
    {
        QList<SeenDialog> shown;
        for (const SeenDialog& d : dialogs)
            if (d.name == QLatin1String("alertDialog"))
                shown.append(d);
        return shown;
    }

    // Replaces the whole text in one go. QLineEdit::setText emits textChanged but not textEdited,
    // and no key events are sent.
    static void type(ScanCardScreen* screen, const QString& text)
    {
        screen->findChild<QLineEdit*>(QStringLiteral("scanCodeField"))->setText(text);
    }

    // Owns the navigator and, through it, the pages; the raw `navigator` pointer is valid only
    // while this lives.
    std::unique_ptr<QWidget> host;
    Navigator* navigator = nullptr;
    std::map<QString, QList<std::function<void(QDialog*)>>> steps;
    QList<SeenDialog> dialogs;
    QStringList snacks;
};

} // namespace scan_fixture

using namespace scan_fixture;
