/*
 * Takes a store invoice from the opened form to the queued operation. createInvoice lets one
 * invoice dialog run per screen, createInvoiceFlow sets up a shared DialogState and opens the
 * form, buildPage draws it, and saveInvoice queues the result after the form has closed. The draft
 * in DialogState is what counts; the widgets are rebuilt from it. Choices go through
 * DialogState::update, which redraws the page, while typed figures go through editTyped, which
 * refreshes the dependent parts in place. Screen, page and fields are held by QPointer and tested
 * again after waits.
 */
#include "app/store/backoffice/invoice_dialog.h"

#include "app/auth/app_permissions.h"
#include "app/base/uuid.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/cashier_sound.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/backoffice/invoice_entry_picker.h"
#include "app/store/backoffice/invoice_lines_editor.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <map>
#include <memory>

namespace pelvora::store_invoice {

using namespace std::chrono_literals;
using store_screen::listOf;
using store_screen::money;
using store_screen::showMessage;
using store_screen::textOf;

namespace {

// This text and the next travel inside a StoreStateError and pass through
// ErrorMessageService::sanitize in createInvoice, which puts its own heading in front.
const QString kStaffGuard = QStringLiteral("هناك عملية بيع لم يؤكدها الخادم بعد. أعد المزامنة أو راجع العمليات المعلقة قبل تسجيل بيع آخر.");
const QString kNotConfirmed = QStringLiteral("لم يؤكد الخادم تسجيل الفاتورة.");

// Everything the open dialog holds; shared by its page, its keys and its awaited helpers.
struct DialogState {
    // The screen can be destroyed while the dialog is open or the invoice is being saved; the
    // accessors below then fall back to what was kept at opening.
    QPointer<StoreManagementScreen> screen;
    // A placeholder until createInvoiceFlow takes the screen's localizer; replaced again each time
    // the page is built.
    AppLocalizer texts{QLocale(QLocale::Arabic)};
    // The permissions at opening, used by currentRights() once the screen has gone.
    AppPermissions rights = AppPermissions::fromUser(std::optional<Json>());
    QString userId;
    std::optional<Json> user;
    // The snapshot at opening, read once the screen has gone; shared with the screen, not copied.
    std::shared_ptr<const Json> kept = std::make_shared<const Json>(Json::object());
    // The invoice as entered so far. Widgets are filled from it and write back to it, so a redraw
    // loses nothing that has reached it.
    InvoiceDraft draft;
    // Kept outside the field, because a redraw makes a new search field and fills it from here.
    QString search;
    // Row of the suggestion that Enter will choose; back to 0 whenever the search text changes.
    int highlight = 0;
    // The matches behind the shown rows. Up, Down and Enter use the list to see how many there
    // are; choosing an entry searches again.
    QList<int> suggestions;
    // Passed to the lines editor by address, so it has to outlive that editor. Here it also
    // survives a redraw.
    std::map<QString, QString> typed;
    // Becomes null when the page is destroyed, which is how the awaited helpers notice that their
    // dialog has gone.
    QPointer<QWidget> page;
    QPointer<QLineEdit> searchEdit;
    QPointer<QListWidget> suggestionList;
    // The form's rebuild function: stored when the body is built and emptied once the form has
    // closed.
    std::function<void()> redraw;
    // What a typed figure changes, redrawn in place: the credit warning, the stock and unknown
    // item checks, the totals; the page's width for them.
    QPointer<QWidget> creditBox;
    QPointer<QWidget> checksBox;
    QPointer<QWidget> summaryBox;
    QPointer<QWidget> linesEditor;
    int pageWidth = 0;
    // widthClassOf gives 0 to 4, so -1 stands for a page that has not been drawn yet.
    int widthClass = -1;
    InvoiceSearchCache search_;

    // The screen's present snapshot, or the kept one without a screen. It may be replaced by a
    // synchronisation, so a reference should not be held across a wait.
    const Json& snapshot() const { return screen ? screen->snapshot() : *kept; }
    AppPermissions currentRights() const { return screen ? screen->permissions() : rights; }
    // Made anew for each question, so that the answer follows the present snapshot, rights and
    // language.
    InvoiceRules rules() const { return InvoiceRules(snapshot(), currentRights(), texts); }
    // Windows opened from the dialog belong over its page; before the page exists, or after it,
    // the screen takes its place.
    QPointer<QWidget> context() const { return page ? page : QPointer<QWidget>(screen.data()); }
    bool shown() const { return page && page->isVisible(); }

    // Runs the change, then redraws the page so that its figures and checks follow.
    void update(const std::function<void()>& change)
    {
        change();
        // Empty before the first build and after the form has closed. The change to the draft has
        // been made in that case too.
        if (redraw)
            redraw();
    }

    // Without the screen, the snapshot kept at opening: a version of its own, which never changes.
    const InvoiceSearchIndex& searchIndex()
    {
        return search_.over(screen ? screen->sharedSnapshot() : kept, screen ? screen->snapshotVersion() : std::numeric_limits<std::uint64_t>::max());
    }
};

using State = std::shared_ptr<DialogState>;

// The literals are UTF-8 bytes, so they are converted as such before the localizer picks one of
// the two languages.
QString tr(const State& state, const char* arabic, const char* english)
{
    return state->texts.text(QString::fromUtf8(arabic), QString::fromUtf8(english));
}

// Up, Down and Enter of the search field.
class SearchKeys : public QObject {
public:
    // The parent is the search field, so the filter goes away together with the field it watches.
    SearchKeys(QObject* parent, std::function<void(int)> move, std::function<void()> enter)
        : QObject(parent), moveBy(std::move(move)), onEnter(std::move(enter))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl or Alt are left to the field and the window, so that their
        // shortcuts go on working.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
            // Up and Down are taken from the line edit and move the highlight instead of the
            // cursor.
            moveBy(-1);
            return true;
        case Qt::Key_Down:
            moveBy(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // This call can redraw the page that the filter belongs to, so no member is touched
            // after it. Returning true also keeps Enter from travelling on to the form.
            onEnter();
            return true;
        default:
            return false;
        }
    }

private:
    std::function<void(int)> moveBy;
    std::function<void()> onEnter;
};

// Detached, so that adding an item does not wait for the sound to end.
void beep() { ErrorHooks::detach(playCashierBeep()); }

// Adds through the update callback; from the search field the field is cleared and keeps the keys.
void addItem(const State& state, Json product, std::optional<Json> unit, bool fromSearch)
{
    bool added = false;
    // Cleared before the update, because the redraw inside it fills the new search field from this
    // text.
    if (fromSearch) {
        state->search.clear();
        state->highlight = 0;
    }
    // addLine says whether a line was taken. The page is redrawn either way, but the beep below
    // sounds just for an item that was added.
    state->update([&] { added = state->rules().addLine(state->draft, product, unit); });
    if (added)
        beep();
    // Read after the update: the redraw may have put a new field in place of the one that had the
    // focus, and the next scan has to land in it.
    if (fromSearch && state->searchEdit)
        state->searchEdit->setFocus(Qt::OtherFocusReason);
}

void fillSuggestions(const State& state)
{
    // The list is missing when the page has been destroyed, and then there is nothing to fill.
    if (!state->suggestionList)
        return;
    state->suggestions = fillSuggestionList(state->suggestionList, state->searchIndex(), state->search, state->highlight);
    // Keeps the highlight within the list: with 3 matches a highlight of 4 goes back to 0, and an
    // empty list gives 0 too.
    if (state->highlight >= state->suggestions.size())
        state->highlight = 0;
}

void chooseSuggestion(const State& state, int row)
{
    // Matched again: a synchronisation since the list was filled makes a new index, whose entries
    // the shown rows no longer number.
    const InvoiceSearchIndex& index = state->searchIndex();
    const QList<int> matches = index.search(state->search);
    // The new list of matches can be shorter than the one shown, for example 2 entries after a
    // click on row 3; such a choice is dropped.
    if (row < 0 || row >= matches.size())
        return;
    const int match = matches[row];
    // Product and unit go into by-value parameters before addItem starts, because its redraw may
    // replace the index they were read from.
    addItem(state, index.product(match), index.unit(match), true);
}

void searchEnter(const State& state)
{
    // Taken from the field itself while it exists, so that Enter acts on the text as it stands
    // there.
    const QString text = state->searchEdit ? state->searchEdit->text() : state->search;
    // A barcode wins over the suggestions: a scanner that types a code and then Enter adds its
    // item, whatever row is highlighted.
    if (const std::optional<ProductUnit> match = state->rules().findByBarcode(text)) {
        addItem(state, match->product, match->unit, true);
        return;
    }
    // Without a matching barcode the highlighted suggestion is taken; with no suggestions Enter
    // does nothing.
    if (!state->suggestions.isEmpty())
        chooseSuggestion(state, state->highlight);
}

// ---- Awaited helpers of the page (each a named coroutine over the shared state) ----

QCoro::Task<void> scanIntoInvoice(State state)
{
    // The helpers take State by value. A coroutine can outlive the click handler that started it,
    // so a reference to the handler's copy would dangle after the first wait.
    const QString hint = tr(state, "امسح باركود المنتج ليتم إضافته للفاتورة مباشرة.", "Scan the product barcode to add it directly to the invoice.");
    const QString title = tr(state, "قراءة باركود الصنف", "Scan item barcode");
    const QPointer<QWidget> context = state->context();
    const std::optional<QString> code = co_await scanBarcode(context, hint, title);
    if (!code)
        co_return;
    // The rules are taken after the scan, so the code is looked up in the products known now, not
    // in those from before the camera or scanner opened.
    const std::optional<ProductUnit> match = state->rules().findByBarcode(*code);
    if (!match) {
        // The item is reported as missing while the page is visible; with the page closed the scan
        // ends silently.
        if (state->shown())
            showMessage(state->page, tr(state, "لا يوجد صنف بهذا الباركود", "No item found with barcode") + QStringLiteral(": ") + isolate(*code));
        co_return;
    }
    addItem(state, match->product, match->unit, false);
}

QCoro::Task<void> chooseProduct(State state)
{
    EntryPickerSetup setup;
    setup.title = tr(state, "اختيار المنتج", "Choose product");
    setup.hint = tr(state, "ابحث بالاسم أو الباركود", "Search by name or barcode");
    setup.addLabel = tr(state, "إضافة منتج جديد", "Add new product");
    setup.entries = listOf(state->snapshot(), "products");
    // Holds the screen weakly and the dialog state not at all, so the picker's button cannot keep
    // either of them alive.
    setup.addAction = [screen = state->screen] {
        if (screen)
            screen->addProduct();
    };
    const std::optional<Json> product = co_await pickStoreEntry(state->context(), std::move(setup));
    // No choice, or the dialog closed while the picker was open: the draft stays as it is.
    if (!product || !state->page)
        co_return;
    // The picker returns a product without a unit, so the line starts with the product's first
    // one.
    addItem(state, *product, InvoiceRules::firstUnit(*product), false);
}

QCoro::Task<void> chooseParty(State state)
{
    const bool sale = state->draft.isSale();
    EntryPickerSetup setup;
    setup.title = sale ? tr(state, "اختيار الزبون", "Choose customer") : tr(state, "اختيار المورد", "Choose supplier");
    setup.hint = tr(state, "ابحث بالاسم أو الهاتف", "Search by name or phone");
    setup.addLabel = tr(state, "إضافة حساب جديد", "Add new account");
    // Customers or suppliers, as the rules offer them for the type the invoice has when the picker
    // opens.
    setup.entries = state->rules().offeredParties(state->draft.invoiceType);
    setup.addAction = [screen = state->screen] {
        if (screen)
            screen->addParty();
    };
    const std::optional<Json> party = co_await pickStoreEntry(state->context(), std::move(setup));
    if (!party || !state->page)
        co_return;
    // The draft keeps the id alone; name and credit data are looked up in the snapshot whenever
    // the page needs them.
    state->update([&] { state->draft.partyId = textOf(*party, "id"); });
}

QCoro::Task<void> addManualItem(State state)
{
    const bool purchase = !state->draft.isSale();
    // Read once, so that what the dialog asks for and the line built from it follow the same
    // right, even if the permissions change in between.
    const bool canEdit = state->currentRights().canEditStorePrices();
    const std::optional<ManualItemInput> input = co_await askManualItem(state->context(), purchase, canEdit);
    if (!input || !state->page)
        co_return;
    state->update([&] {
        // Line and status are set in one update, so a single redraw shows both.
        state->draft.lines.push_back(manualLine(*input, state->draft, canEdit));
        state->draft.status = StatusLine{tr(state, "أضيف الصنف للفاتورة وسيُسجل تلقائيًا عند الحفظ.",
                                            "The item was added and will be created when the invoice is saved."),
                                         false};
    });
    beep();
}

QCoro::Task<void> editCreditLimit(State state, Json party)
{
    // The limit is edited by the screen, so without one there is nothing to do. The party comes by
    // value, as the snapshot may be replaced during the wait.
    if (!state->screen)
        co_return;
    co_await state->screen->editPartyCreditLimit(std::move(party));
    // The draft has not changed, but the credit warning is worked out from the party's record, so
    // the page is drawn again.
    if (state->page && state->redraw)
        state->redraw();
}

// ---- The page ----

QComboBox* chooser(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumHeight(42);
    return box;
}

QWidget* labelled(const QString& label, QWidget* field, QWidget* parent, std::optional<QString> icon = std::nullopt)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    if (icon) {
        auto* mark = new QLabel(box);
        mark->setPixmap(icons().pixmap(*icon, QSize(18, 18), AppTheme::mutedText));
        head->addWidget(mark);
    }
    head->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), box), 1);
    column->addLayout(head);
    // Moves the field into the box, which owns it from here on; the parent it was created with no
    // longer matters.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QWidget* redBox(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QLatin1String(name));
    // The selector names this frame by its object name, so that background and corners do not
    // spread to the labels inside.
    box->setStyleSheet(QStringLiteral("#%1{background:#FEE2E2;border-radius:12px;}").arg(QLatin1String(name)));
    auto* row = new QHBoxLayout(box);
    auto* mark = new QLabel(box);
    mark->setPixmap(icons().pixmap("warning"_icon, QSize(20, 20), AppTheme::danger));
    row->addWidget(mark, 0, Qt::AlignTop);
    QLabel* label = AppTheme::label(text, {14, 600, AppTheme::danger, 0}, box);
    // showRedBox finds the label by this "Text" ending when it updates the box; the two have to
    // match.
    label->setObjectName(QLatin1String(name) + QStringLiteral("Text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

QWidget* contextFields(const State& state, const InvoiceRules& rules, int width, QWidget* body)
{
    InvoiceDraft& draft = state->draft;
    const bool sale = draft.isSale();
    const bool hasWarehouses = !listOf(rules.snapshot(), "warehouses").empty();
    QList<QWidget*> fields;
    // A quick sale shows no warehouse field at all. Otherwise there is either a chooser or, while
    // the store has no warehouse, a note about the main one.
    if (!draft.quickSale && hasWarehouses) {
        QComboBox* box = chooser("invoiceWarehouse", body);
        for (const Json& warehouse : rules.activeWarehouses())
            box->addItem(textOf(warehouse, "name"), textOf(warehouse, "id"));
        // findData gives -1 for a warehouse that is not among the active ones, so the chooser then
        // shows no selection, just as when none is set.
        box->setCurrentIndex(draft.warehouseId ? box->findData(*draft.warehouseId) : -1);
        // activated comes from the user's choice and not from setCurrentIndex, so filling the
        // chooser does not start another update.
        QObject::connect(box, &QComboBox::activated, box, [state, box](int) {
            // Read before the update, since the redraw may remove the chooser it comes from.
            const QString id = box->currentData().toString();
            state->update([&] { state->draft.warehouseId = id; });
        });
        fields.append(labelled(tr(state, "المخزن", "Warehouse"), box, body, "inventory"_icon));
    } else if (!draft.quickSale) {
        QLabel* note = AppTheme::label(tr(state, "سيُستخدم المخزن الرئيسي تلقائيًا.", "The main warehouse will be used automatically."),
                                       AppTheme::mutedLabel(), body);
        note->setObjectName(QStringLiteral("invoiceMainWarehouseNote"));
        fields.append(note);
    }
    QString label;
    if (sale)
        label = draft.invoiceStatus == QLatin1String("paid") ? tr(state, "الزبون (اختياري)", "Customer (optional)")
                                                             : tr(state, "الزبون مطلوب للبيع الآجل", "Customer required for a balance due");
    else
        label = tr(state, "المورد المطلوب", "Required supplier");
    QString value;
    if (!draft.partyId)
        value = sale ? tr(state, "زبون عام", "General customer") : tr(state, "اضغط للاختيار", "Tap to choose");
    else
        for (const Json& party : rules.offeredParties(draft.invoiceType))
            if (textOf(party, "id") == *draft.partyId) {
                value = textOf(party, "name");
                break;
            }
    auto* party = new QToolButton(body);
    party->setObjectName(QStringLiteral("invoicePartyButton"));
    // Cuts a long name to about half the card, but not below 120 pixels: a width of 800 allows
    // 340, and a width of 300 would give 90 and so uses 120.
    party->setText(party->fontMetrics().elidedText(value, Qt::ElideRight, std::max(120, width / 2 - 60)));
    party->setIcon(icons().icon("person"_icon, AppTheme::primaryTeal));
    party->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    party->setMinimumHeight(42);
    party->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    party->setCursor(Qt::PointingHandCursor);
    QObject::connect(party, &QToolButton::clicked, party, [state] { ErrorHooks::detach(chooseParty(state)); });
    QWidget* partyField = labelled(label, party, body);
    // Relies on labelled() being called without an icon: the first QLabel is then the caption.
    // With an icon it would be the icon's label that gets this name.
    partyField->findChildren<QLabel*>().first()->setObjectName(QStringLiteral("invoicePartyLabel"));
    fields.append(partyField);

    auto* holder = new QWidget(body);
    // Two columns need a wide card and both fields; a quick sale has one field and stays stacked.
    // The limit of 720 is also a step in widthClassOf, so crossing it draws the page again.
    const bool sideBySide = width >= 720 && hasWarehouses && fields.size() == 2;
    auto* layout = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sideBySide ? 12 : 10);
    for (QWidget* field : fields)
        layout->addWidget(field, 1);
    return holder;
}

// A holder whose content follows the typed figures; empty until filled.
QWidget* figuresHolder(const char* name, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QLatin1String(name));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return holder;
}

// One warning box of a holder, by name: its text updated in place, made when it is needed, removed
// when it is not (a box is only labels, never the sender of the edit that changes it).
void showRedBox(QWidget* holder, const char* name, const std::optional<QString>& text)
{
    // Looks at direct children only, because the labels inside a box are QFrames too.
    auto* box = holder->findChild<QFrame*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!text) {
        // Deleted at once and not later, so that the layout count read by fillFigures is already
        // right. With no box the pointer is null and delete does nothing.
        delete box;
    } else if (box) {
        if (auto* label = box->findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Text")))
            label->setText(*text);
    } else {
        holder->layout()->addWidget(redBox(name, *text, holder));
    }
}

// Fills the parts of the page that follow the draft's figures.
void fillFigures(const State& state)
{
    // Runs at the end of buildPage and after every typed figure, so it has to cope with empty
    // holders as well as filled ones.
    const InvoiceRules rules = state->rules();
    const InvoiceDraft& draft = state->draft;
    // An empty list gives no text, which makes showRedBox remove the box. With items A and B the
    // text has three lines: the heading, A and B.
    const auto listed = [](const QString& heading, const QStringList& items) {
        return items.isEmpty() ? std::nullopt : std::optional<QString>(heading + QLatin1Char('\n') + items.join(QLatin1Char('\n')));
    };
    if (QWidget* box = state->creditBox) {
        // Purchases pass no text, so a warning can appear on a sale only.
        showRedBox(box, "invoiceCreditWarning", draft.isSale() ? rules.creditWarning(draft) : std::nullopt);
        // An empty holder is hidden, because a visible one would still cost the column its
        // spacing.
        box->setVisible(box->layout()->count() > 0);
    }
    if (QWidget* box = state->checksBox) {
        showRedBox(box, "invoiceStockBox",
                   listed(tr(state, "لا يمكن حفظ البيع قبل تصحيح الكميات:", "Sale quantities exceed stock:"), rules.stockValidationMessages(draft)));
        showRedBox(box, "invoiceUnknownBox",
                   listed(tr(state, "أصناف لم تعد في المحل، احذفها قبل الحفظ:", "Items no longer in the store; remove them to save:"),
                          rules.unknownLineNames(draft)));
        box->setVisible(box->layout()->count() > 0);
    }
    if (QWidget* box = state->summaryBox) {
        const InvoiceFigures figures = InvoiceRules::figures(draft);
        // The summary is built the first time. After that just the texts of its four labels are
        // replaced, found by object name, so these names have to match those given in
        // invoiceDraftSummary.
        if (box->layout()->count() == 0) {
            box->layout()->addWidget(invoiceDraftSummary(figures.discount, figures.due, figures.subtotal, figures.total, state->pageWidth, state->texts));
        } else {
            const auto set = [box](const char* name, double value) {
                if (auto* label = box->findChild<QLabel*>(QLatin1String(name)))
                    label->setText(money(value));
            };
            set("summarySubtotal", figures.subtotal);
            set("summaryDiscount", figures.discount);
            set("summaryDue", figures.due);
            set("summaryTotal", figures.total);
        }
    }
}

// A figure typed into a field: the draft changes and what follows it is drawn again in place,
// the field itself is left as it is (a redraw would take the keyboard and the cursor from it).
void editTyped(const State& state, const std::function<void()>& change)
{
    change();
    // The draft is changed first, since line totals, warnings and summary are all worked out from
    // it.
    refreshLineTotals(state->linesEditor, state->draft.lines);
    fillFigures(state);
    // Whether the invoice can be saved also depends on the draft, and without a redraw the form
    // has to be told to look again.
    if (state->page)
        store_screen::submitRefresher(state->page)();
}

QLineEdit* amountField(const char* name, const QString& text, QWidget* parent, std::function<void(const QString&)> changed)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setMinimumHeight(42);
    // textEdited reports typing and not setText, so filling the field from the draft does not
    // count as a change.
    QObject::connect(edit, &QLineEdit::textEdited, edit, std::move(changed));
    return edit;
}

// Counts the limits that are reached: 300 gives 0, 700 gives 2, 720 gives 3 and 800 gives 4. Two
// widths of the same class need no redraw between them.
int widthClassOf(int width) { return (width >= 760) + (width >= 720) + (width >= 620) + (width >= 440); }

QWidget* buildPage(const State& state, QWidget* page)
{
    // Stored first, so that context() and the helpers already refer to this page while it is being
    // built.
    state->page = page;
    // Prepared with the page, so that no keystroke waits for it (nothing to do while the snapshot
    // has not changed).
    state->searchIndex();
    const InvoiceRules rules = state->rules();
    InvoiceDraft& draft = state->draft;
    const AppPermissions rights = rules.rights();
    const bool sale = draft.isSale();
    // The card inside the page's margins.
    const int width = std::max(0, std::min(page->width(), 1200) - 64);
    // Remembered for the resize watch below, which compares new widths with the class that was
    // drawn last.
    state->widthClass = widthClassOf(width);
    state->pageWidth = width;

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("invoiceDialogBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // 1. Type switch.
    if (!draft.quickSale) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // Makes one button of the switch. The colour is fixed when the button is built; a click
        // changes the draft and the redraw brings new buttons.
        const auto segment = [&](const char* name, const QString& label, const QString& type) {
            auto* button = new QToolButton(body);
            button->setObjectName(QLatin1String(name));
            button->setText(label);
            button->setCheckable(true);
            button->setChecked(draft.invoiceType == type);
            button->setMinimumSize(120, 40);
            button->setStyleSheet(draft.invoiceType == type
                                      ? QStringLiteral("QToolButton{background:#0F766E;color:white;border-radius:10px;font-weight:700;}")
                                      : QStringLiteral("QToolButton{background:#F1F5F9;color:#0F172A;border-radius:10px;}"));
            QObject::connect(button, &QToolButton::clicked, button, [state, type] {
                state->update([&] {
                    InvoiceDraft& d = state->draft;
                    // The rules are taken at the time of the click, not from the page's build, so
                    // that prices and rights are the present ones.
                    const InvoiceRules now = state->rules();
                    d.invoiceType = type;
                    // An account chosen for one type is not carried over to the other. A sale gets
                    // the general customer back if that record has an id; a purchase starts
                    // without a supplier.
                    d.partyId.reset();
                    if (d.isSale() && d.generalCustomer && json::hasValue(json::find(*d.generalCustomer, "id")))
                        d.partyId = textOf(*d.generalCustomer, "id");
                    // A discount typed on a purchase must not follow into a sale for a user who
                    // may not give one there.
                    if (d.isSale() && !now.canApplyInvoiceDiscount())
                        d.discountText = QStringLiteral("0");
                    // Comes after the type has been set, because the new prices depend on it.
                    now.refreshPricesForType(d);
                });
            });
            row->addWidget(button);
        };
        // A type gets a button when the user may create it, so one right alone leaves a single
        // button.
        if (rights.canCreateStoreSales())
            segment("invoiceTypeSale", tr(state, "بيع", "Sale"), QStringLiteral("sale"));
        if (rights.canCreateStorePurchases())
            segment("invoiceTypePurchase", tr(state, "شراء", "Purchase"), QStringLiteral("purchase"));
        row->addStretch(1);
        column->addLayout(row);
    }

    // 2. Warehouse and account.
    column->addWidget(contextFields(state, rules, width, body));

    // 3. Credit warning, 4. credit limit.
    state->creditBox = figuresHolder("invoiceCreditBox", body);
    // Just the empty holder is placed here; fillFigures fills all three holders at the end of the
    // build.
    column->addWidget(state->creditBox);
    if (sale) {
        const std::optional<Json> party = rules.partyById(draft.partyId);
        // Shown when the chosen party is found in the snapshot and the user may manage debts; with
        // no party there is no limit to edit.
        if (party && rights.canManageStoreDebts()) {
            auto* edit = new QToolButton(body);
            edit->setObjectName(QStringLiteral("invoiceEditCreditLimit"));
            edit->setText(tr(state, "تعديل حد الدين", "Edit credit limit"));
            edit->setIcon(icons().icon("tune"_icon, AppTheme::primaryTeal));
            edit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            edit->setAutoRaise(true);
            // A copy for the click handler, since the optional it comes from ends with this
            // function.
            const Json record = *party;
            QObject::connect(edit, &QToolButton::clicked, edit, [state, record] { ErrorHooks::detach(editCreditLimit(state, record)); });
            column->addWidget(edit, 0, Qt::AlignLeading);
        }
    }

    // 5-6. Heading and the add buttons.
    column->addWidget(AppTheme::label(tr(state, "إضافة الأصناف", "Add items"), AppTheme::sectionTitle(), body));
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& label, const QString& icon, std::function<void()> action) {
        auto* pressed = new PelveraButton(label, body);
        pressed->setObjectName(QLatin1String(name));
        pressed->setOutlined(true);
        pressed->setButtonIcon(icon);
        pressed->setOnPressed(std::move(action));
        buttons->addWidget(pressed);
    };
    button("invoiceChooseItem", tr(state, "اختيار صنف", "Choose item"), "library-add"_icon,
           [state] { ErrorHooks::detach(chooseProduct(state)); });
    // Purchases take unlisted items freely. A sale takes them as a quick sale by a user who may
    // edit prices, as there is no stored price to go by.
    if (!sale || (draft.quickSale && rights.canEditStorePrices()))
        button("invoiceManualItem", sale ? tr(state, "بيع صنف غير مسجل", "Sell unlisted item") : tr(state, "إضافة صنف جديد للشراء", "New purchase item"),
               "add-circle"_icon, [state] { ErrorHooks::detach(addManualItem(state)); });
    button("invoiceScanBarcode", tr(state, "مسح باركود", "Scan barcode"), "scanner"_icon, [state] { ErrorHooks::detach(scanIntoInvoice(state)); });
    buttons->addStretch(1);
    column->addLayout(buttons);

    // 7. Search field and its suggestions.
    auto* search = new store_screen::StoreSearchField(QStringLiteral("invoiceSearchField"), tr(state, "بحث أو مسح باركود", "Search or scan barcode"),
                                                      tr(state, "اكتب اسم الصنف أو امسح الباركود ثم Enter", "Type an item or scan its barcode, then press Enter"),
                                                      body);
    if (auto* clear = search->findChild<QToolButton*>(QStringLiteral("clearSearchButton")))
        clear->setToolTip(tr(state, "مسح", "Clear"));
    // Done before the changed callback is set, so that putting the text back does not reset the
    // highlight.
    search->setText(state->search);
    state->searchEdit = search->lineEdit();
    auto* list = new QListWidget(body);
    list->setObjectName(QStringLiteral("invoiceSuggestions"));
    list->setMaximumWidth(620);
    // Clicking the list leaves the focus in the search field, so typing and scanning can go on.
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    state->suggestionList = list;
    // A new text means new matches, so the highlight goes back to the first row instead of staying
    // at a number from the old list.
    search->changed = [state](const QString& text) {
        state->search = text;
        state->highlight = 0;
        fillSuggestions(state);
    };
    search->cleared = [state, search] {
        search->setText(QString());
        state->search.clear();
        fillSuggestions(state);
        search->lineEdit()->setFocus();
    };
    // The item carries its row in the list of matches, which is the number chooseSuggestion
    // expects.
    QObject::connect(list, &QListWidget::itemClicked, list, [state](QListWidgetItem* item) { chooseSuggestion(state, item->data(Qt::UserRole).toInt()); });
    // Installed on the new line edit with each build; the old filter belongs to the old search
    // field.
    search->lineEdit()->installEventFilter(new SearchKeys(
        search,
        [state](int step) {
            if (state->suggestions.isEmpty())
                return;
            // Stops at the ends and does not wrap: with 3 suggestions Down on row 2 stays on 2,
            // and Up on row 0 stays on 0.
            state->highlight = std::clamp(state->highlight + step, 0, int(state->suggestions.size()) - 1);
            if (state->suggestionList)
                state->suggestionList->setCurrentRow(state->highlight);
        },
        [state] { searchEnter(state); }));
    column->addWidget(search);
    column->addWidget(list);
    // Needs the list and the text set above; after a redraw this brings the earlier suggestions
    // back.
    fillSuggestions(state);

    // 8. Status line.
    if (draft.status) {
        auto* row = new QHBoxLayout;
        // An error status is red and a notice green, and the icon below follows the same flag.
        const QColor color = draft.status->error ? AppTheme::danger : AppTheme::success;
        auto* mark = new QLabel(body);
        mark->setPixmap(icons().pixmap(draft.status->error ? "error"_icon : "check-circle"_icon, QSize(18, 18), color));
        row->addWidget(mark);
        QLabel* text = AppTheme::label(draft.status->text, {14, 600, color, 0}, body);
        text->setObjectName(QStringLiteral("invoiceStatusLine"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addLayout(row);
    }

    // 9. Lines.
    LinesEditorSetup lines;
    lines.invoiceType = draft.invoiceType;
    lines.canEditStorePrices = rights.canEditStorePrices();
    lines.canOverrideSalePrice = rules.canOverrideSalePrice();
    lines.width = width;
    // The typed texts belong to the state, so a half-entered figure is still known to the new
    // editor after a redraw.
    lines.typed = &state->typed;
    for (int index = 0; index < int(draft.lines.size()); ++index) {
        const Json& line = draft.lines[std::size_t(index)];
        // Marks lines whose product is no longer in the store. Manual lines have no product to
        // look up and are left out; a line without the flag counts as not manual.
        if (!json::toBool(json::find(line, "manualEntry")).value_or(false) && !rules.lineProduct(line))
            lines.unknown.insert(index);
    }
    // The line callbacks hold the state weakly, so a late one finds nothing to change once the
    // dialog has ended.
    std::weak_ptr<DialogState> weak = state;
    // For changes that alter the rows or their controls: the whole page is drawn again.
    lines.update = [weak](std::function<void(Json&)> change) {
        if (const State held = weak.lock())
            held->update([&] { change(held->draft.lines); });
    };
    // For figures being typed: the rows stay in place, so the field keeps its cursor, and totals
    // and warnings follow.
    lines.edited = [weak](std::function<void(Json&)> change) {
        if (const State held = weak.lock())
            editTyped(held, [&] { change(held->draft.lines); });
    };
    state->linesEditor = invoiceLinesEditor(draft.lines, lines, state->texts);
    column->addWidget(state->linesEditor);

    // 10. Stock box.
    state->checksBox = figuresHolder("invoiceChecksBox", body);
    column->addWidget(state->checksBox);

    // 11-14. Discount, status, paid amount, payment method.
    auto* money_ = new QGridLayout;
    money_->setHorizontalSpacing(12);
    int cell = 0;
    const auto place = [&](QWidget* field) {
        // Fills two columns in order: cell 0 goes to row 0 left, 1 to row 0 right, 2 to row 1
        // left. A field that is left out leaves no gap.
        money_->addWidget(field, cell / 2, cell % 2);
        ++cell;
    };
    // Quick sales, and sales by users without the discount right, show a fixed zero. A normal
    // purchase gets the editable field.
    if (draft.quickSale || (sale && !rules.canApplyInvoiceDiscount())) {
        QLabel* fixed = AppTheme::label(money(0.0), AppTheme::body(), body);
        fixed->setObjectName(QStringLiteral("invoiceDiscountFixed"));
        place(labelled(tr(state, "خصم", "Discount"), fixed, body));
    } else {
        place(labelled(tr(state, "خصم", "Discount"), amountField("invoiceDiscount", draft.discountText, body, [state](const QString& text) {
                           editTyped(state, [&] { state->draft.discountText = text; });
                       }),
                       body));
    }
    if (!draft.quickSale) {
        QComboBox* status = chooser("invoiceStatus", body);
        status->addItem(tr(state, "مدفوعة بالكامل", "Fully paid"), QStringLiteral("paid"));
        // Anything short of full payment creates a debt, so these two choices are offered to users
        // who may manage debts.
        if (rights.canManageStoreDebts()) {
            status->addItem(tr(state, "مدفوعة جزئيًا", "Partially paid"), QStringLiteral("partial"));
            status->addItem(tr(state, "دين بالكامل", "Full debt"), QStringLiteral("debt"));
        }
        // A status that is not offered gives -1 from findData, and the chooser then shows its
        // first entry, "paid".
        status->setCurrentIndex(std::max(0, status->findData(draft.invoiceStatus)));
        QObject::connect(status, &QComboBox::activated, status, [state, status](int) {
            const QString chosen = status->currentData().toString();
            state->update([&] {
                state->draft.invoiceStatus = chosen.isEmpty() ? QStringLiteral("paid") : chosen;
                // The paid amount has a meaning for "partial" alone; a figure typed earlier is
                // reset so that it does not stay behind unseen.
                if (state->draft.invoiceStatus != QLatin1String("partial"))
                    state->draft.paidText = QStringLiteral("0");
            });
        });
        place(labelled(tr(state, "حالة الفاتورة", "Invoice status"), status, body));
        // The field appears with the partial status and disappears with the next redraw under
        // another one.
        if (draft.invoiceStatus == QLatin1String("partial"))
            place(labelled(tr(state, "المبلغ المدفوع", "Amount paid"), amountField("invoicePaidAmount", draft.paidText, body, [state](const QString& text) {
                               editTyped(state, [&] { state->draft.paidText = text; });
                           }),
                           body));
    }
    // A full debt takes no money now, so it needs no payment method. A quick sale has no status
    // field and shows the methods regardless.
    if (draft.quickSale || draft.invoiceStatus != QLatin1String("debt")) {
        QComboBox* methods = chooser("invoicePaymentMethod", body);
        for (const Json& method : rules.activePaymentMethods())
            methods->addItem(textOf(method, "name"), textOf(method, "id"));
        methods->setCurrentIndex(draft.paymentMethodId ? methods->findData(*draft.paymentMethodId) : -1);
        QObject::connect(methods, &QComboBox::activated, methods, [state, methods](int) {
            const QString id = methods->currentData().toString();
            // An entry without an id is stored as "no method", so an empty string does not become
            // a second way of saying the same.
            state->update([&] { state->draft.paymentMethodId = id.isEmpty() ? std::nullopt : std::optional<QString>(id); });
        });
        place(labelled(tr(state, "طريقة الدفع", "Payment method"), methods, body, "payments"_icon));
    }
    column->addLayout(money_);

    // 15. Totals.
    state->summaryBox = figuresHolder("invoiceSummaryBox", body);
    column->addWidget(state->summaryBox);
    // Has to follow the three holders above; from here on typed figures call it again through
    // editTyped.
    fillFigures(state);

    // A width that changes the layout draws the page again.
    if (!page->property("invoiceWidthWatch").toBool()) {
        // The page outlives its bodies and this function runs again on every redraw. Without the
        // mark each run would add one more connection and one more event filter.
        page->setProperty("invoiceWidthWatch", true);
        // A new snapshot (a synchronisation, a change made while the dialog is open) has its
        // search texts made when it arrives, not at the next keystroke.
        if (state->screen) {
            std::weak_ptr<DialogState> weak = state;
            // The page is the context object, so the connection ends with it.
            QObject::connect(state->screen, &StoreManagementScreen::snapshotChanged, page, [weak] {
                if (const State held = weak.lock())
                    held->searchIndex();
            });
        }
        struct Watch : QObject {
            // Weak, because the page owns the watch and should not keep the dialog's state alive
            // through it.
            std::weak_ptr<DialogState> state;
            using QObject::QObject;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Resize)
                    if (const State held = state.lock()) {
                        // Has to stay the same formula as in buildPage. A page of 800 gives 736
                        // and class 3; at 790 it is 726 and still class 3, at 780 it is 716 and
                        // class 2, which draws the page again.
                        const int now = widthClassOf(std::max(0, std::min(static_cast<QWidget*>(watched)->width(), 1200) - 64));
                        // Put off until the resize event has been handled, because rebuilding the
                        // body inside it would change the layout while it is being resized. The
                        // timer is dropped if the watch goes first.
                        if (now != held->widthClass && held->redraw)
                            QTimer::singleShot(0, this, [weak = state] {
                                if (const State again = weak.lock(); again && again->redraw)
                                    again->redraw();
                            });
                    }
                // The watch just observes; the page handles the event as usual.
                return false;
            }
        };
        auto* watch = new Watch(page);
        watch->state = state;
        page->installEventFilter(watch);
    }
    return body;
}

// ---- Saving ----

// Queued and shown, then (for a staff sale) confirmed by the service. Throws for a staff sale
// whose confirmation failed; shows any other failure itself. True when the invoice was queued.
QCoro::Task<bool> saveInvoice(State state)
{
    // A copy that is tested after each wait: saving goes on when the screen has closed, and just
    // the messages and redraws are left out.
    QPointer<StoreManagementScreen> screen = state->screen;
    const StoreManagementService service;
    const QString userId = state->userId;
    const AppPermissions rights = state->currentRights();
    // Decided when the draft was opened, and it selects between the two ways of saving below.
    const bool staffSale = state->draft.requiresServerApproval;

    // A store without a warehouse gets its main one first, if the user may manage the inventory,
    // and the refresh below lets the screen take it up before the invoice is prepared.
    if (listOf(state->snapshot(), "warehouses").empty() && rights.canManageStoreInventory()) {
        StoreWarehouseRequest warehouse;
        warehouse.name = QStringLiteral("المخزن الرئيسي");
        warehouse.code = QStringLiteral("MAIN");
        warehouse.isDefault = true;
        co_await service.queueWarehouse(userId, std::move(warehouse));
        if (screen)
            co_await screen->showLocalThenSync(false);
    }
    // Taken after the warehouse step and its waits, so that the request is prepared from the
    // present snapshot. It must not move above that block.
    const InvoiceRules rules = state->rules();
    const InvoiceFigures figures = InvoiceRules::figures(state->draft);
    const PreparedInvoice prepared = rules.prepare(state->draft, userId, actorName(state->user), uuid::v4());
    // Worked out before the invoice is queued and the local view refreshed, from the same rules
    // that prepared the request.
    const StockNoticeNames notice = rules.stockNoticeNames(state->draft, prepared.request.warehouseId);
    // The mark by which this invoice is found again among the pending operations after the
    // synchronisation.
    const QString clientRef = prepared.request.clientRef.value_or(QString());
    const bool creditReached = state->draft.isSale() && InvoiceRules::reachesCreditLimit(prepared.party, figures.total, figures.paid);

    if (staffSale) {
        // Queued locally before the server is asked, so the sale is already stored if the
        // connection fails on the way.
        co_await service.queueInvoice(userId, prepared.request);
        if (screen)
            co_await screen->showLocalThenSync(false);
        // Shown for up to two minutes, since the synchronisation can be slow; the success path
        // below takes it away earlier.
        if (screen)
            AlertHost::showSnack(screen, tr(state, "جارٍ تأكيد الفاتورة من الخادم قبل اعتماد البيع…",
                                                 "Confirming the sale with the server before posting it…"),
                                       120s);
        // Without the screen a new client is used, so the confirmation is completed even then.
        const ApiService api = screen ? screen->apiClient() : ApiService();
        const Json synced = co_await service.syncPending(api, userId);
        // The queue is read after the synchronisation: if this sale is still in it, the server has
        // not taken it. The operation stays queued, and staffSaleQueued can then hold back the
        // next staff sale.
        const Json queue = co_await service.getPendingOperationsStrict(userId);
        for (const Json& operation : StoreLocalRules::list(queue))
            if (textOf(operation, "clientRef") == clientRef)
                throw StoreStateError(kNotConfirmed);
        if (screen) {
            screen->showSynchronised(synced, queue);
            AlertHost::hideSnack(screen);
        }
        // Told after the confirmation, so the customer's limit is not reported as reached for a
        // sale that was not accepted.
        if (creditReached && screen)
            showMessage(screen.data(), tr(state, "تم الوصول إلى حد الدين لهذا الزبون. تم إيقاف البيع الآجل حتى تسديد جزء من الرصيد.",
                                   "The customer has reached the credit limit. Further credit is stopped until the balance is reduced."));
    } else {
        std::optional<QString> failure;
        try {
            co_await service.queueInvoice(userId, prepared.request);
            if (screen)
                co_await screen->showLocalThenSync(false);
            if (creditReached && screen)
                showMessage(screen.data(), tr(state, "تم الوصول إلى حد الدين لهذا الزبون. تم إيقاف البيع الآجل حتى تسديد جزء من الرصيد.",
                                       "The customer has reached the credit limit. Further credit is stopped until the balance is reduced."));
            // Detached, so the user does not wait for the server. Offline no synchronisation is
            // started and the invoice stays queued.
            if (screen && ConnectivityService::instance().isOnline())
                ErrorHooks::detach(screen->sync());
        } catch (...) {
            // Reduced to a displayable text and kept for after the block, where it is shown;
            // createInvoice then has no exception left to report.
            failure = ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
        }
        if (failure) {
            if (screen)
                showMessage(screen.data(), tr(state, "تعذر حفظ الفاتورة", "Could not save the invoice") + QStringLiteral(": ") + *failure);
            // Nothing was queued: no stock moved, so there is nothing to tell about stock.
            co_return false;
        }
    }

    // Reached by both ways of saving, but not after a failure: that path has returned or thrown
    // before this point.
    if (screen && (!notice.outOfStock.isEmpty() || !notice.low.isEmpty())) {
        const auto names = [](const QStringList& list) {
            QStringList isolated;
            // Names in Latin letters and Arabic ones are isolated from each other, so that the
            // mixed list keeps its order on the line.
            for (const QString& name : list)
                isolated.append(isolate(name));
            return isolated.join(QStringLiteral("، "));
        };
        QStringList lines;
        if (!notice.outOfStock.isEmpty())
            lines.append(tr(state, "نفد رصيد", "Out of stock") + QStringLiteral(": ") + names(notice.outOfStock));
        if (!notice.low.isEmpty())
            lines.append(tr(state, "أصبح منخفضًا", "Low stock") + QStringLiteral(": ") + names(notice.low));
        AlertHost::SnackAction review;
        review.label = tr(state, "مراجعة", "Review");
        // The message can stay longer than the screen, so the action holds a weak pointer and
        // tests it when pressed.
        review.run = [screen] {
            if (screen)
                screen->openStockAlerts(QStringLiteral("all"));
        };
        AlertHost::showSnack(screen, lines.join(QLatin1Char('\n')), 0ms, AppAlertType::info, std::move(review));
    }
    co_return true;
}

QCoro::Task<void> createInvoiceFlow(QPointer<StoreManagementScreen> screen, bool quickSale, QString initialType)
{
    // Needs a live screen, which createInvoice has tested with no wait in between. The coroutine's
    // frame owns the state until the invoice is saved.
    auto state = std::make_shared<DialogState>();
    state->screen = screen;
    state->texts = AppLocalizer::of(screen);
    state->rights = screen->permissions();
    state->userId = screen->userId();
    state->user = screen->signedInUser();
    // Kept from the start, so that rules and search still have data if the screen closes first.
    state->kept = screen->sharedSnapshot();
    // Comes after the assignments above, because rules() reads the snapshot, the rights and the
    // texts from the state.
    state->draft = state->rules().open(quickSale, initialType);

    if (state->draft.requiresServerApproval) {
        const StoreManagementService service;
        // A staff sale needs the server's word, so an earlier one that is still waiting stops the
        // new one before the form opens. A queue that cannot be read ends the flow through the
        // exception.
        const Json pending = co_await service.getPendingOperationsStrict(state->userId);
        if (InvoiceRules::staffSaleQueued(pending))
            throw StoreStateError(kStaffGuard);
        if (!screen)
            co_return;
    }

    store_screen::StoreFormSetup setup;
    // Title and type are captured as they are at opening; the title is built from these two flags
    // and not from the draft.
    const bool sale = state->draft.isSale();
    setup.title = [quickSale, sale](const AppLocalizer& texts) {
        return quickSale ? texts.text(QStringLiteral("البيع السريع"), QStringLiteral("Quick sale"))
                         : (sale ? texts.text(QStringLiteral("نقطة بيع POS - فاتورة بيع"), QStringLiteral("POS - Sale invoice"))
                                 : texts.text(QStringLiteral("نقطة شراء - فاتورة مشتريات"), QStringLiteral("Purchase point - Purchase invoice")));
    };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الفاتورة"), QStringLiteral("Save invoice")); };
    // The form's callbacks hold the state weakly. The state in turn stores the form's rebuild
    // function, and strong pointers in both directions could keep the two alive.
    std::weak_ptr<DialogState> weak = state;
    setup.bodyKeepsWidgets = true;
    setup.body = [weak](QWidget* page, std::function<void()> rebuild) -> QWidget* {
        const State held = weak.lock();
        // The form gets an empty widget instead of a null pointer when the state has already gone.
        if (!held)
            return new QWidget;
        // Stored before the page is built, as the handlers made there redraw through it.
        held->redraw = std::move(rebuild);
        // Built anew on a change of language, in the page's language from then on.
        held->texts = AppLocalizer::of(page);
        return buildPage(held, page);
    };
    setup.canSubmit = [weak] {
        const State held = weak.lock();
        // Asked against the present draft and snapshot, so a synchronisation that removes a
        // product can change the answer while the form is open.
        return held && held->rules().canSaveInvoice(held->draft);
    };
    setup.onF2 = [weak] {
        // The field is looked up when the key is pressed, because a redraw may have replaced it.
        if (const State held = weak.lock(); held && held->searchEdit)
            held->searchEdit->setFocus(Qt::ShortcutFocusReason);
    };
    setup.onF4 = [weak] {
        if (const State held = weak.lock())
            ErrorHooks::detach(scanIntoInvoice(held));
    };
    const std::optional<bool> saved = co_await store_screen::openFullScreenForm(QPointer<QWidget>(screen.data()), std::move(setup));
    // The page is closed, so a helper that returns late, or the saving below, must not try to draw
    // it again.
    state->redraw = nullptr;
    // No answer and false are treated alike: the form was left without saving and the draft is
    // given up.
    if (saved != true)
        co_return;
    // Runs after the form has closed and works from the draft alone. The returned flag is not
    // needed, because a failure has either been shown already or arrives as an exception.
    co_await saveInvoice(state);
}

} // namespace

QCoro::Task<void> createInvoice(QPointer<StoreManagementScreen> screen, bool quickSale, QString initialType)
{
    // One invoice dialog per screen: a second press while one is open, or while its invoice is
    // still being saved, is ignored.
    if (!screen || screen->isInvoiceDialogOpen())
        co_return;
    // Set before the first wait, so that a second call cannot get past the test above.
    screen->setInvoiceDialogOpen(true);
    // Taken now and held by value, so the failure message does not depend on the flow's own state,
    // which has ended by then.
    const AppLocalizer texts = AppLocalizer::of(screen);
    std::optional<QString> failure;
    try {
        co_await createInvoiceFlow(screen, quickSale, initialType);
    } catch (...) {
        // Catching everything here lets the lines below run after a failure as well; otherwise the
        // flag would stay set and no further invoice could be opened on this screen.
        failure = ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
    }
    if (!screen)
        co_return;
    // Reset before the message is shown, so the user can start again straight away.
    screen->setInvoiceDialogOpen(false);
    if (failure)
        showMessage(screen.data(), texts.text(QStringLiteral("تعذر حفظ الفاتورة"), QStringLiteral("Could not save the invoice")) + QStringLiteral(": ") + *failure);
}

} // namespace pelvora::store_invoice
