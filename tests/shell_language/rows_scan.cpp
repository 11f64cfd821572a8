// The scan screen's routes in the table over the route table.

#include "app/cards/scan/card_details_page.h"
#include "app/cards/scan/scan_card_screen.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/scan_widgets.h"

#include "shell_language/route_rows.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::FakeService;

const QString kNumber = QStringLiteral("1234567890123456");

const Json kRights{{"canScanCards", true},
                   {"canRedeemCards", true},
                   {"canIssueCards", true},
                   {"canTransfer", true},
                   {"canAcceptPrepaidMultipayPayments", true},
                   {"canUsePrepaidMultipayNfc", true}};
// A verified merchant scans without redemption on scan.
const Json kVerified{{"transferVerificationStatus", "approved"}};

void answerLookup(FakeService& service)
{
    const Json card{{"id", "card-1"},           {"barcode", kNumber.toStdString()}, {"value", 25},
                    {"cardType", "single_use"}, {"visibilityScope", "general"},     {"status", "unused"},
                    {"ownerId", "7"},           {"createdAt", "2025-05-01T10:00:00Z"}};
    service.on("GET", QStringLiteral("/cards/") + kNumber, FakeResponse::json(Json{{"card", card}, {"autoRedeemed", false}}));
}

// Looks the card up through the manual entry, as the user does; false when it never showed.
bool showCard(QWidget* page)
{
    auto* screen = qobject_cast<ScanCardScreen*>(page);
    if (!screen)
        return false;
    if (!screen->isManualEntryShown())
        screen->findChild<ScanButton*>(QStringLiteral("scan-toggle-manual-entry"))->click();
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("scanCodeField"));
    field->setText(kNumber);
    QTest::keyClick(field, Qt::Key_Return);
    return test::waitUntil([screen] { return screen->currentCard().has_value(); });
}

// An alert on show whose title reads `title`.
bool alertShown(const QString& title)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        auto* label = dialog && dialog->isVisible() ? dialog->findChild<QLabel*>(QStringLiteral("alertTitle")) : nullptr;
        if (label && stripIsolates(label->text()) == title)
            return true;
    }
    return false;
}

// The manual-entry section opened as the user does (its field is hidden until then); the row works
// on the screen itself.
QWidget* openManualEntry(QWidget* screen, Navigator*)
{
    auto* scan = qobject_cast<ScanCardScreen*>(screen);
    auto* toggle = scan ? scan->findChild<ScanButton*>(QStringLiteral("scan-toggle-manual-entry")) : nullptr;
    if (!toggle)
        return nullptr;
    if (!scan->isManualEntryShown())
        toggle->click();
    auto* field = scan->findChild<QLineEdit*>(QStringLiteral("scanCodeField"));
    if (!field || !test::waitUntil([field] { return field->isVisible(); }))
        return nullptr;
    return screen;
}

// A dialog on show over the window of `screen`.
QDialog* shownDialog(QWidget* screen)
{
    for (QDialog* dialog : screen->window()->findChildren<QDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// What the route opens by itself (the camera, the temporary-transfer creator) once it shows, closed
// as the user does; the manual entry then. Were it to open again on the switch, it would take the
// keyboard from the field.
QWidget* dismissStartupThenManualEntry(QWidget* screen, Navigator* navigator)
{
    QDialog* dialog = nullptr;
    if (!test::waitUntil([&] { return (dialog = shownDialog(screen)) != nullptr; }))
        return nullptr;
    dialog->reject();
    if (!test::waitUntil([screen] { return shownDialog(screen) == nullptr; }))
        return nullptr;
    return openManualEntry(screen, navigator);
}

test::RouteRow typing(const char* name, const char* route, QVariantMap arguments = {})
{
    test::RouteRow row;
    row.name = QLatin1String(name);
    row.route = QLatin1String(route);
    row.arguments = std::move(arguments);
    row.permissions = kRights;
    row.userExtra = kVerified;
    row.arrange = answerLookup;
    row.field = QStringLiteral("scanCodeField");
    row.pushPage = openManualEntry;
    return row;
}

test::RouteRow startingWithADialog(const char* name, const char* route, QVariantMap arguments = {})
{
    test::RouteRow row = typing(name, route, std::move(arguments));
    row.pushPage = dismissStartupThenManualEntry;
    return row;
}

test::RouteRow redeemRow()
{
    test::RouteRow row = typing("scan card: redeem", "/scan-card");
    // A redemption clears the code it was found by: nothing typed stays to compare.
    row.typeNothing = true;
    test::RouteRow::Action redeem;
    redeem.method = "POST";
    redeem.path = QStringLiteral("/cards/card-1/redeem");
    redeem.answer = FakeResponse::json(Json{{"balance", 125}});
    redeem.start = [](QWidget* page) {
        if (showCard(page))
            if (auto* button = page->findChild<ScanButton*>(QStringLiteral("scan-redeem-button")))
                button->click();
    };
    redeem.resultShown = [](QWidget*, bool english) {
        return alertShown(english ? QStringLiteral("Approved successfully") : QStringLiteral("تم الاعتماد بنجاح"));
    };
    row.action = redeem;
    return row;
}

test::RouteRow detailsRow()
{
    test::RouteRow row = typing("scan card: card details", "/scan-card");
    row.typeNothing = true;
    row.pushPage = [](QWidget* screen, Navigator*) -> QWidget* {
        if (!showCard(screen))
            return nullptr;
        screen->findChild<ScanButton*>(QStringLiteral("scan-show-details"))->click();
        CardDetailsPage* page = nullptr;
        test::waitUntil([&] { return (page = screen->findChild<CardDetailsPage*>()) && page->isVisible(); });
        return page;
    };
    return row;
}

const test::AddRouteRows rows({
    startingWithADialog("scan card with a code and the transfer creator", "/scan-card",
                        {{"initialBarcode", kNumber}, {"openTemporaryTransferCreator", true}}),
    startingWithADialog("scan card camera", "/scan-card-camera"),
    typing("scan card reading contactless", "/scan-card", {{"autoReadNfc", true}}),
    typing("contactless accept", "/prepaid-multipay-contactless-accept"),
    redeemRow(),
    detailsRow(),
});

} // namespace
} // namespace pelvora
