/*
 * Builds the widgets that show and edit the lines of an invoice draft, and the summary of its
 * amounts. invoiceLinesEditor picks a table or cards by the width and has cellsFor make the same
 * cells for both. The widgets do not change the draft themselves: a field or remove button hands a
 * small change function to the setup's callback, which applies it to the lines. lineKey ties the
 * parts together, since it names the fields, the totals and the typed texts, and refreshLineTotals
 * finds its labels by it. The line's index is fixed when the widgets are made, so adding or
 * removing lines calls for a new editor.
 */
#include "app/store/backoffice/invoice_lines_editor.h"

#include "app/base/number_text.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/backoffice/store_screen_rules.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora::store_invoice {

using store_screen::money;
using store_screen::numberOf;
using store_screen::textOf;

namespace {

// Prefers the id and falls back on the client reference, which covers a record that has no id yet.
// Without either it gives the text "null", so a key always has both of its parts.
QString part(const Json& line, const char* id, const char* ref)
{
    for (const char* key : {id, ref}) {
        const Json* value = json::find(line, key);
        if (json::hasValue(value))
            return json::qtext(*value);
    }
    return QStringLiteral("null");
}

// The field's text: what the user typed while it still reads as the line's value, else the value.
QString fieldText(const LinesEditorSetup& setup, const QString& key, double value, const QString& shown)
{
    // Keeps a rebuilt field from rewriting what the user is typing. "2.50" still reads as 2.5 and
    // stays, but once the line's value has become 3 the text no longer fits and the value is
    // shown. An emptied field reads as 0, so it stays empty while the value is 0.
    if (setup.typed) {
        const auto found = setup.typed->find(key);
        if (found != setup.typed->end() && json::parseDouble(found->second).value_or(0) == value)
            return found->second;
    }
    return shown;
}

QLabel* caption(const QString& text, QWidget* parent) { return AppTheme::label(text, AppTheme::caption(), parent); }

// A numeric input tied to one member of the line at `index`.
QLineEdit* numberField(const LinesEditorSetup& setup, const QString& key, int index, const char* member, double value,
                       const QString& shown, QWidget* parent)
{
    auto* edit = new QLineEdit(fieldText(setup, key, value, shown), parent);
    edit->setObjectName(key);
    // Digits and the decimal point keep their order this way when the app itself runs right to
    // left.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignCenter);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setMinimumHeight(40);
    // Copied into a string because the handler outlives this call. The `typed` map is captured as
    // a bare pointer, so it has to live as long as the field does.
    const std::string name = member;
    std::map<QString, QString>* typed = setup.typed;
    // Typing goes to `edited` when the setup has one and otherwise to `update`. The remove button
    // uses `update` in both cases.
    const auto update = setup.edited ? setup.edited : setup.update;
    // textEdited fires for the user's input and not for setText, so filling a field from code does
    // not write back to the draft.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [typed, update, key, index, name](const QString& text) {
        // Stored before the update runs, since an update that rebuilds the editor makes fieldText
        // look for this very text.
        if (typed)
            (*typed)[key] = text;
        // Text that is not a number, an empty field included, sets the member to 0 instead of
        // leaving the old value behind.
        const double parsed = json::parseDouble(text).value_or(0);
        update([index, name, parsed](Json& lines) {
            // The lines may be fewer by now than when the field was made; a change for a line that
            // is gone is dropped.
            if (index < int(lines.size()))
                lines[std::size_t(index)][name] = parsed;
        });
    });
    return edit;
}

// The parts of one line, made but not yet placed, so that the table and the cards can arrange them
// differently. They belong to their Qt parents and not to this struct.
struct LineCells {
    QWidget* item;
    QWidget* quantity;
    QWidget* price;
    QWidget* future; // none when not shown
    QWidget* total;
    QToolButton* remove;
};

// `labelled` stands for the card form: each field gets a caption of its own and the name may wrap.
// In the table the column headers do that work and the cells come bare.
LineCells cellsFor(const Json& line, int index, const LinesEditorSetup& setup, const AppLocalizer& texts, bool labelled,
                   QWidget* parent)
{
    const QString key = lineKey(line);
    const bool sale = setup.invoiceType == QLatin1String("sale");
    const QString priceLabel = sale ? texts.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price"))
                                    : texts.text(QStringLiteral("سعر الشراء"), QStringLiteral("Purchase price"));
    const auto labelledBox = [&](const QString& label, QWidget* field) -> QWidget* {
        if (!labelled)
            return field;
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(caption(label, box));
        // The field moves under the box, so the box shows, sizes and deletes it. refreshLineTotals
        // still finds a total in there because its search goes through all descendants.
        field->setParent(box);
        column->addWidget(field);
        return box;
    };

    // Value-initialized, so `future` is null unless it is set below, and the callers test it for
    // that.
    LineCells cells{};
    auto* item = new QWidget(parent);
    auto* names = new QVBoxLayout(item);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    // The set holds indexes into the lines. Such a line stays editable and removable; its name
    // turns red and a notice takes the place of the unit.
    const bool unknown = setup.unknown.count(index) > 0;
    if (unknown)
        bold.color = AppTheme::danger;
    QLabel* name = AppTheme::label(textOf(line, "name"), bold, item);
    name->setObjectName(QStringLiteral("lineName"));
    if (labelled)
        name->setWordWrap(true);
    QLabel* unit = AppTheme::label(unknown ? texts.text(QStringLiteral("لم يعد هذا الصنف في المحل"), QStringLiteral("This item is no longer in the store"))
                                           : textOf(line, "unitName"),
                                   AppTheme::caption(), item);
    unit->setObjectName(QStringLiteral("lineUnit"));
    names->addWidget(name);
    names->addWidget(unit);
    if (!labelled)
        item->setMaximumWidth(240);
    cells.item = item;

    const double quantity = numberOf(line, "quantity");
    cells.quantity = labelledBox(texts.text(QStringLiteral("الكمية"), QStringLiteral("Qty")),
                                 numberField(setup, QStringLiteral("qty-") + key, index, "quantity", quantity, plainNumber(quantity), parent));
    const double price = numberOf(line, "unitPrice");
    // Without the right to override it, a sale price is a plain label. It keeps the object name a
    // field would have, so code that looks it up by name may get either kind of widget.
    if (sale && !setup.canOverrideSalePrice) {
        QLabel* fixed = AppTheme::label(money(price), AppTheme::body(), parent);
        fixed->setObjectName(QStringLiteral("price-") + key);
        fixed->setAlignment(Qt::AlignCenter);
        cells.price = labelledBox(priceLabel, fixed);
    } else {
        // Two decimals are for show only. A stored price with more of them stays exact until the
        // user types in the field.
        cells.price = labelledBox(priceLabel, numberField(setup, QStringLiteral("price-") + key, index, "unitPrice", price,
                                                          QString::fromStdString(fixedDecimals(price, 2)), parent));
    }
    // Must be the same condition as futureShown in invoiceLinesEditor, otherwise the table's
    // headers and cells no longer line up.
    if (!sale && setup.canEditStorePrices) {
        const double future = numberOf(line, "salePrice");
        cells.future = labelledBox(texts.text(QStringLiteral("سعر البيع لاحقًا"), QStringLiteral("Future sale price")),
                                   numberField(setup, QStringLiteral("sale-") + key, index, "salePrice", future,
                                               QString::fromStdString(fixedDecimals(future, 2)), parent));
    }
    QLabel* total = AppTheme::label(money(lineTotal(line)), {14, 700, AppTheme::primaryTeal, 0}, parent);
    // refreshLineTotals looks the label up by this name, so the prefix has to match there.
    total->setObjectName(QStringLiteral("total-") + key);
    total->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the tint set in the
    // palette would not appear.
    total->setAutoFillBackground(true);
    QPalette tint = total->palette();
    tint.setColor(QPalette::Window, AppTheme::selectedFill);
    total->setPalette(tint);
    total->setMinimumHeight(36);
    cells.total = labelledBox(texts.text(QStringLiteral("المجموع"), QStringLiteral("Line total")), total);

    auto* remove = new QToolButton(parent);
    remove->setObjectName(QStringLiteral("remove-") + key);
    remove->setIcon(icons().icon("delete"_icon, AppTheme::danger));
    remove->setAutoRaise(true);
    remove->setToolTip(texts.text(QStringLiteral("حذف الصنف"), QStringLiteral("Remove item")));
    std::map<QString, QString>* typed = setup.typed;
    const auto update = setup.update;
    QObject::connect(remove, &QToolButton::clicked, remove, [typed, update, key, index] {
        // Forgets what was typed for this line, so the same product and unit added again does not
        // start from old texts.
        if (typed)
            for (const char* prefix : {"qty-", "price-", "sale-"})
                typed->erase(QLatin1String(prefix) + key);
        update([index](Json& lines) {
            if (index < int(lines.size()))
                lines.erase(lines.begin() + index);
        });
    });
    cells.remove = remove;
    return cells;
}

} // namespace

// Product and unit joined, each by id or else by reference: product 12 with unit 3 gives "12-3".
// Quantity and price are not part of it, so the key survives edits. A product and unit pair has to
// appear once in the draft for its key to be unique.
QString lineKey(const Json& line)
{
    return part(line, "productId", "productClientRef") + QLatin1Char('-') + part(line, "unitId", "unitClientRef");
}

// Takes the 8 pixel gaps of the card grid off before dividing: 460 gives (460 - 16) / 3 = 148 for
// three fields, 400 gives (400 - 8) / 2 = 196 for two.
double cardFieldWidth(int width) { return width >= 440 ? (width - 16) / 3.0 : (width - 8) / 2.0; }

QWidget* invoiceLinesEditor(const Json& lines, const LinesEditorSetup& setup, const AppLocalizer& texts)
{
    // Made without a parent, so it belongs to the caller until it is put into a layout or given
    // one.
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("invoiceLinesEditor"));
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->addWidget(AppTheme::label(texts.text(QStringLiteral("أصناف الفاتورة"), QStringLiteral("Invoice items")), AppTheme::sectionTitle(), editor));
    QLabel* count = AppTheme::label(QString::number(lines.size()), {13, 700, Qt::white, 0}, editor);
    count->setObjectName(QStringLiteral("invoiceLineCount"));
    count->setStyleSheet(QStringLiteral("background:#0F766E;border-radius:10px;padding:2px 8px;"));
    heading->addWidget(count);
    heading->addStretch(1);
    column->addLayout(heading);

    if (lines.empty()) {
        QLabel* empty = AppTheme::label(texts.text(QStringLiteral("أضف صنفًا لتظهر تفاصيله هنا."), QStringLiteral("Add an item to see its details here.")),
                                        AppTheme::mutedLabel(), editor);
        empty->setObjectName(QStringLiteral("invoiceLinesPlaceholder"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(76);
        empty->setStyleSheet(QStringLiteral("border:1px dashed #CBD5E1;border-radius:14px;"));
        column->addWidget(empty);
        return editor;
    }

    const bool futureShown = setup.invoiceType != QLatin1String("sale") && setup.canEditStorePrices;
    if (setup.width >= 760) {
        auto* table = new QWidget;
        table->setObjectName(QStringLiteral("invoiceLinesTable"));
        auto* grid = new QGridLayout(table);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        // The order has to follow the cells below: item, quantity, price, the future price when
        // shown, total, remove.
        QStringList headers{texts.text(QStringLiteral("الصنف"), QStringLiteral("Item")), texts.text(QStringLiteral("الكمية"), QStringLiteral("Qty")),
                            setup.invoiceType == QLatin1String("sale") ? texts.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price"))
                                                                       : texts.text(QStringLiteral("سعر الشراء"), QStringLiteral("Purchase price"))};
        if (futureShown)
            headers.append(texts.text(QStringLiteral("سعر البيع لاحقًا"), QStringLiteral("Future sale price")));
        headers.append({texts.text(QStringLiteral("المجموع"), QStringLiteral("Line total")), texts.text(QStringLiteral("حذف"), QStringLiteral("Remove"))});
        for (int c = 0; c < headers.size(); ++c) {
            QLabel* head = AppTheme::label(headers[c], {13, 700, AppTheme::mutedText, 0}, table);
            head->setMinimumHeight(44);
            grid->addWidget(head, 0, c);
        }
        for (int index = 0; index < int(lines.size()); ++index) {
            const LineCells cells = cellsFor(lines[std::size_t(index)], index, setup, texts, false, table);
            // Counted along instead of fixed, because the total is in column 3 without a future
            // price and in column 4 with one. Row 0 holds the headers, hence index + 1.
            int c = 0;
            grid->addWidget(cells.item, index + 1, c++);
            cells.quantity->setFixedWidth(96);
            grid->addWidget(cells.quantity, index + 1, c++);
            cells.price->setFixedWidth(132);
            grid->addWidget(cells.price, index + 1, c++);
            if (cells.future) {
                cells.future->setFixedWidth(148);
                grid->addWidget(cells.future, index + 1, c++);
            }
            cells.total->setFixedWidth(128);
            grid->addWidget(cells.total, index + 1, c++);
            grid->addWidget(cells.remove, index + 1, c++);
            grid->setRowMinimumHeight(index + 1, 66);
        }
        grid->setColumnStretch(0, 1);
        auto* scroller = new QScrollArea(editor);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the table, which was made without a parent.
        scroller->setWidget(table);
        // Measured after the grid is filled. There is no vertical scroll bar, so the area has to
        // be as high as the table or its last rows would be cut off; the extra leaves room for the
        // horizontal bar.
        scroller->setMinimumHeight(table->sizeHint().height() + 20);
        column->addWidget(scroller);
        return editor;
    }

    const int fieldWidth = int(cardFieldWidth(setup.width));
    // The limit of 440 has to stay the same as in cardFieldWidth, which computes the width for
    // this number of fields.
    const int perRow = setup.width >= 440 ? 3 : 2;
    for (int index = 0; index < int(lines.size()); ++index) {
        auto* card = new QFrame(editor);
        card->setObjectName(QStringLiteral("invoiceLineCard"));
        // The selector limits the border to the card itself; a bare style would pass it on to the
        // labels inside.
        card->setStyleSheet(QStringLiteral("#invoiceLineCard{border:1px solid #E2E8F0;border-radius:14px;background:white;}"));
        auto* inside = new QVBoxLayout(card);
        const LineCells cells = cellsFor(lines[std::size_t(index)], index, setup, texts, true, card);
        auto* top = new QHBoxLayout;
        top->addWidget(cells.item, 1);
        top->addWidget(cells.remove, 0, Qt::AlignTop);
        inside->addLayout(top);
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        // The future price comes last, so the first three keep their places without it. With three
        // per row it starts the second row, with two it stands beside the total.
        QList<QWidget*> fields{cells.quantity, cells.price, cells.total};
        if (cells.future)
            fields.append(cells.future);
        for (int f = 0; f < fields.size(); ++f) {
            fields[f]->setFixedWidth(fieldWidth);
            grid->addWidget(fields[f], f / perRow, f % perRow);
        }
        inside->addLayout(grid);
        column->addWidget(card);
    }
    return editor;
}

// Changes the texts of the existing labels only, so the field being typed in keeps its focus and
// cursor. A line without a label is passed over, and a null editor or lines that are no array do
// nothing.
void refreshLineTotals(QWidget* editor, const Json& lines)
{
    if (!editor || !lines.is_array())
        return;
    for (const Json& line : lines)
        if (auto* total = editor->findChild<QLabel*>(QStringLiteral("total-") + lineKey(line)))
            total->setText(money(lineTotal(line)));
}

// Shows the four amounts as given and computes none of them. They are all doubles, in the order
// discount, due, subtotal, total, so the compiler will not notice two swapped arguments.
QWidget* invoiceDraftSummary(double discount, double due, double subtotal, double total, int width, const AppLocalizer& texts)
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("invoiceSummary"));
    box->setStyleSheet(QStringLiteral("#invoiceSummary{background:#F1F5F9;border-radius:16px;}"));
    const auto figure = [&](const char* name, const QString& label, double value) {
        auto* cell = new QWidget(box);
        cell->setFixedWidth(116);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(caption(label, cell));
        QLabel* amount = AppTheme::label(money(value), {15, 700, AppTheme::ink, 0}, cell);
        amount->setObjectName(QLatin1String(name));
        column->addWidget(amount);
        return cell;
    };
    auto* three = new QHBoxLayout;
    three->addWidget(figure("summarySubtotal", texts.text(QStringLiteral("قبل الخصم"), QStringLiteral("Subtotal")), subtotal));
    three->addWidget(figure("summaryDiscount", texts.text(QStringLiteral("الخصم"), QStringLiteral("Discount")), discount));
    three->addWidget(figure("summaryDue", texts.text(QStringLiteral("المتبقي"), QStringLiteral("Due")), due));
    // `final` is an ordinary variable name here; C++ gives the word a special meaning only in
    // class and virtual function declarations.
    auto* final = new QWidget(box);
    auto* finalColumn = new QVBoxLayout(final);
    finalColumn->setContentsMargins(0, 0, 0, 0);
    finalColumn->addWidget(caption(texts.text(QStringLiteral("الإجمالي النهائي"), QStringLiteral("Invoice total")), final));
    QLabel* amount = AppTheme::label(money(total), {24, 800, AppTheme::primaryTeal, 0}, final);
    amount->setObjectName(QStringLiteral("summaryTotal"));
    finalColumn->addWidget(amount);
    auto* divider = new QFrame(box);
    divider->setObjectName(QStringLiteral("summaryDivider"));
    divider->setStyleSheet(QStringLiteral("color:#CBD5E1;"));
    // The parts are the same in both forms; only the outer layout and the direction of the divider
    // differ. The summaryLayout property records which form was chosen.
    if (width >= 620) {
        auto* row = new QHBoxLayout(box);
        row->addLayout(three);
        divider->setFrameShape(QFrame::VLine);
        row->addWidget(divider);
        row->addWidget(final, 1);
        box->setProperty("summaryLayout", QStringLiteral("row"));
    } else {
        auto* column = new QVBoxLayout(box);
        column->addLayout(three);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(final);
        box->setProperty("summaryLayout", QStringLiteral("column"));
    }
    return box;
}

} // namespace pelvora::store_invoice
