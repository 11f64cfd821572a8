// Typing into the invoice dialog's search field and into the entry picker over a shop of 10,000
// products (two units each): one keystroke is the search over the prepared texts (and, for the
// dialog, the check that the products are still the ones it indexed) and the synchronous repaint of
// the list it fills. The search texts are prepared once per version of the shown snapshot, when
// the dialog draws its page or a synchronisation ends; making them is measured on its own.
// Goal: every keystroke under 16 ms, one frame.
// Each is timed beside its plainest form in the same iterations: the texts read out of the snapshot
// and lower-cased, and a keystroke that scans such texts for the lower-cased query and puts the
// matches in a bare list of the same size, repainted.
// The first keystroke after the store changed is measured in the real dialog over the store screen
// (fake service on loopback, in-memory platform): the stored snapshot changes while the dialog is
// open, the screen shows it, and one key typed into the search field is timed until the dialog's page
// is repainted. Goal: under 16 ms as well.
#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "app/services/navigator.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/backoffice/invoice_entry_picker.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_records.h"
#include "app/store/service/store_storage.h"
#include "bench/bench_summary.h"
#include "bench/store_screen_bench.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>

using namespace pelvora;
using namespace pelvora::store_invoice;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kProducts = 10000;

std::string numbered(const char* prefix, int n) { return std::string(prefix) + std::to_string(n); }

Json shop()
{
    Json products = Json::array();
    for (int j = 0; j < kProducts; ++j)
        products.push_back({{"id", 1000 + j},
                            {"name", numbered("صنف رقم ", j)},
                            {"sku", numbered("SKU-", j)},
                            {"baseUnit", "piece"},
                            {"stockQuantity", 100},
                            {"defaultSalePrice", 4.0 + j % 9},
                            {"units",
                             {{{"id", 50000 + 2 * j}, {"name", "حبة"}, {"code", "piece"}, {"factorToBase", 1},
                               {"barcode", numbered("629", 1000000 + j)}, {"salePrice", 4.0}, {"isBase", true}},
                              {{"id", 50001 + 2 * j}, {"name", "كرتونة"}, {"code", "carton"}, {"factorToBase", 12},
                               {"barcode", nullptr}, {"salePrice", 45.0}}}}});
    return Json{{"workspace", {{"name", "متجر"}}},
                {"products", std::move(products)},
                {"warehouses", {{{"id", "w1"}, {"name", "الرئيسي"}, {"isDefault", true}, {"isActive", true}}}},
                {"parties", {{{"id", "c0"}, {"name", "زبون عام"}, {"type", "customer"}, {"isGeneralCustomer", true}}}},
                {"paymentMethods", {{{"id", "m1"}, {"name", "نقدي"}, {"isActive", true}}}},
                {"invoices", Json::array()},
                {"payments", Json::array()},
                {"debtBookAccounts", Json::array()},
                {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}}};
}

// What a cashier types, one keystroke at a time: a name that narrows slowly, a barcode, and a text
// that matches nothing (the whole list is scanned).
const QStringList kQueries = [] {
    QStringList queries;
    for (const QString& typed : {QStringLiteral("صنف رقم 9999"), QStringLiteral("6291009876"), QStringLiteral("لا يوجد")}) {
        for (int n = 1; n <= typed.size(); ++n)
            queries.append(typed.left(n));
    }
    return queries;
}();

using bench::millis;

// Each keystroke's time and its plain one's, as counters `keystroke_*` and `plain_*`.
void recordKeystrokes(benchmark::State& state, const bench::IterationTimes& keystrokes, const bench::IterationTimes& plain,
                      double plainTotal)
{
    keystrokes.report(state, "keystroke");
    state.counters["under_16ms"] = keystrokes.worst() < 16 ? 1 : 0;
    plain.report(state, "plain");
    state.counters["plain_ms"] = plainTotal / double(state.iterations());
}

// The dialog's texts made the plainest way: for each unit of each product, the product's name and
// sku and the unit's name, code and barcode, joined and lower-cased.
QStringList plainTexts(const Json& snapshot)
{
    QStringList texts;
    for (const Json& product : snapshot.at("products")) {
        const QString head = store_screen::textOf(product, "name") + QLatin1Char(' ') + store_screen::textOf(product, "sku");
        for (const Json& unit : product.at("units"))
            texts.append((head + QLatin1Char(' ') + store_screen::textOf(unit, "name") + QLatin1Char(' ') +
                          store_screen::textOf(unit, "code") + QLatin1Char(' ') + store_screen::textOf(unit, "barcode"))
                             .toLower());
    }
    return texts;
}

// A keystroke's floor: the first `limit` texts containing the lower-cased query, in a bare list of
// the measured one's size, repainted.
class PlainKeystroke {
public:
    PlainKeystroke(QStringList texts, int limit, QSize size) : texts(std::move(texts)), limit(limit)
    {
        list.resize(size);
        // The measured window stays the active one: its field keeps the focus it would have.
        QWidget* active = QApplication::activeWindow();
        list.show();
        if (active) {
            active->activateWindow();
            QApplication::processEvents();
        }
    }

    void type(const QString& query)
    {
        const QString key = query.trimmed().toLower();
        list.setUpdatesEnabled(false);
        list.clear();
        for (int i = 0, found = 0; i < texts.size() && found < limit; ++i) {
            if (texts[i].contains(key)) {
                list.addItem(texts[i]);
                ++found;
            }
        }
        list.setUpdatesEnabled(true);
        list.repaint();
    }

private:
    QStringList texts;
    int limit;
    QListWidget list;
};

// Each iteration types the next query with `type` (timed as the keystroke) and then into the plain
// floor.
template <typename Type>
void timeKeystrokes(benchmark::State& state, PlainKeystroke& plain, Type type)
{
    int at = 0;
    bench::IterationTimes keystrokes, plainKeystrokes;
    double plainTotal = 0;
    for (auto _ : state) {
        const QString& query = kQueries[at++ % kQueries.size()];
        const auto start = SteadyClock::now();
        type(query);
        const auto typed = SteadyClock::now();
        plain.type(query);
        const double took = millis(typed - start), plainTook = millis(SteadyClock::now() - typed);
        state.SetIterationTime(took / 1000);
        keystrokes.add(took);
        plainKeystrokes.add(plainTook);
        plainTotal += plainTook;
    }
    recordKeystrokes(state, keystrokes, plainKeystrokes, plainTotal);
}

void BM_DialogSearchKeystroke(benchmark::State& state)
{
    const auto snapshot = std::make_shared<const Json>(shop());
    InvoiceSearchCache cache;
    cache.over(snapshot, 1); // made once, when the dialog first searches
    QListWidget list;
    list.resize(620, 300);
    list.show();
    PlainKeystroke plain(plainTexts(*snapshot), 12, list.size());
    timeKeystrokes(state, plain, [&](const QString& query) {
        const QList<int> shown = fillSuggestionList(&list, cache.over(snapshot, 1), query, 0);
        list.repaint();
        benchmark::DoNotOptimize(shown);
    });
}
BENCHMARK(BM_DialogSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The first keystroke after the shown snapshot changed: the search texts are made again.
void BM_SearchTextsAfterASync(benchmark::State& state)
{
    // Two snapshots in turn, one stock figure apart, as a change leaves them.
    Json changed = shop();
    const auto first = std::make_shared<const Json>(changed);
    changed["products"][0]["stockQuantity"] = 7;
    const auto second = std::make_shared<const Json>(std::move(changed));
    InvoiceSearchCache cache;
    std::uint64_t version = 0;
    bench::IterationTimes made, plainMade;
    double plainTotal = 0;
    for (auto _ : state) {
        ++version;
        const auto start = SteadyClock::now();
        benchmark::DoNotOptimize(&cache.over(version % 2 ? first : second, version));
        const auto indexed = SteadyClock::now();
        benchmark::DoNotOptimize(plainTexts(version % 2 ? *first : *second));
        const double took = millis(indexed - start), plainTook = millis(SteadyClock::now() - indexed);
        state.SetIterationTime(took / 1000);
        made.add(took);
        plainMade.add(plainTook);
        plainTotal += plainTook;
    }
    made.report(state, "texts");
    plainMade.report(state, "plain");
    state.counters["plain_ms"] = plainTotal / double(state.iterations());
}
BENCHMARK(BM_SearchTextsAfterASync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PickerSearchKeystroke(benchmark::State& state)
{
    const Json snapshot = shop();
    EntryPickerSetup setup;
    setup.title = QStringLiteral("اختيار المنتج");
    setup.entries = snapshot["products"];
    QDialog* sheet = makeEntryPickerSheet(setup, AppLocalizer(QLocale(QLocale::Arabic)));
    sheet->resize(720, 700);
    sheet->show();
    auto* search = sheet->findChild<QLineEdit*>(QStringLiteral("pickerSearch"));
    // The picker's own texts: name, phone and barcode of each entry, lower-cased.
    QStringList texts;
    for (const Json& entry : setup.entries)
        texts.append((store_screen::textOf(entry, "name") + QLatin1Char(' ') + store_screen::textOf(entry, "phone") +
                      QLatin1Char(' ') + store_screen::textOf(entry, "barcode"))
                         .toLower());
    PlainKeystroke plain(std::move(texts), 60, sheet->size());
    timeKeystrokes(state, plain, [&](const QString& query) {
        search->setText(query);
        sheet->repaint();
    });
    delete sheet;
}
BENCHMARK(BM_PickerSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The store screen of a signed-in owner over the shop, and its invoice dialog open.
struct OpenDialog : bench::StoreScreenBench {
    OpenDialog()
    {
        fakes = test::installFakePlatform();
        open(snapshot, QSize(1100, 900));
        openInvoiceDialog();
    }

    ~OpenDialog()
    {
        close();
        SessionStore::resetMemoryForTesting();
    }

    QWidget* page() const { return invoicePage(); }
    QLineEdit* search() const { return invoiceSearch(); }

    // A change of the stored snapshot made while the dialog is open, shown by the screen.
    void change(int n)
    {
        snapshot["products"][std::size_t(n % kProducts)]["stockQuantity"] = 100 + n;
        test::await(StoreStorage::storeSnapshot(kOwner, snapshot));
        test::await(screen->showLocalThenSync(false));
        test::drainEvents();
    }

    const QString kOwner = owner;
    Json snapshot = shop();
    test::FakePlatform fakes;
};

// One key pressed in the field as a keyboard sends it.
void typeKey(QWidget* target, QChar c)
{
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &up);
}

// The query's last character is typed after the change: a text that matches nothing, so the
// keystroke scans every product. Its floor is the plain keystroke over the page's area, which has
// no change to catch up with.
void BM_FirstKeystrokeAfterAChange(benchmark::State& state)
{
    OpenDialog dialog;
    const QString typed = QStringLiteral("لا يوجد");
    PlainKeystroke plain(plainTexts(dialog.snapshot), 12, dialog.page()->size());
    bench::IterationTimes keystrokes, plainKeystrokes;
    double plainTotal = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Typed, not set: the dialog follows what the cashier types.
        QLineEdit* field = dialog.search();
        field->setFocus();
        field->selectAll();
        for (const QChar c : typed.chopped(1))
            typeKey(field, c);
        dialog.change(++n);
        field = dialog.search();
        state.ResumeTiming();
        const auto start = SteadyClock::now();
        typeKey(field, typed.back());
        dialog.page()->repaint();
        const double took = millis(SteadyClock::now() - start);
        state.SetIterationTime(took / 1000);
        keystrokes.add(took);
        plain.type(typed.chopped(1));
        const auto plainStart = SteadyClock::now();
        plain.type(typed);
        const double plainTook = millis(SteadyClock::now() - plainStart);
        plainKeystrokes.add(plainTook);
        plainTotal += plainTook;
    }
    recordKeystrokes(state, keystrokes, plainKeystrokes, plainTotal);
}
BENCHMARK(BM_FirstKeystrokeAfterAChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The plain floor's line under a figure: its mean, median and worst, and the ratios of the means
// and of the medians.
void printPlain(const bench::SummaryReporter::Result& result, const char* plain, double median)
{
    const double plainMean = result.counter("plain_ms"), plainMedian = result.counter("plain_median_ms");
    std::printf("  %s: mean %.2f ms, median %.2f ms, worst %.2f ms; ratio %.2f, ratio of medians %.2f\n", plain,
                plainMean, plainMedian, result.counter("plain_worst_ms"), bench::ratio(result.realTime, plainMean),
                bench::ratio(median, plainMedian));
}

void printSummary(const bench::SummaryReporter& reporter)
{
    if (const std::optional<bench::SummaryReporter::Result> texts = reporter.find("BM_SearchTextsAfterASync")) {
        std::printf("BM_SearchTextsAfterASync: %.2f ms to prepare the search texts of 10,000 products (median %.2f ms, "
                    "worst %.2f ms)\n",
                    texts->realTime, texts->counter("texts_median_ms"), texts->counter("texts_worst_ms"));
        printPlain(*texts, "read out of the snapshot and lower-cased", texts->counter("texts_median_ms"));
    }
    for (const char* name : {"BM_DialogSearchKeystroke", "BM_PickerSearchKeystroke", "BM_FirstKeystrokeAfterAChange"}) {
        const std::optional<bench::SummaryReporter::Result> result = reporter.find(name);
        if (result) {
            std::printf("%s: mean %.2f ms, median %.2f ms, worst %.2f ms per keystroke (goal: under 16 ms)\n", name,
                        result->realTime, result->counter("keystroke_median_ms"), result->counter("keystroke_worst_ms"));
            bench::goal(result->counter("keystroke_median_ms") < 16, std::string(name) + ": a keystroke under 16 ms, median");
            printPlain(*result, "a plain scan into a bare list", result->counter("keystroke_median_ms"));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    AppTheme::applyLightTheme(app);
    return bench::runBenchmarks(argc, argv, printSummary);
}

