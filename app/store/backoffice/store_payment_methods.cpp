// The payment-methods form: a working copy of the shop's methods, edited freely and turned into
// queued operations only on save.

#include "app/base/clock.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_check_box.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

namespace pelvora {

using namespace store_screen;

namespace {

struct MethodsDraft {
    Json working = Json::array();
    Json removed = Json::array();
};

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
    if (!name || name->isEmpty() || !context)
        co_return;
    if (index >= 0 && index < int(draft->working.size())) {
        draft->working[index]["name"] = name->toStdString();
    } else if (index < 0) {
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
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    auto draft = std::make_shared<MethodsDraft>();
    draft->working = listOf(snapshot(), "paymentMethods");
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("طرق الدفع"), QStringLiteral("Payment methods")); };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الترتيب"), QStringLiteral("Save order")); };
    setup.body = [draft](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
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
        add->setOnPressed([context, draft, rebuildPage] { ErrorHooks::detach(nameMethod(context, draft, -1, rebuildPage)); });
        list->addWidget(add, 0, Qt::AlignLeading);
        const int count = int(draft->working.size());
        TextStyle bold = AppTheme::body();
        bold.weight = 700;
        for (int index = 0; index < count; ++index) {
            const Json& method = draft->working[index];
            const bool active = paymentMethodActive(method);
            auto* inside = new QWidget;
            auto* row = new QHBoxLayout(inside);
            row->setContentsMargins(0, 0, 0, 0);
            auto* toggle = new PelveraCheckBox(QString(), inside);
            toggle->setObjectName(QStringLiteral("paymentMethodSwitch"));
            toggle->setChecked(active);
            QObject::connect(toggle, &QCheckBox::toggled, inside, [draft, index, rebuildPage](bool on) {
                draft->working[index]["isActive"] = on;
                rebuildPage();
            });
            row->addWidget(toggle);
            auto* names = new QVBoxLayout;
            QLabel* name = textLine(textOf(method, "name"), bold, inside);
            name->setObjectName(QStringLiteral("paymentMethodName"));
            names->addWidget(name);
            names->addWidget(AppTheme::label(active ? texts.text(QStringLiteral("تظهر عند الدفع"), QStringLiteral("Shown at checkout"))
                                                    : texts.text(QStringLiteral("مخفية مؤقتًا"), QStringLiteral("Temporarily hidden")),
                                             AppTheme::caption(), inside));
            row->addLayout(names, 1);
            const auto button = [&](const char* objectName, const QString& label, std::function<void()> action) {
                auto* b = new PelveraButton(label, inside);
                b->setObjectName(QLatin1String(objectName));
                b->setOutlined(true);
                b->setButtonHeight(36);
                b->setOnPressed(std::move(action));
                row->addWidget(b);
            };
            const auto move = [draft, rebuildPage](int from, int to) {
                return [draft, rebuildPage, from, to] {
                    Json method = draft->working[from];
                    draft->working.erase(draft->working.begin() + from);
                    draft->working.insert(draft->working.begin() + to, std::move(method));
                    rebuildPage();
                };
            };
            button("paymentMethodUp", texts.text(QStringLiteral("للأعلى"), QStringLiteral("Move up")),
                   index > 0 ? std::function<void()>(move(index, index - 1)) : std::function<void()>());
            button("paymentMethodDown", texts.text(QStringLiteral("للأسفل"), QStringLiteral("Move down")),
                   index + 1 < count ? std::function<void()>(move(index, index + 1)) : std::function<void()>());
            button("paymentMethodEdit", texts.text(QStringLiteral("تعديل"), QStringLiteral("Edit")), [context, draft, index, rebuildPage] {
                ErrorHooks::detach(nameMethod(context, draft, index, rebuildPage));
            });
            button("paymentMethodDelete", texts.text(QStringLiteral("حذف"), QStringLiteral("Delete")),
                   count > 1 ? std::function<void()>([draft, index, rebuildPage] {
                       draft->removed.push_back(draft->working[index]);
                       draft->working.erase(draft->working.begin() + index);
                       rebuildPage();
                   })
                             : std::function<void()>());
            auto* card = new PelveraCard(inside, body);
            card->setObjectName(QStringLiteral("paymentMethodCard"));
            list->addWidget(card);
        }
        return body;
    };
    setup.canSubmit = [draft] { return paymentMethodsSaveable(draft->working); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    if (!self || saved != true)
        co_return;
    co_await queueThenSync(queueMethods(store, userId(), paymentMethodDeletions(draft->removed), paymentMethodUpserts(draft->working)));
}

} // namespace pelvora
