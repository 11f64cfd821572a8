// The payment-methods form: a working copy of the shop's methods, edited freely and turned into
// queued operations only on save.

#include "app/base/clock.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/app_icons.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace pelvora {

using namespace store_screen;

namespace {

// The form's unsaved state, held by shared_ptr so that the body, the row actions and a name dialog
// still waiting all work on the same copy. The order of working is the order of the rows. The list
// is only watched through a QPointer: its parent widget owns it, so the actions it stores can hold
// the draft without forming an ownership cycle.
struct MethodsDraft {
    Json working = Json::array();
    Json removed = Json::array();
    // The methods' list, kept while the form is open and moved into its body when that is built again.
    QPointer<RecordList> list;
};

// A method's row id: the service's id, else the one given here when it was added.
QString methodId(const Json& method)
{
    // A method added in this form carries both values, so its row goes by the "local:" id;
    // clientRef counts only where id is empty.
    const QString id = textOf(method, "id");
    return id.isEmpty() ? textOf(method, "clientRef") : id;
}

// The first method with this row id, or -1. Actions look their method up again through this when
// they run, because a move or a deletion shifts positions while the id stays.
int methodIndex(const MethodsDraft& draft, const QString& id)
{
    for (size_t i = 0; i < draft.working.size(); ++i)
        if (methodId(draft.working[i]) == id)
            return int(i);
    return -1;
}

void fillMethods(MethodsDraft& draft, const AppLocalizer& texts)
{
    // Null until the body has been built once, and again after the list is destroyed with its
    // parent.
    if (!draft.list)
        return;
    const QString shown = texts.text(QStringLiteral("تظهر عند الدفع"), QStringLiteral("Shown at checkout"));
    const QString hidden = texts.text(QStringLiteral("مخفية مؤقتًا"), QStringLiteral("Temporarily hidden"));
    QList<ListRow> rows;
    rows.reserve(qsizetype(draft.working.size()));
    for (const Json& method : draft.working) {
        // One reading of the active state sets the text, the sort value and the colour, so the
        // table cells and the card agree.
        const bool active = paymentMethodActive(method);
        const QColor color = active ? AppTheme::success : AppTheme::hint;
        ListRow row;
        row.id = methodId(method);
        // The cells follow the order of the columns set on the list: name, status, actions. The
        // last stays empty because its buttons come from the row actions.
        row.cells = {ListCell(textOf(method, "name")), ListCell(active ? shown : hidden, int(active), color), ListCell()};
        row.card.icon = "payments"_icon;
        row.card.title = textOf(method, "name");
        row.card.chip = active ? shown : hidden;
        row.card.chipColor = color;
        row.searchText = row.card.title.toLower();
        rows.append(std::move(row));
    }
    draft.list->setRows(std::move(rows));
}

// The arguments are taken by value because a coroutine outlives the call that starts it: they live
// in its frame across each wait, where references could dangle. Operations are queued one after
// another, deletions first, then upserts in list order. An exception from one ends the run,
// leaving those queued before it in place.
QCoro::Task<void> queueMethods(StoreManagementService service, QString userId, QList<PaymentMethodDeletion> deletions,
                               QList<StorePaymentMethodRequest> upserts)
{
    for (const PaymentMethodDeletion& deletion : deletions)
        co_await service.queueDeletePaymentMethod(userId, deletion.id, deletion.clientRef);
    for (const StorePaymentMethodRequest& upsert : upserts)
        co_await service.queuePaymentMethod(userId, upsert);
}

// Asks for a name and, when one comes back, adds the method or renames the one at `index`.
QCoro::Task<void> nameMethod(QPointer<QWidget> context, std::shared_ptr<MethodsDraft> draft, int index, std::function<void()> rebuild)
{
    const AppLocalizer texts = AppLocalizer::of(context);
    const QString current = index >= 0 ? textOf(draft->working[index], "name") : QString();
    const QString title = current.isEmpty() ? texts.text(QStringLiteral("إضافة طريقة دفع"), QStringLiteral("Add payment method"))
                                            : texts.text(QStringLiteral("تعديل طريقة الدفع"), QStringLiteral("Edit payment method"));
    const std::optional<QString> name =
        co_await askText(context, title, texts.text(QStringLiteral("اسم طريقة الدفع"), QStringLiteral("Payment method name")), current, 100);
    // Cancelling, an empty name or a page closed during the wait all leave the draft as it was,
    // with no redraw.
    if (!name || name->isEmpty() || !context)
        co_return;
    // The bounds are checked again since the draft is shared and the dialog was waited for. An
    // index beyond the end matches neither branch, so nothing is added by mistake.
    if (index >= 0 && index < int(draft->working.size())) {
        draft->working[index]["name"] = name->toStdString();
    } else if (index < 0) {
        // The clock's microseconds give the new method a row id before it is saved:
        // 1700000000000000 makes the id "local:1700000000000000" and the clientRef
        // "1700000000000000".
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
        draft->working.push_back(Json{{"id", "local:" + std::to_string(micros)},
                                      {"clientRef", std::to_string(micros)},
                                      {"name", name->toStdString()},
                                      {"isActive", true},
                                      {"isSystem", false}});
    }
    rebuild();
}

} // namespace

QCoro::Task<void> StoreManagementScreen::managePaymentMethods()
{
    // Made before the wait, since the screen may be destroyed while the form is open; it is tested
    // before any member is used again.
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    auto draft = std::make_shared<MethodsDraft>();
    // A copy, because the shown snapshot is shared and never changed in place. Leaving without
    // saving simply drops the draft.
    draft->working = listOf(snapshot(), "paymentMethods");
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("طرق الدفع"), QStringLiteral("Payment methods")); };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الترتيب"), QStringLiteral("Save order")); };
    // The list is the form's own and moves into a body built again (a change of language).
    setup.bodyKeepsWidgets = true;
    setup.body = [draft](QWidget* page, std::function<void()>) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        list->setSpacing(10);
        list->addWidget(textLine(texts.text(QStringLiteral("رتّب الطرق التي تظهر للكاشير، وأضف طرقًا خاصة بمتجرك. يجب إبقاء طريقة واحدة فعالة على الأقل."),
                                            QStringLiteral("Arrange cashier payment methods and add store-specific options. Keep at least one active.")),
                                 AppTheme::mutedLabel(), body));
        const QPointer<QWidget> context(page);
        auto* add = new PelveraButton(texts.text(QStringLiteral("إضافة طريقة دفع"), QStringLiteral("Add payment method")), body);
        add->setObjectName(QStringLiteral("addPaymentMethodButton"));
        add->setOutlined(true);
        add->setButtonIcon("add-circle"_icon);
        list->addWidget(add, 0, Qt::AlignLeading);
        // A change moves, changes or removes only its rows; the body stays.
        const std::function<void()> changed = [draft, context, refresh = submitRefresher(page)] {
            // The handler can outlive the page, so it does nothing once the page is gone. The rows
            // are filled before the submit state is refreshed, and every edit of the draft ends
            // here.
            if (!context)
                return;
            fillMethods(*draft, AppLocalizer::of(context));
            refresh();
        };
        add->setOnPressed([context, draft, changed] { ErrorHooks::detach(nameMethod(context, draft, -1, changed)); });
        // The list is created for the first body only. Later bodies take over the same widget,
        // while its name, columns and actions below are set each time so that they follow the
        // current language.
        if (!draft->list) {
            draft->list = new RecordList(QStringLiteral("paymentMethodList"), body);
            // Cards at every width, in the order the cashier sees them: the rows are never sorted.
            draft->list->setCardsBelow(QWIDGETSIZE_MAX);
        } else if (QWidget* before = draft->list->parentWidget(); before && before->layout()) {
            // The old layout gives the list up first; addWidget below then makes the new body its
            // parent, so it no longer depends on the old one.
            before->layout()->removeWidget(draft->list);
        }
        draft->list->setListName(texts.text(QStringLiteral("طرق الدفع"), QStringLiteral("Payment methods")));
        draft->list->setColumns({{texts.text(QStringLiteral("طريقة الدفع"), QStringLiteral("Payment method")), CellKind::Name},
                                 {texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")), CellKind::Chip},
                                 {texts.text(QStringLiteral("إجراءات"), QStringLiteral("Actions")), CellKind::Action}});
        // Works out a row's actions from the draft's current state. Each action captures the id by
        // value, as the row reference is valid only during this call.
        draft->list->setRowActions([draft, context, changed](const ListRow& row) -> QList<RowAction> {
            const int index = methodIndex(*draft, row.id);
            if (index < 0 || !context)
                return {};
            const AppLocalizer texts = AppLocalizer::of(context);
            const int count = int(draft->working.size());
            const bool active = paymentMethodActive(draft->working[index]);
            // Makes the handler for a move by one place, -1 for up and 1 for down.
            const auto move = [draft, changed, id = row.id](int by) {
                return [draft, changed, id, by] {
                    const int from = methodIndex(*draft, id);
                    const int to = from + by;
                    // An id no longer found gives from -1, which by 1 would turn into the
                    // valid-looking target 0, so from is tested as well as to.
                    if (from < 0 || to < 0 || to >= int(draft->working.size()))
                        return;
                    Json method = draft->working[from];
                    draft->working.erase(draft->working.begin() + from);
                    // The target needs no correction after the erase. In A, B, C, moving A down
                    // has from 0 and to 1: erasing leaves B, C and inserting at 1 gives B, A, C.
                    // Moving C up has to 1 and gives A, C, B.
                    draft->working.insert(draft->working.begin() + to, std::move(method));
                    changed();
                };
            };
            QList<RowAction> actions{
                {QStringLiteral("paymentMethodSwitch"),
                 active ? texts.text(QStringLiteral("إخفاء عند الدفع"), QStringLiteral("Hide at checkout"))
                        : texts.text(QStringLiteral("إظهار عند الدفع"), QStringLiteral("Show at checkout")),
                 [draft, changed, id = row.id] {
                     if (const int at = methodIndex(*draft, id); at >= 0) {
                         // Negates the state the row shows and stores it as a plain boolean.
                         draft->working[at]["isActive"] = !paymentMethodActive(draft->working[at]);
                         changed();
                     }
                 }}};
            if (index > 0)
                actions.append({QStringLiteral("paymentMethodUp"), texts.text(QStringLiteral("للأعلى"), QStringLiteral("Move up")), move(-1)});
            if (index + 1 < count)
                actions.append({QStringLiteral("paymentMethodDown"), texts.text(QStringLiteral("للأسفل"), QStringLiteral("Move down")), move(1)});
            actions.append({QStringLiteral("paymentMethodEdit"), texts.text(QStringLiteral("تعديل"), QStringLiteral("Edit")),
                            [context, draft, changed, id = row.id] {
                                if (const int at = methodIndex(*draft, id); at >= 0)
                                    ErrorHooks::detach(nameMethod(context, draft, at, changed));
                            }});
            if (count > 1)
                actions.append({QStringLiteral("paymentMethodDelete"), texts.text(QStringLiteral("حذف"), QStringLiteral("Delete")),
                                [draft, changed, id = row.id] {
                                    const int at = methodIndex(*draft, id);
                                    // Tested again when the action runs, so that deleting can't
                                    // empty the list even if it shrank after the action was
                                    // offered.
                                    if (at < 0 || draft->working.size() < 2)
                                        return;
                                    // Kept before the erase, because the save builds its deletions
                                    // from the removed methods. One added in this same form is
                                    // recorded here too.
                                    draft->removed.push_back(draft->working[at]);
                                    draft->working.erase(draft->working.begin() + at);
                                    changed();
                                }});
            return actions;
        });
        list->addWidget(draft->list, 1);
        fillMethods(*draft, texts);
        return body;
    };
    // Reads the draft at the time of the call, so the answer follows the edits made so far.
    setup.canSubmit = [draft] { return paymentMethodsSaveable(draft->working); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    // No result and false both count as leaving without saving; only true goes on to queue
    // anything.
    if (!self || saved != true)
        co_return;
    co_await queueThenSync(queueMethods(store, userId(), paymentMethodDeletions(draft->removed), paymentMethodUpserts(draft->working)));
}

} // namespace pelvora
