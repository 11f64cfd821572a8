/*
 * Lets the cashier pick a stored entry, scan a barcode or describe an item by hand, and fills the
 * suggestion list of the invoice search. The three questions are coroutines that show a dialog or
 * page, suspend until it closes, and return an empty optional when nothing was chosen. Their
 * answers travel through shared storage that the widget and the waiting coroutine both hold, so
 * nothing is read from the widget after the wait. The suggestion list works without waiting: it
 * turns the matches of a search index into rows that a delegate paints from item data.
 */
#include "app/store/backoffice/invoice_entry_picker.h"

#include "app/base/async.h"
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora::store_invoice {

using store_screen::textOf;

namespace {

// A dialog result of its own, apart from QDialog's Rejected (0) and Accepted (1), so that
// pickStoreEntry can tell the add button from a choice or a close.
constexpr int kAddChosen = 20;
// Both text roles start after Qt::UserRole, which holds a number: the row in the suggestion list,
// the entry's index in the picker.
constexpr int kSubtitleRole = Qt::UserRole + 1;
constexpr int kPriceRole = Qt::UserRole + 2;

// One suggestion: the product's name over the unit line, the price at the end; painted rather
// than built from widgets, so that a keystroke only fills a dozen rows.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures the price first and gives the names what is left, so a long name is shortened
    // instead of running into the price. Everything is drawn from the item's roles, which
    // fillSuggestionList must have set.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for many rows; without the save and restore, the fonts and
        // pens set here would leak into the next one.
        painter->save();
        const bool current = option.state & QStyle::State_Selected || (option.state & QStyle::State_HasFocus);
        if (current)
            painter->fillRect(option.rect, AppTheme::selectedFill);
        painter->setPen(AppTheme::line);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QRect inner = option.rect.adjusted(12, 4, -12, -4);
        const Qt::LayoutDirection direction = option.direction;
        const Qt::Alignment start = (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const Qt::Alignment end = (direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        const QString price = index.data(kPriceRole).toString();
        painter->setFont(AppTheme::font(14, 700));
        // The width is measured with the font set just before, so that order matters. The 12 is
        // the gap to the names: a price 60 wide takes 72 from them.
        const int priceWidth = painter->fontMetrics().horizontalAdvance(price) + 12;
        painter->setPen(AppTheme::primaryTeal);
        painter->drawText(inner, end, price);
        // The names keep clear of the side the price is on: the left in a right-to-left row, the
        // right otherwise.
        QRect names = inner;
        if (direction == Qt::RightToLeft)
            names.setLeft(inner.left() + priceWidth);
        else
            names.setRight(inner.right() - priceWidth);
        // A row 52 high leaves 44 after the margins, 22 for each line; with an odd height the
        // extra pixel goes to the lower one.
        const QRect top(names.left(), names.top(), names.width(), names.height() / 2);
        const QRect bottom(names.left(), names.top() + names.height() / 2, names.width(), names.height() - names.height() / 2);
        painter->setPen(AppTheme::ink);
        painter->drawText(top, start, painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, top.width()));
        // Set before the subtitle is shortened, because elidedText measures with the painter's
        // current font.
        painter->setFont(AppTheme::font(12, 500));
        painter->setPen(AppTheme::mutedText);
        painter->drawText(bottom, start, painter->fontMetrics().elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight, bottom.width()));
        painter->restore();
    }

    // fillSuggestionList multiplies its row count by the same 52; change both together or the list
    // will be cut short or show a gap.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, 52); }
};

// The sheet behind pickStoreEntry. It ends in one of three ways: a chosen entry (Accepted, with
// chosen set), the add button (kAddChosen) or the close button (Rejected); the last two leave
// chosen empty.
class EntryPickerSheet : public PelveraDialog {
public:
    EntryPickerSheet(const EntryPickerSetup& setup, const AppLocalizer& texts) : PelveraDialog(true), filter(setup.entries)
    {
        setObjectName(QStringLiteral("storeEntryPicker"));
        setMaximumDialogWidth(720);
        setLayoutDirection(texts.textDirection());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 12, 20, 16);
        column->setSpacing(10);
        column->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
        auto* titleRow = new QHBoxLayout;
        QLabel* title = AppTheme::label(setup.title, AppTheme::sectionTitle(), this);
        title->setObjectName(QStringLiteral("pickerTitle"));
        titleRow->addWidget(title, 1);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("pickerClose"));
        close->setIcon(icons().icon("close"_icon, AppTheme::ink));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
        titleRow->addWidget(close);
        column->addLayout(titleRow);

        search = new QLineEdit(this);
        search->setObjectName(QStringLiteral("pickerSearch"));
        search->setPlaceholderText(setup.hint);
        search->setMinimumHeight(44);
        search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
        // Each change of the text rebuilds the rows at once, with no delay or search button.
        connect(search, &QLineEdit::textChanged, this, [this] { refresh(); });
        column->addWidget(search);
        setInitialFocus(search);

        auto* add = new PelveraButton(setup.addLabel, this);
        add->setObjectName(QStringLiteral("pickerAdd"));
        add->setOutlined(true);
        add->setButtonIcon("add-circle"_icon);
        add->setOnPressed([this] { done(kAddChosen); });
        column->addWidget(add);

        pages = new QStackedWidget(this);
        list = new QListWidget(pages);
        list->setObjectName(QStringLiteral("pickerList"));
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QListWidget::item{border-bottom:1px solid #E2E8F0;padding:8px;}"));
        // The click serves the mouse and the activation the keyboard's Enter; both end in the same
        // choice.
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(item); });
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(item); });
        QLabel* none = AppTheme::label(texts.text(QStringLiteral("لا توجد نتائج"), QStringLiteral("No results")), AppTheme::mutedLabel(), pages);
        none->setObjectName(QStringLiteral("pickerEmpty"));
        none->setAlignment(Qt::AlignCenter);
        // The order counts: refresh shows page 0 for results and page 1 for the empty message.
        pages->addWidget(list);
        pages->addWidget(none);
        column->addWidget(pages, 1);
        // Comes last because it uses the search field, the list and the pages; it fills the sheet
        // before the first keystroke.
        refresh();
    }

    // Places the sheet at the bottom of the area, centred, at 72% of its height. QRect::bottom()
    // is the last row inside the rectangle, hence the + 1: in an area from 0 with height 1000 it
    // is 999, so a sheet 720 high starts at 280 and ends at 999.
    std::optional<QRect> placementIn(const QRect& area) const override
    {
        const int height = int(area.height() * 0.72);
        const int width = qMin(area.width(), maximumDialogWidth());
        return QRect(area.x() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
    }

    // A copy of the picked entry, set by choose alone and read by pickStoreEntry when the sheet
    // finishes.
    std::optional<Json> chosen;

private:
    // Rebuilds the rows from the current search text; the items of the previous search are deleted
    // by the clear, so no pointer to one may be kept.
    void refresh()
    {
        list->clear();
        for (const int index : filter.search(search->text())) {
            const Json& entry = filter.entry(index);
            const QString phone = textOf(entry, "phone");
            auto* item = new QListWidgetItem(icons().icon("search"_icon, AppTheme::mutedText),
                                             phone.isEmpty() ? textOf(entry, "name") : textOf(entry, "name") + QLatin1Char('\n') + phone, list);
            // The row number would not do here: the first row may be entry 17 of the filter. The
            // index stays valid because the filter's entries do not change while the sheet lives.
            item->setData(Qt::UserRole, index);
        }
        pages->setCurrentIndex(list->count() == 0 ? 1 : 0);
    }

    // The entry must be stored before accept(), which emits finished, and the handler in
    // pickStoreEntry reads chosen at that moment.
    void choose(QListWidgetItem* item)
    {
        chosen = filter.entry(item->data(Qt::UserRole).toInt());
        accept();
    }

    EntryFilter filter;
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    QStackedWidget* pages = nullptr;
};

// One field of the manual form: its label, its input and the message under it.
struct FormField {
    // Both pointers stay null for a field the form leaves out; showError and the reading of the
    // form test for that.
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
};

// Adds label, input and a hidden message line to the column, in that order. The widgets belong to
// the parent; the returned struct only points at them.
FormField addField(QVBoxLayout* column, QWidget* parent, const char* name, const QString& label, const QString& text,
                   std::optional<QString> icon, bool numeric)
{
    column->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), parent));
    FormField field;
    field.edit = new QLineEdit(text, parent);
    field.edit->setObjectName(QLatin1String(name));
    field.edit->setMinimumHeight(42);
    if (icon)
        field.edit->addAction(icons().icon(*icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    if (numeric) {
        // The hint merely suggests a keyboard to the input method and refuses no typed character,
        // so the numbers still need checkManualItem.
        field.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Keeps numbers running left to right when the form itself is right to left.
        field.edit->setLayoutDirection(Qt::LeftToRight);
    }
    column->addWidget(field.edit);
    field.error = AppTheme::label(QString(), {12, 600, AppTheme::danger, 0}, parent);
    // The message is named after its input, so "manualPrice" gets "manualPriceError".
    field.error->setObjectName(QLatin1String(name) + QStringLiteral("Error"));
    // A hidden widget takes no room in the layout, so the form grows only when a message appears.
    field.error->hide();
    column->addWidget(field.error);
    return field;
}

// Called for every checked field at each attempt, also without a message: that is what removes the
// text under a field the cashier has since corrected.
void showError(const FormField& field, const std::optional<QString>& message)
{
    if (!field.error)
        return;
    field.error->setText(message.value_or(QString()));
    field.error->setVisible(message.has_value());
}

} // namespace

// Row r of the list stands for element r of the returned matches, and those are positions in the
// index that was passed in. They mean nothing to a newer index, so the list must be filled again
// when the index is replaced.
QList<int> fillSuggestionList(QListWidget* list, const InvoiceSearchIndex& index, const QString& query, int highlight)
{
    // Installed at the first fill and kept for later ones. The list is made its parent because
    // setItemDelegate does not take ownership.
    if (!dynamic_cast<SuggestionDelegate*>(list->itemDelegate()))
        list->setItemDelegate(new SuggestionDelegate(list));
    // Holds back repainting while rows are removed and added, until the updates are switched on
    // again at the end.
    list->setUpdatesEnabled(false);
    list->clear();
    const QList<int> matches = index.search(query);
    for (int row = 0; row < matches.size(); ++row) {
        const Json& product = index.product(matches[row]);
        const Json& unit = index.unit(matches[row]);
        auto* item = new QListWidgetItem(textOf(product, "name"), list);
        item->setData(kSubtitleRole, textOf(unit, "name") + QStringLiteral(" • ") + textOf(unit, "barcode"));
        const Json* price = json::find(unit, "salePrice");
        // The unit's own sale price comes first; the product's default is shown only when the unit
        // has no value there.
        item->setData(kPriceRole, store_screen::money(json::hasValue(price) ? price : json::find(product, "defaultSalePrice")));
        // Stores the row, not the match: the product is found through matches[row].
        item->setData(Qt::UserRole, row);
    }
    // A highlight beyond a shortened list falls back to the first row: with 3 matches, 5 becomes 0
    // and 2 stays 2.
    if (!matches.isEmpty())
        list->setCurrentRow(highlight < matches.size() ? highlight : 0);
    // Four matches give 212 pixels and five give 264; six would need 316, so from there the height
    // stays at 300 and the list scrolls.
    list->setFixedHeight(std::min(300, int(matches.size()) * 52 + 4));
    list->setVisible(!matches.isEmpty());
    list->setUpdatesEnabled(true);
    return matches;
}

QDialog* makeEntryPickerSheet(const EntryPickerSetup& setup, const AppLocalizer& texts) { return new EntryPickerSheet(setup, texts); }

// The setup is taken by value so that it lives in the coroutine's frame: its addAction is still
// needed after the wait.
QCoro::Task<std::optional<Json>> pickStoreEntry(QPointer<QWidget> context, EntryPickerSetup setup)
{
    const AppLocalizer texts = AppLocalizer::of(context);
    auto* sheet = new EntryPickerSheet(setup, texts);
    QPointer<EntryPickerSheet> guard(sheet);
    auto result = std::make_shared<std::optional<Json>>();
    // Connected before the sheet runs, and copies the choice out while the sheet still exists, so
    // that the code after the wait need not touch it.
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, result] { *result = sheet->chosen; });
    const int code = co_await AlertHost::runDialog(context, sheet, true);
    // The add action starts only after the sheet has ended. The caller then gets nothing, just as
    // for a close, so the action has to carry on by itself.
    if (code == kAddChosen) {
        if (setup.addAction)
            setup.addAction();
        co_return std::nullopt;
    }
    co_return code == QDialog::Accepted ? *result : std::nullopt;
}

namespace {

// The camera scanner as a full-screen page over the current one: it closes with the first code
// the scanner reads, or with nothing from the scanner's close button.
class ScanPage : public QWidget {
public:
    // Shared by the page and scanBarcode, so the code can still be read when the page is gone.
    struct Outcome {
        detail::Event closed;
        std::optional<QString> code;
    };

    ScanPage(const QString& title, const QString& hint, int screenHeight, QWidget* context) : QWidget(nullptr)
    {
        setObjectName(QStringLiteral("storeScanPage"));
        // A plain child widget paints no background by itself; without this the colour set below
        // would not show.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, AppTheme::pageBackground);
        setPalette(palette);
        // The page is created without a parent and so inherits nothing; direction and locale are
        // copied from the calling widget.
        if (context) {
            setLayoutDirection(context->layoutDirection());
            setLocale(context->locale());
        }
        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        // The scanner's own close button leaves the page without a code.
        BarcodeScannerDialogOptions options;
        options.title = title;
        options.hint = hint;
        options.embedded = true;
        options.scannerHeight = int(screenHeight * 0.56);
        scanner = new BarcodeScannerDialog(std::move(options), this);
        // A QDialog is a window even when it has a parent; this flag turns it into an ordinary
        // child that the layout can hold.
        scanner->setWindowFlags(Qt::Widget);
        // Runs for a read code and for the close button alike; the scanner's result, present or
        // empty, tells them apart.
        connect(scanner, &QDialog::finished, this, [this] { finish(scanner->scannedCode()); });
        root->addWidget(new ResponsiveScaffoldContainer(scanner, 1200, QMargins(16, 0, 16, 16), false), 1);
    }
    // Wakes the waiting coroutine when the page is destroyed without having finished, for example
    // with its window; the code is then still empty and counts as no scan.
    ~ScanPage() override { result->closed.fire(); }

    std::shared_ptr<Outcome> outcome() const { return result; }

private:
    // Only the first call counts. The code is stored before the event fires, because scanBarcode
    // reads it as soon as it wakes.
    void finish(std::optional<QString> code)
    {
        if (done)
            return;
        done = true;
        result->code = std::move(code);
        store_screen::leaveFullScreenPage(this);
        result->closed.fire();
    }

    BarcodeScannerDialog* scanner = nullptr;
    std::shared_ptr<Outcome> result = std::make_shared<Outcome>();
    bool done = false;
};

} // namespace

// Opens the scan page and waits for its end. An empty result covers a page that could not be
// shown, a close without a code and a code of blanks only.
QCoro::Task<std::optional<QString>> scanBarcode(QPointer<QWidget> context, QString hint, QString title)
{
    QWidget* window = context ? context->window() : nullptr;
    // The 800 stands in when there is no window to measure; the scanner then gets 56% of it, 448
    // pixels.
    const int height = window ? window->height() : 800;
    auto* page = new ScanPage(title, hint, height, context.data());
    // Taken before the page is shown, since after the wait the page pointer may no longer be
    // valid.
    const std::shared_ptr<ScanPage::Outcome> outcome = page->outcome();
    if (!store_screen::showFullScreenPage(context, page))
        co_return std::nullopt;
    co_await outcome->closed.wait();
    const std::optional<QString> code = outcome->code;
    if (!code || code->trimmed().isEmpty())
        co_return std::nullopt;
    // Callers get the code without surrounding blanks, so " 123 " arrives as "123".
    co_return code->trimmed();
}

// Builds the form, keeps it open until its fields pass checkManualItem, and returns what was
// typed. The threshold appears for purchases only, the default sale price for purchases with
// withSalePrice; what is not shown is returned as "0".
QCoro::Task<std::optional<ManualItemInput>> askManualItem(QPointer<QWidget> context, bool purchase, bool withSalePrice)
{
    const AppLocalizer texts = AppLocalizer::of(context);
    auto* dialog = new PelveraDialog(false);
    dialog->setObjectName(QStringLiteral("manualItemDialog"));
    dialog->setMaximumDialogWidth(460);
    dialog->setLayoutDirection(texts.textDirection());
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(22, 20, 22, 16);
    QLabel* title = AppTheme::label(texts.text(QStringLiteral("إضافة صنف يدويًا"), QStringLiteral("Add item manually")), AppTheme::sectionTitle(), dialog);
    outer->addWidget(title);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const FormField name = addField(column, body, "manualName", texts.text(QStringLiteral("اسم الصنف *"), QStringLiteral("Item name *")), {},
                                    "inventory"_icon, false);
    const FormField sku = addField(column, body, "manualSku", texts.text(QStringLiteral("رمز الصنف (اختياري)"), QStringLiteral("Item code (optional)")),
                                   {}, std::nullopt, false);
    const FormField barcode = addField(column, body, "manualBarcode", texts.text(QStringLiteral("الباركود (اختياري)"), QStringLiteral("Barcode (optional)")),
                                       {}, "qr-scanner"_icon, false);
    FormField minimum;
    if (purchase) {
        minimum = addField(column, body, "manualMinimum",
                           texts.text(QStringLiteral("حد التنبيه للمخزون (0 لتعطيله)"), QStringLiteral("Low stock alert threshold (0 to disable)")),
                           QStringLiteral("0"), std::nullopt, true);
        column->addWidget(AppTheme::label(texts.text(QStringLiteral("يظهر تنبيه عند وصول الكمية لهذا الحد أو أقل."),
                                                     QStringLiteral("Shows an alert when stock reaches this level.")),
                                          AppTheme::caption(), body));
    }
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("الوحدة الأساسية"), QStringLiteral("Base unit")), AppTheme::mutedLabel(), body));
    auto* unit = new QComboBox(body);
    unit->setObjectName(QStringLiteral("manualUnit"));
    // The visible name follows the language, while the item data carries the fixed code that goes
    // into the result.
    unit->addItem(texts.text(QStringLiteral("حبة"), QStringLiteral("Piece")), QStringLiteral("piece"));
    unit->addItem(texts.text(QStringLiteral("كيلو"), QStringLiteral("Kilogram")), QStringLiteral("kg"));
    unit->addItem(texts.text(QStringLiteral("لتر"), QStringLiteral("Liter")), QStringLiteral("liter"));
    unit->addItem(texts.text(QStringLiteral("صندوق"), QStringLiteral("Box")), QStringLiteral("box"));
    column->addWidget(unit);
    const FormField quantity = addField(column, body, "manualQuantity", texts.text(QStringLiteral("الكمية *"), QStringLiteral("Quantity *")),
                                        QStringLiteral("1"), std::nullopt, true);
    const FormField price = addField(column, body, "manualPrice",
                                     purchase ? texts.text(QStringLiteral("سعر الشراء للوحدة *"), QStringLiteral("Purchase price per unit *"))
                                              : texts.text(QStringLiteral("سعر البيع للوحدة *"), QStringLiteral("Sale price per unit *")),
                                     QStringLiteral("0"), std::nullopt, true);
    FormField sale;
    if (purchase && withSalePrice)
        sale = addField(column, body, "manualSalePrice",
                        texts.text(QStringLiteral("سعر البيع الافتراضي (اختياري)"), QStringLiteral("Default sale price (optional)")),
                        QStringLiteral("0"), std::nullopt, true);
    // Title and buttons stay outside the scroll area, so they remain in reach when error messages
    // make the form taller than the dialog.
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Shared by the button's handler and the coroutine, so the values outlast the dialog's input
    // widgets.
    auto input = std::make_shared<ManualItemInput>();
    // The capture copies the field pointers, not the widgets, so this may run only while the
    // dialog exists; the add button is its one caller.
    const auto read = [=] {
        input->name = name.edit->text();
        input->sku = sku.edit->text();
        input->barcode = barcode.edit->text();
        input->minimumStock = minimum.edit ? minimum.edit->text() : QStringLiteral("0");
        input->unit = unit->currentData().toString().isEmpty() ? QStringLiteral("piece") : unit->currentData().toString();
        input->quantity = quantity.edit->text();
        input->unitPrice = price.edit->text();
        input->salePrice = sale.edit ? sale.edit->text() : QStringLiteral("0");
    };
    auto* buttons = new QHBoxLayout;
    auto* cancel = new PelveraButton(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("manualCancel"));
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    auto* add = new PelveraButton(texts.text(QStringLiteral("إضافة للفاتورة"), QStringLiteral("Add to invoice")), dialog);
    add->setObjectName(QStringLiteral("manualAdd"));
    add->setButtonIcon("add-circle"_icon);
    // The order is read, check, show, close. All messages are refreshed together, so the cashier
    // sees every refused field at once, and since the dialog is accepted only without errors, the
    // input returned below is the one that was checked.
    add->setOnPressed([=] {
        read();
        const ManualItemErrors errors = checkManualItem(*input, purchase, withSalePrice, texts);
        showError(name, errors.name);
        showError(minimum, errors.minimumStock);
        showError(quantity, errors.quantity);
        showError(price, errors.unitPrice);
        showError(sale, errors.salePrice);
        if (!errors.any())
            dialog->accept();
    });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(add, 1);
    outer->addLayout(buttons);
    dialog->setInitialFocus(name.edit);
    const int code = co_await AlertHost::runDialog(context, dialog, false);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    // The texts are returned as typed, neither trimmed nor turned into numbers.
    co_return *input;
}

} // namespace pelvora::store_invoice
