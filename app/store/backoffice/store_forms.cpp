// The full-screen forms of the store screen that create items, warehouses and accounts and adjust
// stock. Each queues its operations with the store service and then shows the device's copy and
// synchronises; a refusal of the service is shown and nothing further runs.

#include "app/auth/app_permissions.h"
#include "app/base/number_text.h"
#include "app/base/uuid.h"
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/store_accounts.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_local_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pelvora {

using namespace store_screen;

namespace {

// Turns a unit table into what formChoice() expects: the label in the user's language first, the
// unit's code second. The code is what a choice hands back to the draft, so the language of the
// labels does not affect what is stored.
QList<QPair<QString, QString>> unitChoices(const QList<UnitChoice>& units, const AppLocalizer& texts)
{
    QList<QPair<QString, QString>> choices;
    for (const UnitChoice& unit : units)
        choices.append({texts.text(QString::fromUtf8(unit.arabic), QString::fromUtf8(unit.english)), QString::fromLatin1(unit.code)});
    return choices;
}

// Maps an absent or empty text to no value. The requests keep two references side by side, "id"
// and "clientRef", and one that a record lacks is thereby left unset and not sent as an empty
// string.
std::optional<QString> optionalText(const Json& record, const char* key)
{
    const QString text = textOf(record, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Scans into the draft's barcode; no code leaves the text as it was.
QCoro::Task<void> scanIntoDraft(QPointer<StoreManagementScreen> screen, std::shared_ptr<NewProductDraft> draft,
                                std::function<void()> rebuild)
{
    // The coroutine is started from a button and not awaited there, so the screen is tested before
    // its first use. After the scan the code touches just the shared draft and the rebuild
    // callback, both of which the coroutine holds itself.
    if (!screen)
        co_return;
    const AppLocalizer texts = AppLocalizer::of(screen);
    const std::optional<QString> code =
        co_await screen->scanBarcode(texts.text(QStringLiteral("وجه الكاميرا إلى باركود الكرتونة أو الوحدة."),
                                                QStringLiteral("Point the camera at the carton or unit barcode.")),
                                     texts.text(QStringLiteral("قراءة باركود الصنف"), QStringLiteral("Scan item barcode")));
    if (code) {
        draft->barcode = *code;
        rebuild();
    }
}

// Queues the form's new item while the form stays open: a refusal (the keyring or the disk refused
// the save, a rule of the store) is shown over it, nothing is stored, and the form keeps what was typed.
QCoro::Task<bool> queueNewProduct(QPointer<StoreManagementScreen> screen, StoreManagementService service, QString userId,
                                  StoreProductRequest product)
{
    // The exception ends here and becomes the result: true once the item is queued, false after a
    // refusal. The message needs the screen and is skipped without one, but the result is returned
    // either way. The parameters are held by value, as the coroutine may run on after the handler
    // that started it has returned.
    try {
        co_await service.queueProduct(userId, product);
        co_return true;
    } catch (...) {
        const QString message = ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
        if (screen)
            showMessage(screen.data(), message);
    }
    co_return false;
}

// The saved item's opening stock, in the default warehouse when there is one.
QCoro::Task<void> queueOpeningStock(StoreManagementService service, QString userId, QString clientRef, double opening,
                                    std::optional<Json> warehouse, std::optional<double> unitCost, QString actorName)
{
    // An opening of zero or less queues nothing and saves the read of the snapshot. Zero also
    // stands for an empty field here, because the caller turns text it cannot parse into 0.
    if (opening <= 0)
        co_return;
    // The item is saved; a failed read here is shown rather than skipping its opening stock.
    const Json stored = co_await service.getSnapshotStrict(userId);
    std::optional<Json> made;
    // The new item is found by the reference made in the form, since the form knows no id for it.
    // The whole list is searched and a later match would replace an earlier one; the reference is
    // a fresh uuid, so one match is expected.
    for (const Json& item : listOf(stored, "products"))
        if (textOf(item, "clientRef") == clientRef)
            made = item;
    if (!made || !warehouse)
        co_return;
    const std::optional<Json> unit = baseUnitOf(*made);
    StoreStockAdjustmentRequest adjustment;
    adjustment.actorUserId = userId;
    adjustment.actorName = actorName;
    adjustment.clientRef = uuid::v4();
    adjustment.targetQuantity = opening;
    adjustment.productId = optionalText(*made, "id");
    adjustment.productClientRef = optionalText(*made, "clientRef");
    adjustment.warehouseId = optionalText(*warehouse, "id");
    adjustment.warehouseClientRef = optionalText(*warehouse, "clientRef");
    if (unit) {
        adjustment.productUnitId = optionalText(*unit, "id");
        adjustment.unitClientRef = optionalText(*unit, "clientRef");
    }
    adjustment.unitCost = unitCost;
    co_await service.queueStockAdjustment(userId, adjustment);
}

// Queues the edited item. The screen's copy has no purchase prices for staff without the profits
// right; the units then come from the stored snapshot, read strictly, so that an edit keeps the
// stored costs or is refused.
QCoro::Task<void> queueEditedProduct(StoreManagementService service, QString userId, Json product, EditProductDraft draft,
                                     bool canEditPrices, bool profits)
{
    // With the profits right the units of the passed product are used as they are and no read is
    // made. Otherwise the item is looked up by its reference or id, and the stored units take
    // their place. The edited values come from the draft in both cases.
    Json units = listOf(product, "units");
    if (!profits) {
        const Json stored = co_await service.getSnapshotStrict(userId);
        for (const Json& item : listOf(stored, "products"))
            if (StoreLocalRules::matchesRef(item, json::text(json::find(product, "clientRef")), json::text(json::find(product, "id"))))
                units = listOf(item, "units");
    }
    const StoreProductRequest request = editProductRequest(product, units, draft, canEditPrices, uuid::v4());
    co_await service.queueProduct(userId, request);
}

} // namespace

// Gives the name written into stock adjustments. The first of "fullName" and "name" that is not
// blank wins, and "username" is the fallback. Blank is judged on the trimmed text, but the text
// itself is returned untrimmed: a fullName of two spaces with the name "Main desk" gives "Main
// desk". Without a user the result is empty.
QString StoreManagementScreen::actorName() const
{
    if (!user)
        return QString();
    for (const char* key : {"fullName", "name"})
        if (!textOf(*user, key).trimmed().isEmpty())
            return textOf(*user, key);
    return textOf(*user, "username");
}

// Opens the camera dialog and reduces its result to two outcomes: a trimmed, non-empty code or no
// value. A dialog closed without a code and a code made of spaces look the same to the caller, so
// callers need no blank test of their own.
QCoro::Task<std::optional<QString>> StoreManagementScreen::scanBarcode(QString hint, QString title)
{
    BarcodeScannerDialogOptions options;
    options.title = title;
    options.hint = hint;
    // The scanner gets 56 percent of the window's height, cut to whole pixels: 560 for a window of
    // 1000 and 448 for one of 801.
    options.scannerHeight = int(window()->height() * 0.56);
    const std::optional<QString> code = co_await BarcodeScannerDialog::open(QPointer<QWidget>(this), std::move(options));
    if (!code || code->trimmed().isEmpty())
        co_return std::nullopt;
    co_return code->trimmed();
}

// Works in two stages. While the form is open, setup.submit queues the item, so a refusal can be
// shown with the typed values still in place. Once the form has closed with success, the opening
// quantity is queued as a separate stock adjustment, because it refers to an item that must
// already be stored. The rights that shape the form and the presence of a warehouse are read at
// the start and hold for as long as it is open.
QCoro::Task<void> StoreManagementScreen::addProductForm()
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    const StoreRights rights = StoreRights::of(permissions());
    // The purchase price needs both rights: one to change prices and one to see costs. The flag
    // decides whether the field is shown and is passed to the request as well, so both follow the
    // same answer.
    const bool purchaseShown = rights.editPrices && rights.profits;
    const bool storefrontShown = rights.storefront;
    const bool hasWarehouse = !listOf(snapshot(), "warehouses").empty();
    auto draft = std::make_shared<NewProductDraft>();
    QPointer<StoreManagementScreen> screen(this);
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("إضافة صنف جديد"), QStringLiteral("Add new item")); };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الصنف"), QStringLiteral("Save item")); };
    // Builds the page from the draft and runs again on a rebuild. Text fields write the draft
    // without a rebuild, which would replace the field being typed in; the unit choices and the
    // switches do ask for one.
    setup.body = [=](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        const std::function<void()> refresh = submitRefresher(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        const auto keep = [refresh](QString* target) { return storeText(target, refresh); };
        formField(list, "productName", texts.text(QStringLiteral("اسم الصنف *"), QStringLiteral("Item name *")), draft->name,
                  keep(&draft->name));
        formField(list, "productSku", texts.text(QStringLiteral("رمز الصنف (اختياري)"), QStringLiteral("Item code (optional)")),
                  draft->sku, keep(&draft->sku));
        formChoice(list, "baseUnitChoice", texts.text(QStringLiteral("الوحدة الأساسية *"), QStringLiteral("Base unit *")),
                   unitChoices(baseUnitChoices(), texts), draft->baseUnit, [draft, rebuildPage](const QString& code) {
                       draft->baseUnit = code.isEmpty() ? QStringLiteral("piece") : code;
                       rebuildPage();
                   });
        formChoice(list, "packageUnitChoice",
                   texts.text(QStringLiteral("وحدة التجميع أو الكمية الكبيرة"), QStringLiteral("Package or bulk unit")),
                   unitChoices(packageUnitChoices(), texts), draft->packageUnit,
                   [draft, rebuildPage](const QString& code) {
                       draft->packageUnit = code.isEmpty() ? QStringLiteral("carton") : code;
                       rebuildPage();
                   },
                   texts.text(QStringLiteral("مثال: كيس، كرتونة، مشطاح."), QStringLiteral("Example: bag, carton, pallet.")));
        formField(list, "productFactor",
                  texts.text(QStringLiteral("عدد الوحدات الأساسية داخل وحدة التجميع"), QStringLiteral("Number of base units per package unit")),
                  draft->factor, keep(&draft->factor),
                  texts.text(QStringLiteral("مثال: الكرتونة = 24 حبة، المشطاح = 50 كرتونة."),
                             QStringLiteral("Example: carton = 24 pieces, pallet = 50 cartons.")),
                  true);
        QLineEdit* barcode = formField(list, "productBarcode",
                                       texts.text(QStringLiteral("باركود الصنف أو وحدة التجميع"), QStringLiteral("Item or package barcode")),
                                       draft->barcode, keep(&draft->barcode));
        auto* scan = new PelveraButton(texts.text(QStringLiteral("قراءة من الكاميرا"), QStringLiteral("Scan with camera")), body);
        scan->setObjectName(QStringLiteral("scanBarcodeButton"));
        scan->setOutlined(true);
        scan->setButtonIcon("qr-scanner"_icon);
        scan->setOnPressed([screen, draft, rebuildPage] { ErrorHooks::detach(scanIntoDraft(screen, draft, rebuildPage)); });
        list->insertWidget(list->indexOf(barcode) + 1, scan, 0, Qt::AlignLeading);
        if (purchaseShown)
            formField(list, "productPurchasePrice",
                      texts.text(QStringLiteral("سعر شراء الوحدة الأساسية"), QStringLiteral("Base unit purchase price")),
                      draft->purchasePrice, keep(&draft->purchasePrice),
                      texts.text(QStringLiteral("يستخدم تلقائيًا عند فواتير الشراء."), QStringLiteral("Used automatically in purchase invoices.")),
                      true);
        formField(list, "productSalePrice", texts.text(QStringLiteral("سعر بيع الوحدة الأساسية"), QStringLiteral("Base unit sale price")),
                  draft->salePrice, keep(&draft->salePrice),
                  texts.text(QStringLiteral("يظهر تلقائيًا عند البيع أو POS."), QStringLiteral("Appears automatically when selling or at POS.")),
                  true);
        formField(list, "productThreshold", texts.text(QStringLiteral("حد تنبيه المخزون"), QStringLiteral("Low-stock alert threshold")),
                  draft->threshold, keep(&draft->threshold),
                  texts.text(QStringLiteral("يظهر تنبيه عندما يصل الرصيد إلى هذا الحد أو أقل."),
                             QStringLiteral("An alert appears when stock reaches this level or below.")),
                  true);
        formField(list, "productOpening", texts.text(QStringLiteral("الرصيد الافتتاحي (اختياري)"), QStringLiteral("Opening quantity (optional)")),
                  draft->openingQuantity, keep(&draft->openingQuantity),
                  texts.text(QStringLiteral("يُسجل كتسوية مخزون موثقة في المخزن الافتراضي."),
                             QStringLiteral("Recorded as an audited adjustment in the default warehouse.")),
                  true);
        if (!hasWarehouse) {
            QLabel* note = textLine(texts.text(QStringLiteral("أضف مخزنًا قبل إدخال رصيد افتتاحي."),
                                               QStringLiteral("Add a warehouse before entering an opening quantity.")),
                                    {13, 600, QColor(0xB4, 0x53, 0x09), 0}, body);
            note->setObjectName(QStringLiteral("noWarehouseNote"));
            list->addWidget(note);
        }
        if (storefrontShown) {
            formSwitch(list, "publicVisibleSwitch",
                       texts.text(QStringLiteral("إظهار الصنف في المتجر العام"), QStringLiteral("Show item in public store")),
                       texts.text(QStringLiteral("لن يظهر إلا إذا كان المتجر نفسه منشورًا."),
                                  QStringLiteral("Only visible if the store itself is published.")),
                       draft->publicVisible, [draft, rebuildPage](bool on) {
                           // The rebuild is needed because the switch and the field below depend
                           // on this value. Turning visibility off leaves onlineSale in the draft
                           // as it was, so turning it on again brings the earlier choice back.
                           draft->publicVisible = on;
                           rebuildPage();
                       });
            formSwitch(list, "onlineSaleSwitch", texts.text(QStringLiteral("السماح بالشراء من التطبيق"), QStringLiteral("Allow purchase from app")),
                       texts.text(QStringLiteral("يتم إنشاء طلب للمتجر حسب الكمية المتاحة."),
                                  QStringLiteral("An order is created based on available quantity.")),
                       draft->onlineSale,
                       [draft, rebuildPage](bool on) {
                           draft->onlineSale = on;
                           rebuildPage();
                       },
                       draft->publicVisible);
            QLineEdit* maximum = formField(
                list, "productMaxQuantity", texts.text(QStringLiteral("أقصى كمية مسموحة للطلب"), QStringLiteral("Maximum allowed order quantity")),
                draft->maxQuantity, keep(&draft->maxQuantity),
                texts.text(QStringLiteral("اتركه فارغًا لاستخدام المتوفر بالمخزون."), QStringLiteral("Leave empty to use available stock.")),
                true);
            // The maximum can be entered when the item is both visible and for sale online: with
            // publicVisible off the field is disabled even if onlineSale is still on.
            maximum->setEnabled(draft->publicVisible && draft->onlineSale);
        }
        return body;
    };
    setup.canSubmit = [draft, hasWarehouse] { return newProductSubmittable(*draft, hasWarehouse); };
    // One item per form: a save tried again after a refusal names the same item.
    const QString clientRef = uuid::v4();
    // The handler takes the service and the user id by value and the screen as a guarded pointer,
    // so it does not depend on the screen being alive. The request is built anew from the draft on
    // each try, so corrections made after a refusal are included, while clientRef stays the same.
    setup.submit = [screen, draft, clientRef, purchaseShown, storefrontShown, service = store, userId = userId()] {
        return queueNewProduct(screen, service, userId, newProductRequest(*draft, clientRef, purchaseShown, storefrontShown));
    };
    // Here true means that the item is already queued, since setup.submit did that. The other
    // forms below set no submit handler and queue their work after this point.
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    if (!self || saved != true)
        co_return;
    // An empty or unreadable quantity becomes 0, which makes queueOpeningStock() return at once.
    // The synchronisation is still reached in that case, and the item queued by the form needs it.
    const double opening = json::parseDouble(draft->openingQuantity).value_or(0);
    // There are three cases: without the profits right there is no cost, with that right but
    // without the price field the cost is 0, and with the field it is the typed price. A price of
    // "2.5" gives 2.5.
    const std::optional<double> unitCost =
        rights.profits ? std::optional<double>(purchaseShown ? json::parseDouble(draft->purchasePrice).value_or(0) : 0) : std::nullopt;
    co_await queueThenSync(queueOpeningStock(store, userId(), clientRef, opening, defaultWarehouse(snapshot()), unitCost, actorName()));
}

// Edits the name, code, threshold and, with the right, the sale price of one item. The form
// collects into a draft, and nothing is queued until it has closed with success. The product comes
// by value and stays in the coroutine's frame, so the edit refers to the item as it was when the
// form opened, even if the snapshot is replaced meanwhile.
QCoro::Task<void> StoreManagementScreen::editProduct(Json product)
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    // Both rights are read once, so that the fields shown, the test for saving and the request
    // follow the same answer even if the rights change while the form is open.
    const bool canEditPrices = permissions().canEditStorePrices();
    const bool profits = permissions().canViewStoreProfits();
    auto draft = std::make_shared<EditProductDraft>(editProductDraft(product));
    StoreFormSetup setup;
    setup.title = [name = textOf(product, "name")](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("تعديل الصنف"), QStringLiteral("Edit item")) + QStringLiteral(" • ") + name;
    };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ التعديلات"), QStringLiteral("Save changes")); };
    setup.body = [=](QWidget* page, std::function<void()>) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        const std::function<void()> refresh = submitRefresher(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        const auto keep = [refresh](QString* target) { return storeText(target, refresh); };
        formField(list, "productName", texts.text(QStringLiteral("اسم الصنف"), QStringLiteral("Item name")), draft->name, keep(&draft->name));
        formField(list, "productSku", texts.text(QStringLiteral("رمز الصنف"), QStringLiteral("Item code")), draft->sku, keep(&draft->sku));
        formField(list, "productThreshold", texts.text(QStringLiteral("حد تنبيه المخزون"), QStringLiteral("Low-stock threshold")),
                  draft->threshold, keep(&draft->threshold), {}, true);
        if (canEditPrices)
            formField(list, "productSalePrice", texts.text(QStringLiteral("سعر بيع الوحدة الأساسية"), QStringLiteral("Base unit sale price")),
                      draft->salePrice, keep(&draft->salePrice), {}, true);
        list->addWidget(textLine(texts.text(QStringLiteral("الوحدات والباركودات الحالية محفوظة. لإدارة تحويلات جديدة استخدم ملف الاستيراد أو شاشة الأصناف المتقدمة."),
                                            QStringLiteral("Existing units and barcodes are preserved. Use import or advanced item setup to change unit conversions.")),
                                 AppTheme::caption(), body));
        return body;
    };
    setup.canSubmit = [draft, canEditPrices] { return editProductSubmittable(*draft, canEditPrices); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    if (!self || saved != true)
        co_return;
    co_await queueThenSync(queueEditedProduct(store, userId(), product, *draft, canEditPrices, profits));
}

// Sets the counted quantity of an item in one warehouse. The warehouses are copied before the form
// opens, and the choices, the current stock line and the later lookup work on that copy and on the
// passed product. A snapshot replaced during the count thus does not change what the form shows or
// which warehouses it offers.
QCoro::Task<void> StoreManagementScreen::adjustProductStock(Json product)
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    const Json warehouses = listOf(snapshot(), "warehouses");
    // This test has to come first, because the default warehouse is dereferenced below without a
    // test of its own.
    if (warehouses.empty()) {
        showMessage(this, texts.text(QStringLiteral("أضف مخزنًا أولًا."), QStringLiteral("Add a warehouse first.")));
        co_return;
    }
    // State of this form alone. The warehouse is the "id" of the chosen one. The quantity stays
    // text until the request is built, so half-typed input can be kept and judged by
    // quantitySubmittable().
    struct Draft {
        std::optional<QString> warehouse;
        QString quantity;
    };
    auto draft = std::make_shared<Draft>();
    draft->warehouse = textOf(*defaultWarehouse(snapshot()), "id");
    StoreFormSetup setup;
    setup.title = [name = textOf(product, "name")](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("تسوية رصيد"), QStringLiteral("Adjust stock")) + QStringLiteral(" • ") + name;
    };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ التسوية"), QStringLiteral("Save adjustment")); };
    setup.body = [=](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        QList<QPair<QString, QString>> choices;
        for (const Json& warehouse : warehouses)
            choices.append({textOf(warehouse, "name"), textOf(warehouse, "id")});
        formChoice(list, "adjustWarehouse", texts.text(QStringLiteral("المخزن"), QStringLiteral("Warehouse")), choices,
                   draft->warehouse.value_or(QString()), [draft, rebuildPage](const QString& id) {
                       // Another warehouse can hold another quantity, so the page is rebuilt to
                       // renew the current stock line. The typed quantity stays in the draft.
                       draft->warehouse = id;
                       rebuildPage();
                   });
        QLabel* current = textLine(texts.text(QStringLiteral("الرصيد الحالي في المخزن"), QStringLiteral("Current warehouse stock")) +
                                       QStringLiteral(": ") + decimalText(availableStockForWarehouse(product, draft->warehouse)) +
                                       QLatin1Char(' ') + StoreLocalRules::unitName(textOf(product, "baseUnit")),
                                   AppTheme::body(), body);
        current->setObjectName(QStringLiteral("currentStockLine"));
        list->addWidget(current);
        const std::function<void()> refresh = submitRefresher(page);
        formField(
            list, "adjustQuantity", texts.text(QStringLiteral("الرصيد الجديد"), QStringLiteral("New on-hand quantity")), draft->quantity,
            storeText(&draft->quantity, refresh),
            texts.text(QStringLiteral("أدخل الرصيد الفعلي بعد الجرد. يسجل النظام الفرق كتسوية مدققة."),
                       QStringLiteral("Enter the counted quantity. The difference is recorded as an audited adjustment.")),
            true);
        return body;
    };
    setup.canSubmit = [draft] { return draft->warehouse && !draft->warehouse->isEmpty() && quantitySubmittable(draft->quantity); };
    setup.focusField = QStringLiteral("adjustQuantity");
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    if (!self || saved != true)
        co_return;
    std::optional<Json> warehouse;
    // The draft keeps the id alone, but the request also takes the warehouse's clientRef, so the
    // record is looked up again in the copied list.
    for (const Json& candidate : warehouses)
        if (textOf(candidate, "id") == draft->warehouse)
            warehouse = candidate;
    if (!warehouse)
        co_return;
    const std::optional<Json> unit = baseUnitOf(product);
    StoreStockAdjustmentRequest request;
    request.actorUserId = userId();
    request.actorName = actorName();
    request.clientRef = uuid::v4();
    // The new total is sent and not the difference. If the warehouse holds 12 and 9 are counted,
    // the target is 9 and not -3.
    request.targetQuantity = json::parseDouble(draft->quantity).value_or(0);
    request.productId = optionalText(product, "id");
    request.productClientRef = optionalText(product, "clientRef");
    request.warehouseId = optionalText(*warehouse, "id");
    request.warehouseClientRef = optionalText(*warehouse, "clientRef");
    if (unit) {
        request.productUnitId = optionalText(*unit, "id");
        request.unitClientRef = optionalText(*unit, "clientRef");
        // The cost comes from the base unit of the passed product and is set for users who may see
        // profits. For others it stays unset, because their copy of the item carries no purchase
        // prices to read it from.
        if (permissions().canViewStoreProfits())
            request.unitCost = json::toDouble(json::find(*unit, "purchasePrice"));
    }
    const StoreManagementService service = store;
    co_await queueThenSync(service.queueStockAdjustment(userId(), request));
}

// Here the request itself serves as the draft, so there is nothing to convert afterwards. The
// fields write straight into it, and it is queued after the form has closed with success, provided
// the screen still exists.
QCoro::Task<void> StoreManagementScreen::addWarehouseForm()
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    auto draft = std::make_shared<StoreWarehouseRequest>();
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("إضافة مخزن"), QStringLiteral("Add warehouse")); };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ المخزن"), QStringLiteral("Save warehouse")); };
    setup.body = [=](QWidget* page, std::function<void()>) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        const std::function<void()> refresh = submitRefresher(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        formField(list, "warehouseName", texts.text(QStringLiteral("اسم المخزن *"), QStringLiteral("Warehouse name *")), draft->name,
                  storeText(&draft->name, refresh));
        formField(list, "warehouseCode", texts.text(QStringLiteral("رمز اختياري"), QStringLiteral("Optional code")), draft->code,
                  storeText(&draft->code));
        formTextArea(list, "warehouseNotes", texts.text(QStringLiteral("ملاحظات"), QStringLiteral("Notes")), draft->notes, 2,
                     storeText(&draft->notes));
        return body;
    };
    setup.canSubmit = [draft] { return !draft->name.trimmed().isEmpty(); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    if (!self || saved != true)
        co_return;
    // The copy of the service lives in this coroutine, so the queued work does not depend on the
    // screen's member while it is awaited.
    const StoreManagementService service = store;
    co_await queueThenSync(service.queueWarehouse(userId(), *draft));
}

// Creates a customer, a supplier or an account that is both, optionally linked to an entry of the
// debt book. The entries are copied from the snapshot at the start. Choosing one fills the name
// and phone in the draft, where they can still be edited; the search text narrows the choices and
// does not go into the request.
QCoro::Task<void> StoreManagementScreen::addPartyForm()
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    const Json accounts = listOf(snapshot(), "debtBookAccounts");
    // State of this form. No value in linked means a new account without a debt book entry. The
    // credit limit starts as "0", which the field's hint explains as no limit.
    struct Draft {
        QString type = QStringLiteral("customer");
        std::optional<QString> linked;
        QString search;
        QString name;
        QString phone;
        QString creditLimit = QStringLiteral("0");
    };
    auto draft = std::make_shared<Draft>();
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("إضافة زبون أو تاجر"), QStringLiteral("Add customer or supplier")); };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الحساب"), QStringLiteral("Save account")); };
    setup.body = [=](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        const std::function<void()> refresh = submitRefresher(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        QList<QPair<QString, QString>> types;
        for (const char* type : {"customer", "supplier", "both"})
            types.append({partyTypeLabel(QLatin1String(type), texts), QLatin1String(type)});
        formChoice(list, "partyType", texts.text(QStringLiteral("نوع الحساب *"), QStringLiteral("Account type *")), types, draft->type,
                   [draft, rebuildPage](const QString& type) {
                       draft->type = type.isEmpty() ? QStringLiteral("customer") : type;
                       rebuildPage();
                   });
        // The search field gets no handler here. It is connected further down, once the combo box
        // that it has to refill exists.
        QLineEdit* search = formField(list, "debtBookSearch", texts.text(QStringLiteral("بحث في دفتر الديون"), QStringLiteral("Search debt book")),
                                      draft->search, {});
        const QString unlinked = texts.text(QStringLiteral("حساب جديد غير مربوط"), QStringLiteral("New unlinked account"));
        // Called for the first filling and again after an edit of the search. It reads the search
        // text through the shared draft and so sees the current one. The first entry has an empty
        // id and stands for no link; it is added before the matches and remains when nothing
        // matches.
        const auto matches = [accounts, draft, unlinked] {
            QList<QPair<QString, QString>> links{{unlinked, QString()}};
            for (const Json& account : matchingDebtBookAccounts(accounts, draft->search))
                links.append({textOf(account, "fullName") + QStringLiteral(" • ") + textOf(account, "phone"), textOf(account, "id")});
            return links;
        };
        QComboBox* link = formChoice(list, "debtBookLink",
                                     texts.text(QStringLiteral("اعتماد حساب من دفتر الديون"), QStringLiteral("Link account from debt book")),
                                     matches(), draft->linked.value_or(QString()), [draft, accounts, rebuildPage](const QString& id) {
                                         // The empty id of the first entry becomes no value. A
                                         // real id copies the account's name and phone into the
                                         // draft before the rebuild, which then shows them. Going
                                         // back to the unlinked entry leaves the copied texts in
                                         // place.
                                         draft->linked = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                                         if (draft->linked)
                                             for (const Json& account : accounts)
                                                 if (textOf(account, "id") == id) {
                                                     draft->name = textOf(account, "fullName");
                                                     draft->phone = textOf(account, "phone");
                                                     break;
                                                 }
                                         rebuildPage();
                                     });
        // With this policy the box takes its width from the minimum of 24 characters set below and
        // not from its longest entry, so one long name does not widen the form.
        link->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        link->setMinimumContentsLength(24);
        // The search narrows the choices in place: the field being typed in stays as it is.
        QObject::connect(search, &QLineEdit::textEdited, link, [draft, link, matches](const QString& text) {
            // The draft is written first, because matches() reads the search text from it. The
            // signal comes from typing and not from setText(), so filling the field in a rebuild
            // does not run this handler.
            draft->search = text;
            // Clearing and refilling the box moves its current index. Unblocked, that could run
            // the choice handler, which writes the link and rebuilds the page, and the field being
            // typed in would be replaced.
            const QSignalBlocker quiet(link);
            link->clear();
            for (const auto& [label, id] : matches())
                link->addItem(label, id);
            link->setCurrentIndex(std::max(0, link->findData(draft->linked.value_or(QString()))));
        });
        formField(list, "partyName", texts.text(QStringLiteral("الاسم *"), QStringLiteral("Name *")), draft->name,
                  storeText(&draft->name, refresh));
        formField(list, "partyPhone", texts.text(QStringLiteral("رقم الهاتف (اختياري)"), QStringLiteral("Phone number (optional)")),
                  draft->phone, storeText(&draft->phone));
        // An account that is a supplier alone gets no credit limit field, which is why a change of
        // type rebuilds the page. The text is stored with the refresher, because canSubmit looks
        // at it along with the name.
        if (draft->type == QLatin1String("customer") || draft->type == QLatin1String("both"))
            formField(list, "partyCreditLimit", texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")), draft->creditLimit,
                      storeText(&draft->creditLimit, refresh),
                      texts.text(QStringLiteral("اتركه 0 للسماح بالدين دون حد."), QStringLiteral("Set to 0 for no credit limit.")), true);
        return body;
    };
    setup.canSubmit = [draft] { return partyFormSubmittable(draft->name, draft->creditLimit); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    // The name is tested once more after the form has closed, so a blank one is not queued
    // whatever the form let through.
    if (!self || saved != true || draft->name.trimmed().isEmpty())
        co_return;
    StorePartyRequest request;
    request.debtBookCustomerId = draft->linked;
    request.name = draft->name;
    request.phone = draft->phone;
    request.partyType = draft->type;
    request.creditLimit = json::parseDouble(draft->creditLimit).value_or(0);
    const StoreManagementService service = store;
    co_await queueThenSync(service.queueParty(userId(), request));
}

} // namespace pelvora
