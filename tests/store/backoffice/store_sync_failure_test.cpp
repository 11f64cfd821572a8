#include "tests/store/backoffice/store_screen_fixture.h"

#include <QImage>
#include <QSet>
#include <QToolButton>

namespace pelvora::test {
namespace {

// What the screen draws below its tab row: the notices, the tab and its action, each kept while
// nothing changes.
QList<QPointer<QWidget>> drawnBelowTabs(Screen* screen)
{
    QWidget* tabRow = screen->findChild<QToolButton*>(QStringLiteral("storeTab0"))->parentWidget();
    QList<QPointer<QWidget>> shown;
    for (QObject* child : tabRow->parentWidget()->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget != tabRow && widget->isVisible())
            shown.append(widget);
    return shown;
}

int coloursBelow(QWidget* widget, int top)
{
    const QImage image = widget->grab().toImage();
    QSet<QRgb> colours;
    for (int y = top; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// A refused synchronisation after a queued change, on any tab, leaves the tab drawn and settled:
// nothing below the tab row is built again and again (which showed as a blank area whenever a
// picture fell between two drawings).
TEST_F(StoreScreenTest, ARefusedSynchronisationLeavesTheTabDrawnAndSettled)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    open();
    waitIdle();
    for (int index = 0; index < Screen::TabCount; ++index) {
        const int status = index % 2 == 0 ? 422 : 503;
        SCOPED_TRACE(QStringLiteral("tab %1, refused with %2").arg(index).arg(status).toStdString());
        screen->selectTab(index);
        drainEvents();
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "refused"}}, status));
        StorePartyRequest party;
        party.name = QStringLiteral("Lina %1").arg(index);
        party.partyType = QStringLiteral("customer");
        await(StoreManagementService().queueParty(QStringLiteral("7"), party));
        await(screen->showLocalThenSync(true));
        waitIdle();
        ASSERT_TRUE(screen->errorText());
        const QList<QPointer<QWidget>> drawn = drawnBelowTabs(screen);
        ASSERT_GE(drawn.size(), 2) << "the notices and the tab";
        drainEvents();
        EXPECT_EQ(drawnBelowTabs(screen), drawn) << "nothing changed, nothing is drawn again";
        for (const QPointer<QWidget>& widget : drawn)
            EXPECT_TRUE(widget && widget->isVisible() && !widget->size().isEmpty());
        EXPECT_GT(coloursBelow(screen, 160), 8) << "the area below the tabs is drawn";
        if (index == Screen::Invoices) {
            waitForTransition();
            saveScreenshot(&navigator, QStringLiteral("store_refused_sync_invoices_ar"));
        }
    }
}

} // namespace
} // namespace pelvora::test
