/*
 * Decides which debt customers are listed and which records still have changes waiting, and builds
 * the cards, filter, tabs, lists and dialogs that present them. What a customer owes is read
 * through DebtBookService::remainingAmount, so filter, card colour and list order rest on the same
 * figure. Builders give their labels fixed object names, and the matching setter functions find
 * them again by those names to change texts without rebuilding. The dialogs and report actions are
 * coroutines that hold their page through a QPointer, because the page may be destroyed while they
 * are suspended. Most widgets belong to the parent passed in and are freed with it.
 */
#include "app/debtbook/debt_book_widgets.h"

#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/file_preparation.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/debtbook/debt_book_service.h"
#include "app/platform/platform.h"
#include "app/services/navigator.h"

#include "app/base/async.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {
namespace {

// A key that gives no text reads as an empty string, so callers test for emptiness instead of
// presence and must never treat two empty results as a match.
QString textOf(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }

// Marks an id given on this device. Both pending-change rules below look for it at the start of a
// record's id.
const QString kLocalPrefix = QStringLiteral("local:");

} // namespace

// ---- rules --------------------------------------------------------------------------------------

bool debtCustomerShown(const Json& customer, const QString& query, DebtCustomerFilter filter)
{
    // The query has to arrive trimmed and in lower case, as visibleDebtCustomers() prepares it:
    // only the customer's side is lowered here, so a capital letter in the query would never
    // match.
    if (!customer.is_object())
        return false;
    // Zero and negative amounts both count as settled, and so does a customer with neither
    // "remainingAmount" nor "balance", which reads as 0.0.
    const bool owes = DebtBookService::remainingAmount(customer) > 0;
    // Every customer is either a debtor or settled, so the two narrower filters split the full
    // list without overlap. With 0.5 remaining, debtors passes and settled fails; with 0 or -20 it
    // is the other way round.
    const bool passes = filter == DebtCustomerFilter::all || (filter == DebtCustomerFilter::debtors && owes)
                        || (filter == DebtCustomerFilter::settled && !owes);
    // The filter and the query must both pass. Name and phone are searched separately, so a query
    // that runs from the end of one into the start of the other finds nothing.
    return passes
           && (query.isEmpty() || UserDisplayName::fromMap(customer).toLower().contains(query)
               || textOf(customer, "phone").toLower().contains(query));
}

// Returns copies of the matching customers in their original order; the caller's array stays as it
// was.
Json visibleDebtCustomers(const Json& customers, const QString& search, DebtCustomerFilter filter)
{
    // Prepared once for the whole pass, since debtCustomerShown() does not normalise it. A search
    // of blanks only becomes empty and hides nobody.
    const QString query = search.trimmed().toLower();
    Json visible = Json::array();
    // Anything but an array, null included, gives an empty array, so the result can be iterated
    // without a check.
    if (!customers.is_array())
        return visible;
    for (const Json& customer : customers) {
        if (debtCustomerShown(customer, query, filter))
            visible.push_back(customer);
    }
    return visible;
}

// A customer is pending not only when its own record has a queued operation but also when one of
// its entries does, since that entry changes what the customer owes. One hit is enough, so the
// search stops there.
bool debtCustomerHasPendingChanges(const Json& customer, const Json& operations)
{
    const QString id = textOf(customer, "id");
    const QString clientRef = textOf(customer, "clientRef");
    for (const Json& operation : operations) {
        const QString entity = textOf(operation, "entity");
        if (entity == u"customer") {
            // The emptiness checks matter: a record without an id and an operation without a
            // serverId both read as "", and would otherwise match each other.
            if ((!id.isEmpty() && id == textOf(operation, "serverId"))
                || (!clientRef.isEmpty() && clientRef == textOf(operation, "clientRef")) || id.startsWith(kLocalPrefix))
                return true;
        } else if (entity == u"entry") {
            // An entry operation names its customer by "customerId" or by "customerClientRef". The
            // second covers a customer that the operation knows only by its client reference.
            if ((!id.isEmpty() && id == textOf(operation, "customerId"))
                || (!clientRef.isEmpty() && clientRef == textOf(operation, "customerClientRef")))
                return true;
        }
    }
    return false;
}

bool debtEntryHasPendingChanges(const Json& entry, const Json& operations)
{
    // An entry carrying the local prefix is pending by its id alone, so this answers true even
    // when the list of operations is empty.
    const QString id = textOf(entry, "id");
    const QString clientRef = textOf(entry, "clientRef");
    if (id.startsWith(kLocalPrefix))
        return true;
    for (const Json& operation : operations) {
        // Customer operations are passed over: a change to the customer's own record does not mark
        // its entries as pending.
        if (textOf(operation, "entity") != u"entry")
            continue;
        // Either reference is enough, and empty ones are left out so that two missing values do
        // not count as equal.
        if ((!id.isEmpty() && id == textOf(operation, "serverId"))
            || (!clientRef.isEmpty() && clientRef == textOf(operation, "clientRef")))
            return true;
    }
    return false;
}

// Text that cannot be parsed gives 0.0, so a caller cannot tell it from a typed zero and should
// treat both as no amount.
double typedDebtAmount(const QString& text) { return json::parseDouble(text).value_or(0.0); }

QString debtAmountFieldText(double amount)
{
    // Written as a negated comparison so that NaN is caught too: NaN > 0 is false. Zero, negative
    // and NaN amounts leave the field blank instead of showing a figure the user must first
    // delete.
    if (!(amount > 0))
        return QString();
    // The text has two decimals or none, never one, depending on what the formatter decides for
    // this amount.
    return QString::fromStdString(fixedDecimals(amount, CurrencyFormatter::shouldShowDecimals(amount, 2) ? 2 : 0));
}

QString debtBookUserId(const std::optional<Json>& user)
{
    // No user, a user that is not an object and a user without an id all give the same empty
    // string.
    if (!user || !user->is_object())
        return QString();
    return textOf(*user, "id");
}

// ---- pieces -------------------------------------------------------------------------------------

QWidget* debtPill(const QString& text, const QColor& color, const QString& icon, QWidget* parent)
{
    auto* pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("debtPill"));
    // The rule is bound to the object name so that the labels inside do not take on the
    // background. The colour is written as HexArgb because the default form of name() drops the
    // alpha, which would turn the 12% tint into a solid fill.
    pill->setStyleSheet(QStringLiteral("QFrame#debtPill { background: %1; border-radius: 12px; }")
                            .arg(AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    // An empty icon name means a pill with text only; no empty label is left to take up spacing.
    if (!icon.isEmpty()) {
        auto* mark = new QLabel(pill);
        mark->setPixmap(icons().pixmap(icon, QSize(16, 16), color, pill->layoutDirection(), pill->devicePixelRatioF()));
        row->addWidget(mark);
    }
    QLabel* label = AppTheme::label(text, {13, 800, color, 0}, pill);
    // setDebtPillText() finds the label by this name, so the two have to change together.
    label->setObjectName(QStringLiteral("pillText"));
    row->addWidget(label);
    // Maximum keeps the pill from growing past its content when a layout has width to spare.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

namespace {

// Does nothing when the holder is null or has no label of that name. The setters rely on this,
// since cards are built without their optional labels. The search goes through all descendants, so
// a name should be used once per card.
void setNamedLabel(QWidget* holder, const char* name, const QString& text)
{
    if (auto* label = holder ? holder->findChild<QLabel*>(QLatin1String(name)) : nullptr)
        label->setText(text);
}

} // namespace

void setDebtPillText(QWidget* pill, const QString& text) { setNamedLabel(pill, "pillText", text); }

QToolButton* debtIconButton(const QString& icon, const QString& tooltip, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icons().icon(icon, color));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    // Goes through the shared helper because the button shows no text: without an accessible name
    // a screen reader would have nothing to announce.
    setDebtToolTip(button, tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setDebtToolTip(QToolButton* button, const QString& tooltip)
{
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
}

DebtSyncAction::DebtSyncAction(const QString& tooltip, QWidget* parent) : QWidget(parent)
{
    // A stacked layout shows one of its pages at a time, so the button and the spinner take turns
    // in the same place.
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    tool = debtIconButton("cloud-sync"_icon, tooltip, AppTheme::ink, this);
    tool->setObjectName(QStringLiteral("syncButton"));
    auto* ringBox = new QWidget(this);
    auto* ringRow = new QHBoxLayout(ringBox);
    ringRow->setContentsMargins(0, 0, 0, 0);
    spinner = new PelveraSpinner(20, 2.2, ringBox);
    spinner->setObjectName(QStringLiteral("syncSpinner"));
    ringRow->addWidget(spinner, 0, Qt::AlignCenter);
    // The order sets the indexes that setState() uses: 0 is the button and 1 the spinner.
    stack->addWidget(tool);
    stack->addWidget(ringBox);
    // The same size in both states, so the neighbouring bar buttons do not move when a sync starts
    // or ends.
    setFixedSize(44, 44);
    connect(tool, &QToolButton::clicked, this, &DebtSyncAction::triggered);
}

void DebtSyncAction::setToolTipText(const QString& tooltip) { setDebtToolTip(tool, tooltip); }

// The two flags act separately. Being offline changes only the icon and leaves the button
// clickable; syncing disables the button and puts the spinner in its place.
void DebtSyncAction::setState(bool syncing, bool online)
{
    tool->setIcon(icons().icon(online ? "cloud-sync"_icon : "cloud-off"_icon, AppTheme::ink));
    tool->setEnabled(!syncing);
    // The cast holds because the constructor installs a QStackedLayout; giving this widget another
    // layout would break it.
    static_cast<QStackedLayout*>(layout())->setCurrentIndex(syncing ? 1 : 0);
}

// The translation keys are kept, not only the translated texts, so that retranslate() can fill the
// same widgets again in another language.
DebtCustomerFilterPanel::DebtCustomerFilterPanel(const AppLocalizer& texts, const QString& searchKey,
                                                 const QStringList& chipKeys, bool withChips, QWidget* parent)
    : QWidget(parent), searchKey(searchKey), chipKeys(chipKeys)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    fieldBox = new QWidget(this);
    fieldBox->setObjectName(QStringLiteral("searchField"));
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    field = new QLineEdit(fieldBox);
    field->setPlaceholderText(texts.tr(searchKey));
    field->setAccessibleName(texts.tr(searchKey));
    field->setClearButtonEnabled(true);
    field->addAction(icons().icon("search"_icon, AppTheme::hint), QLineEdit::LeadingPosition);
    field->setMinimumHeight(46);
    fieldRow->addWidget(field);
    column->addWidget(fieldBox);
    // Fires on each edit, including the clear button and text set from code, so listeners must
    // cope with a change per keystroke.
    connect(field, &QLineEdit::textChanged, this, &DebtCustomerFilterPanel::changed);

    // The chips are built even when withChips is false, because setParts() may show them later.
    chipRow = new QWidget(this);
    auto* chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    // filters, names and chipKeys are read by the same index, and choose() compares that index
    // with int(filter). The enum must therefore number all, debtors and settled as 0, 1 and 2, and
    // a new filter has to be added in each place.
    const DebtCustomerFilter filters[] = {DebtCustomerFilter::all, DebtCustomerFilter::debtors, DebtCustomerFilter::settled};
    const char* names[] = {"filterAll", "filterDebtors", "filterSettled"};
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QToolButton(chipRow);
        chip->setObjectName(QLatin1String(names[i]));
        // value() gives an empty string when fewer than three keys were passed, where operator[]
        // would read out of range.
        chip->setText(texts.tr(chipKeys.value(i)));
        chip->setCheckable(true);
        chip->setChecked(i == 0);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 15px; padding: 6px 14px;"
                                           " background: white; color: %2; font-weight: 700; }"
                                           "QToolButton:checked { background: %3; color: white; border-color: %3; }")
                                .arg(AppTheme::line.name(), AppTheme::ink.name(), AppTheme::primaryTeal.name()));
        const DebtCustomerFilter filter = filters[i];
        // Uses clicked and not toggled: choose() calls setChecked() on every chip, which emits
        // toggled and would call back into it.
        connect(chip, &QToolButton::clicked, this, [this, filter] { choose(filter); });
        chips.append(chip);
        chipLayout->addWidget(chip);
    }
    chipLayout->addStretch(1);
    column->addWidget(chipRow);
    chipRow->setVisible(withChips);
}

// The text exactly as typed. visibleDebtCustomers() and DebtCustomerList::narrow() do the trimming
// and lowering themselves.
QString DebtCustomerFilterPanel::search() const { return field->text(); }

// Only captions change. The typed search and the chosen chip stay, and changed() is not emitted.
void DebtCustomerFilterPanel::retranslate(const AppLocalizer& texts)
{
    field->setPlaceholderText(texts.tr(searchKey));
    field->setAccessibleName(texts.tr(searchKey));
    for (int i = 0; i < chips.size(); ++i)
        chips[i]->setText(texts.tr(chipKeys.value(i)));
}

void DebtCustomerFilterPanel::setParts(bool showField, bool showChips)
{
    fieldBox->setVisible(showField);
    chipRow->setVisible(showChips);
}

void DebtCustomerFilterPanel::choose(DebtCustomerFilter filter)
{
    current = filter;
    // All chips are set again, the clicked one included: clicking a checked chip unchecks it, and
    // without this no chip would look chosen.
    for (int i = 0; i < chips.size(); ++i)
        chips[i]->setChecked(i == int(filter));
    // Emitted even when the same filter is chosen again, so a listener may be asked to refresh
    // without a real change.
    emit changed();
}

// An empty string in texts leaves out the part it stands for: the pending badge, the last entry
// line, or the labelled remaining line, which is then replaced by a pill.
QWidget* debtCustomerCard(const Json& customer, const DebtCustomerCardTexts& texts, QWidget* extra,
                          std::function<void()> onTap, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("customerCard"));
    card->setPadding(QMargins(16, 14, 16, 14));
    card->setOnTap(std::move(onTap));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const QString initial = UserDisplayName::initialFromMap(customer, texts.avatarFallback);
    auto* avatar = AppTheme::label(initial, {18, 800, Qt::white, 0}, card);
    avatar->setObjectName(QStringLiteral("customerAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(44, 44);
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(AppTheme::primaryTeal.name()));
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel* name = AppTheme::label(UserDisplayName::fromMap(customer, QStringLiteral("-")), AppTheme::sectionTitle(), card);
    name->setObjectName(QStringLiteral("customerName"));
    titleRow->addWidget(name);
    if (!texts.pendingBadge.isEmpty()) {
        QWidget* badge = debtPill(texts.pendingBadge, kDebtWarning, "sync"_icon, card);
        // The amount below may also be a pill with the same object name. This property is what
        // lets setDebtCustomerCardTexts() tell the badge from it.
        badge->setProperty("pendingBadge", true);
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    const QString phone = textOf(customer, "phone").trimmed();
    QLabel* phoneLabel = AppTheme::label(phone.isEmpty() ? texts.noPhone : phone, AppTheme::caption(), card);
    phoneLabel->setObjectName(QStringLiteral("customerPhone"));
    column->addWidget(phoneLabel);
    const double remaining = DebtBookService::remainingAmount(customer);
    // An owed amount has the warning colour in either form. With nothing owed, the pill turns to
    // the success colour and the labelled line to the calm one: 0 without a label is a success
    // pill, 0 with a label a calm line.
    const QColor color = remaining > 0 ? kDebtWarning : (texts.remainingLabel.isEmpty() ? AppTheme::success : kDebtCalm);
    const QString amount = CurrencyFormatter::ils(remaining);
    if (texts.remainingLabel.isEmpty()) {
        // This pill has no "customerRemaining" label, so setDebtCustomerCardTexts() leaves its
        // amount as it was built.
        column->addWidget(debtPill(amount, color, {}, card), 0, Qt::AlignLeading);
    } else {
        QLabel* remainingText = AppTheme::label(texts.remainingLabel + QStringLiteral(": ") + amount, {14, 800, color, 0}, card);
        remainingText->setObjectName(QStringLiteral("customerRemaining"));
        column->addWidget(remainingText);
    }
    // The widget has no fixed owner until the layouts are attached to the card below, which makes
    // it the card's child.
    if (extra)
        column->addWidget(extra);
    if (!texts.lastEntry.isEmpty()) {
        QLabel* last = AppTheme::label(texts.lastEntry, AppTheme::caption(), card);
        last->setObjectName(QStringLiteral("customerLastEntry"));
        column->addWidget(last);
    }
    row->addLayout(column, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

// Renews texts in place and adds or removes no parts: a badge or last entry line that was left out
// when the card was built stays out, and the card has to be built again to gain one.
void setDebtCustomerCardTexts(QWidget* card, const Json& customer, const DebtCustomerCardTexts& texts)
{
    setNamedLabel(card, "customerAvatar", UserDisplayName::initialFromMap(customer, texts.avatarFallback));
    // A real phone number reads the same in every language, so the label is touched only where it
    // holds the "no phone" text.
    if (textOf(customer, "phone").trimmed().isEmpty())
        setNamedLabel(card, "customerPhone", texts.noPhone);
    if (!texts.remainingLabel.isEmpty())
        setNamedLabel(card, "customerRemaining",
                      texts.remainingLabel + QStringLiteral(": ") + CurrencyFormatter::ils(DebtBookService::remainingAmount(customer)));
    setNamedLabel(card, "customerLastEntry", texts.lastEntry);
    // The search by name also returns the amount pill; the property check keeps the badge text
    // from overwriting the amount.
    for (QWidget* pill : card->findChildren<QWidget*>(QStringLiteral("debtPill")))
        if (pill->property("pendingBadge").toBool())
            setDebtPillText(pill, texts.pendingBadge);
}

QWidget* debtMessageCard(const QString& text, const QString& name, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    // The caller chooses the card's name, while the label inside has a fixed one for
    // setDebtMessageText().
    card->setObjectName(name);
    card->setPadding(QMargins(20, 20, 20, 20));
    QLabel* label = AppTheme::label(text, AppTheme::mutedLabel(), card);
    label->setObjectName(QStringLiteral("messageText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    card->contentLayout()->addWidget(label);
    return card;
}

void setDebtMessageText(QWidget* card, const QString& text) { setNamedLabel(card, "messageText", text); }

QWidget* debtMetricCard(const QString& label, const QString& value, const QColor& color, const QString& icon,
                        QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("metricCard"));
    card->setPadding(QMargins(16, 14, 16, 14));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(6);
    // Without an icon the card starts with its caption, as in the summary dialog.
    if (!icon.isEmpty()) {
        auto* mark = new QLabel(card);
        mark->setPixmap(icons().pixmap(icon, QSize(22, 22), color, card->layoutDirection(), card->devicePixelRatioF()));
        column->addWidget(mark);
    }
    QLabel* caption = AppTheme::label(label, AppTheme::caption(), card);
    caption->setObjectName(QStringLiteral("metricLabel"));
    column->addWidget(caption);
    QLabel* number = AppTheme::label(value, {20, 800, color, 0}, card);
    number->setObjectName(QStringLiteral("metricValue"));
    column->addWidget(number);
    return card;
}

void setDebtMetricLabel(QWidget* card, const QString& label) { setNamedLabel(card, "metricLabel", label); }

DebtWrapRow::DebtWrapRow(int cardWidth, QWidget* parent) : QWidget(parent), cardWidth(cardWidth) {}

void DebtWrapRow::add(QWidget* card)
{
    // Changing the parent hides a widget, so the card becomes visible again only through the
    // show() in place().
    card->setParent(this);
    cards.append(card);
    place();
}

// The row has no layout object, so it must position its cards itself whenever its width changes.
void DebtWrapRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// The positions are computed by hand, so Qt does not mirror them. They are placed again when the
// reading direction changes, and the event still goes on to QWidget.
bool DebtWrapRow::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    return QWidget::event(event);
}

// Lays the cards out in rows of equal width and then claims the height they need. With 500
// available, cards 160 wide and a gap of 12, cards start at 0 and 172; a third would start at 344
// and end at 504, so it moves to the next row.
void DebtWrapRow::place()
{
    const int gap = 12;
    // The width can be 0 before the row is first laid out; at least 1 keeps the card width
    // positive.
    const int available = qMax(1, width());
    // Buttons as wide as the widest caption asks (in a longer language), at least the set width.
    int wanted = cardWidth;
    for (const QWidget* card : cards)
        if (qobject_cast<const QAbstractButton*>(card))
            wanted = qMax(wanted, card->sizeHint().width());
    // On a phone each card takes the full width, so there is one to a row. Elsewhere the width is
    // capped at the room there is, so a single card never runs past the edge.
    const int w = AppTheme::isPhone(this) ? available : qMin(wanted, available);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget* card : cards) {
        // heightForWidth() is negative for a widget whose height does not depend on its width; the
        // size hint serves then.
        const int h = card->heightForWidth(w) > 0 ? card->heightForWidth(w) : card->sizeHint().height();
        if (x > 0 && x + w > available) {
            x = 0;
            // Moves down by the tallest card of the row just finished, so cards of unequal height
            // do not overlap the next row.
            y += rowHeight + gap;
            rowHeight = 0;
        }
        // Right to left mirrors the same x: with 500 available and a width of 160, the first card
        // lands at 340 and the second at 168.
        card->setGeometry(rtl ? available - x - w : x, y, w, h);
        card->show();
        x += w + gap;
        rowHeight = qMax(rowHeight, h);
    }
    // With no layout to report a size, this minimum is how the parent learns the height. An empty
    // row claims 0.
    setMinimumHeight(y + rowHeight);
}

QWidget* debtLoadErrorCard(const AppLocalizer& texts, const QString& message, std::function<void()> onRetry,
                           QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("loadErrorCard"));
    card->setPadding(QMargins(22, 22, 22, 22));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);
    auto* mark = new QLabel(card);
    mark->setPixmap(icons().pixmap("cloud-off"_icon, QSize(36, 36), AppTheme::danger, card->layoutDirection(),
                                   card->devicePixelRatioF()));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    // The texts start empty and are filled at the end by setDebtLoadErrorTexts(), so building the
    // card and changing its language use the same code.
    QLabel* title = AppTheme::label(QString(), AppTheme::sectionTitle(), card);
    title->setObjectName(QStringLiteral("loadErrorTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = AppTheme::label(QString(), AppTheme::mutedLabel(), card);
    text->setObjectName(QStringLiteral("loadErrorText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* retry = new PelveraButton(QString(), card);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setOnPressed(std::move(onRetry));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    setDebtLoadErrorTexts(card, texts, message);
    return card;
}

// The title and button caption follow the language of texts, but the message is shown as passed:
// the caller has to supply it in the right language.
void setDebtLoadErrorTexts(QWidget* card, const AppLocalizer& texts, const QString& message)
{
    setNamedLabel(card, "loadErrorTitle",
                  texts.text(QStringLiteral("تعذر تحميل البيانات مؤقتًا"), QStringLiteral("Data could not be loaded temporarily")));
    setNamedLabel(card, "loadErrorText", message);
    if (auto* retry = card->findChild<PelveraButton*>(QStringLiteral("retryButton")))
        retry->setLabel(texts.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")));
}

// Empties a layout for refilling; the layout itself stays. takeAt() hands over each item, so it
// has to be deleted here.
void clearDebtLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleted later and not at once, because the clearing may have been started by a signal
        // from one of these very widgets.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        else if (QLayout* inner = item->layout())
            clearDebtLayout(inner);
        // For a nested layout the item is the layout itself, so this frees it as well.
        delete item;
    }
}

// The button is not made checkable: its look comes only from setDebtToggleState(), and a click
// changes nothing until that is called.
QToolButton* debtToggle(const QString& text, const QString& icon, QWidget* parent)
{
    auto* toggle = new QToolButton(parent);
    toggle->setText(text);
    toggle->setIcon(icons().icon(icon, AppTheme::ink));
    toggle->setIconSize(QSize(20, 20));
    // Decided by the text given now. A toggle that gets its text later needs its style set again,
    // as DebtTabbedPages::update() does.
    toggle->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setMinimumHeight(40);
    return toggle;
}

void setDebtToggleState(QToolButton* toggle, bool checked, bool attention, const QString& tooltip)
{
    // Checked and needing attention look the same; the checkedState property records which of them
    // it is.
    const bool lit = checked || attention;
    toggle->setProperty("highlighted", lit);
    toggle->setProperty("checkedState", checked);
    // An empty tooltip leaves the present one and the accessible name alone, which the tabs rely
    // on.
    if (!tooltip.isEmpty()) {
        toggle->setToolTip(tooltip);
        toggle->setAccessibleName(tooltip);
    }
    toggle->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 14px; padding: 6px 12px;"
                                         " background: %2; color: %3; font-weight: 700; }")
                              .arg(lit ? AppTheme::primaryTeal.name() : AppTheme::line.name(),
                                   lit ? AppTheme::selectedFill.name() : QStringLiteral("white"), AppTheme::ink.name()));
}

namespace {

// A page of the tabbed pages that asks for room only while it is the one shown: a stack takes the
// height of its tallest page, so a long summary would leave blank screens under a short list of
// customers.
class TabPage : public QWidget {
public:
    using QWidget::QWidget;

    void setShown(bool shown)
    {
        if (shownNow == shown)
            return;
        shownNow = shown;
        // Layouts cache size hints, so without this the stack would keep the height of the page
        // shown before.
        updateGeometry();
    }

    // All three size answers have to collapse together: any one still reporting the real size
    // could keep the stack as tall as the hidden page.
    QSize sizeHint() const override { return shownNow ? QWidget::sizeHint() : QSize(0, 0); }
    QSize minimumSizeHint() const override { return shownNow ? QWidget::minimumSizeHint() : QSize(0, 0); }
    int heightForWidth(int width) const override { return shownNow ? QWidget::heightForWidth(width) : 0; }

private:
    // Pages start collapsed; the constructor of DebtTabbedPages opens the current one.
    bool shownNow = false;
};

} // namespace

DebtTabbedPages::DebtTabbedPages(std::function<void()> switched, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(8);
    auto* stackBox = new QWidget(this);
    pages = new QStackedLayout(stackBox);
    // Index 0 is the customers page and 1 the summary, in tabs, pageLayouts and pages alike;
    // update() depends on this order.
    const char* names[] = {"customersTab", "summaryTab"};
    const QString tabIcons[] = {"groups"_icon, "analytics"_icon};
    for (int i = 0; i < 2; ++i) {
        QToolButton* tab = debtToggle(QString(), tabIcons[i], this);
        tab->setObjectName(QLatin1String(names[i]));
        // switched runs after the page has changed, and also when the shown tab is clicked again.
        // The highlight does not move here: it follows when update() is called.
        connect(tab, &QToolButton::clicked, this, [this, i, switched] {
            pages->setCurrentIndex(i);
            switched();
        });
        tabs.append(tab);
        tabRow->addWidget(tab);
        auto* page = new TabPage(stackBox);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        pageLayouts.append(layout);
        pages->addWidget(page);
    }
    // The cast is right because only TabPage widgets are added to this stack.
    const auto sizeToShown = [this](int current) {
        for (int i = 0; i < pages->count(); ++i)
            static_cast<TabPage*>(pages->widget(i))->setShown(i == current);
    };
    connect(pages, &QStackedLayout::currentChanged, this, sizeToShown);
    // The first page became current while it was being added, before the connection existed, so
    // its size has to be opened by hand.
    sizeToShown(pages->currentIndex());
    tabRow->addStretch(1);
    column->addLayout(tabRow);
    column->addWidget(stackBox, 1);
}

void DebtTabbedPages::update(const QString& customers, const QString& summary)
{
    tabs[0]->setText(customers);
    tabs[1]->setText(summary);
    for (int i = 0; i < tabs.size(); ++i) {
        // The tabs were created without text and so as icon only; without this their captions
        // would stay hidden.
        tabs[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setDebtToggleState(tabs[i], pages->currentIndex() == i, false, QString());
    }
}

// Adds the loading page first and the no-access page after it, so their indexes follow from how
// many pages the stack already has. The stack owns both; the label is returned so its text can be
// changed later.
QLabel* addDebtListStates(QStackedWidget* states, const QString& noAccessText)
{
    states->addWidget(new PelveraPageLoadingContent);
    QLabel* noAccess = AppTheme::label(noAccessText, AppTheme::mutedLabel());
    noAccess->setObjectName(QStringLiteral("noAccessText"));
    noAccess->setAlignment(Qt::AlignCenter);
    states->addWidget(noAccess);
    return noAccess;
}

// Turns one customer into a list row that holds both forms of display, cells and card, along with
// what searching and filtering read.
ListRow DebtCustomerList::row(const Json& customer, const DebtCustomerCardTexts& texts, const QStringList& lines)
{
    const QString name = UserDisplayName::fromMap(customer, QStringLiteral("-"));
    const QString phone = textOf(customer, "phone").trimmed();
    const double remaining = DebtBookService::remainingAmount(customer);
    const QString amount = CurrencyFormatter::ils(remaining);
    ListRow row;
    row.id = DebtBookService::referenceOf(customer);
    QStringList shown{phone.isEmpty() ? texts.noPhone : phone};
    // The amount appears on the card once: as a labelled line when there is a label, otherwise in
    // the card's own amount field, which is left empty in the first case.
    if (!texts.remainingLabel.isEmpty())
        shown.append(texts.remainingLabel + QStringLiteral(": ") + amount);
    shown.append(lines);
    if (!texts.lastEntry.isEmpty())
        shown.append(texts.lastEntry);
    // The order must match the columns set in addDebtCustomerList(). The third cell also carries
    // the plain number, which narrow() reads for the debtor rule, since the formatted text could
    // not be compared.
    row.cells = {{name, {}, {}, {}}, {phone.isEmpty() ? texts.noPhone : phone, {}, {}, {}}, {amount, remaining, {}, {}}};
    row.card = ListCard{"person"_icon, name, shown, texts.pendingBadge, kDebtWarning,
                        texts.remainingLabel.isEmpty() ? amount : QString(), {}, {}};
    // The name and the phone apart: a search never matches across the two.
    row.searchText = UserDisplayName::fromMap(customer).toLower() + QLatin1Char('\n') + textOf(customer, "phone").toLower();
    return row;
}

void DebtCustomerList::show(QList<ListRow> rows, const QString& search, DebtCustomerFilter filter, const QString& emptyText)
{
    // The query and rule are set before the rows, so the new rows meet the filter that goes with
    // them. The empty message comes last because it depends on how many rows are shown.
    narrow(search, filter);
    list->setRows(std::move(rows));
    showEmpty(emptyText);
}

void DebtCustomerList::narrow(const QString& search, DebtCustomerFilter filter, const QString& emptyText)
{
    // The lighter path for a changed search or filter: the rows stay and only what is shown of
    // them changes.
    narrow(search, filter);
    showEmpty(emptyText);
}

void DebtCustomerList::narrow(const QString& search, DebtCustomerFilter filter)
{
    // Lowered because row() stores the search text in lower case.
    list->filter()->setQuery(search.trimmed().toLower());
    // A rule set again looks at every row again: only a new filter is set.
    if (ruled == filter)
        return;
    ruled = filter;
    // The remaining amount is the third cell's sort key.
    if (filter == DebtCustomerFilter::all)
        list->filter()->setRule({});
    else
        list->filter()->setRule([filter](const ListRow& row) {
            // With debtors chosen, a row with 30 remaining gives true == true and stays; with
            // settled it gives true == false and goes. A row without a third cell reads as 0 and
            // counts as settled.
            return (row.cells.value(2).sortKey.toDouble() > 0) == (filter == DebtCustomerFilter::debtors);
        });
}

void DebtCustomerList::showEmpty(const QString& emptyText)
{
    // Counts the rows left after filtering, so the message also appears when there are customers
    // but none match.
    const bool none = list->shownCount() == 0;
    setDebtMessageText(empty, emptyText);
    empty->setVisible(none);
    list->setVisible(!none);
}

DebtCustomerList addDebtCustomerList(QVBoxLayout* page, const QString& emptyName, std::function<void(const ListRow&)> open)
{
    DebtCustomerList parts;
    // The layout must already be set on a widget, as both parts become that widget's children. The
    // returned struct only points to them.
    QWidget* owner = page->parentWidget();
    parts.empty = debtMessageCard(QString(), emptyName, owner);
    parts.empty->hide();
    page->addWidget(parts.empty);
    parts.list = new RecordList(QStringLiteral("customerList"), owner);
    // Cards at every width, as the book has always shown its customers.
    parts.list->setCardsBelow(QWIDGETSIZE_MAX);
    // The columns follow the cells of row(): name, phone and amount.
    parts.list->setColumns({{QString(), CellKind::Name}, {QString(), CellKind::Line}, {QString(), CellKind::Amount}});
    parts.list->setActivation(std::move(open));
    // The list takes the page's height and scrolls its own rows; with few it ends at its last one.
    page->addWidget(parts.list, 1);
    page->addStretch(0);
    return parts;
}

PageScaffold* addDebtScaffold(QWidget* screen)
{
    // This installs the screen's layout, so the screen must not have one yet.
    auto* root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new PageScaffold(screen);
    root->addWidget(scaffold);
    return scaffold;
}

DebtBarControls addDebtBar(QWidget* screen, PageScaffold* scaffold, QList<QWidget*> leading, const QString& refreshTip,
                           const QString& syncTip, std::function<void()> reload, std::function<void()> sync)
{
    QWidget* appBar = scaffold->appBar();
    QToolButton* refresh = debtIconButton("sync"_icon, refreshTip, AppTheme::ink, appBar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    auto* syncAction = new DebtSyncAction(syncTip, appBar);
    // The caller's buttons come first, then refresh and sync. leading is a copy of the list, so
    // the caller's own is unchanged.
    leading << refresh << syncAction;
    auto* bar = qobject_cast<QBoxLayout*>(appBar->layout());
    // Each goes in just before the bar's last item, which stays last. In a bar of three items they
    // land at positions 2, 3 and 4, which keeps their order.
    for (QWidget* action : leading)
        bar->insertWidget(bar->count() - 1, action);
    // This connection copies reload, so it has to come before the line that moves it into the
    // shortcut.
    QObject::connect(refresh, &QToolButton::clicked, screen, reload);
    auto* key = new QShortcut(QKeySequence(Qt::Key_F5), screen);
    // F5 acts only while the focus is in this screen or one of its children, so another open page
    // keeps its own F5.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, screen, [refresh, reload = std::move(reload)] {
        // A key press does not pass through the button, so its state is checked here: disabling
        // refresh blocks both ways of reloading.
        if (refresh->isEnabled())
            reload();
    });
    QObject::connect(syncAction, &DebtSyncAction::triggered, screen, std::move(sync));
    return {refresh, syncAction};
}

QWidget* debtScrollPage(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content.
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, QMargins(0, 8, 0, 24), true, parent);
    container->setPaddingInsideScrollArea(true);
    return container;
}

// ---- dialogs ------------------------------------------------------------------------------------

namespace {

// The frame shared by the debt dialogs: a heading, then fields and buttons in the order they are
// added. Callers therefore add their content first and call buttons() last.
class DebtDialog : public PelveraDialog {
public:
    DebtDialog(QPointer<QWidget> context, const QString& name, const QString& title, int maxWidth) : PelveraDialog(true)
    {
        setObjectName(name);
        // If the page is already gone, the navigator supplies the language and text direction
        // instead.
        const AppLocalizer texts = loc(context ? context.data() : static_cast<QWidget*>(AppAlertService::navigator()));
        setLocale(texts.locale());
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(maxWidth);
        column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        QLabel* heading = AppTheme::label(title, AppTheme::pageTitle(), this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        heading->setWordWrap(true);
        column->addWidget(heading);
        column->addSpacing(16);
    }

    QLineEdit* lineField(const QString& name, const QString& label, const QString& value)
    {
        // The object name goes to the holder around label and input, not to the returned input.
        QWidget* holder = fieldHolder(name, label);
        auto* edit = new QLineEdit(value, holder);
        edit->setAccessibleName(label);
        edit->setMinimumHeight(44);
        holder->layout()->addWidget(edit);
        return edit;
    }

    QPlainTextEdit* notesField(const QString& name, const QString& label, const QString& value)
    {
        QWidget* holder = fieldHolder(name, label);
        auto* edit = new QPlainTextEdit(value, holder);
        edit->setAccessibleName(label);
        // Tab moves on to the next field instead of putting a tab character into the notes.
        edit->setTabChangesFocus(true);
        // Three lines of the field's own font plus 20 pixels: with a line spacing of 17 that is
        // 71.
        edit->setFixedHeight(3 * QFontMetrics(edit->font()).lineSpacing() + 20);
        holder->layout()->addWidget(edit);
        return edit;
    }

    void buttons(const QString& cancelLabel, const QString& confirmLabel, bool destructive)
    {
        column->addSpacing(8);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        // An empty cancel label leaves a single button, which suits a dialog that only informs.
        if (!cancelLabel.isEmpty()) {
            auto* cancel = new QPushButton(cancelLabel, this);
            cancel->setObjectName(QStringLiteral("cancelButton"));
            cancel->setProperty("role", QStringLiteral("text"));
            cancel->setCursor(Qt::PointingHandCursor);
            connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
            actions->addWidget(cancel);
        }
        auto* confirm = new PelveraButton(confirmLabel, this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setButtonHeight(46);
        confirm->setDestructive(destructive);
        // Confirming accepts and cancelling rejects; the callers read the answer by comparing with
        // QDialog::Accepted.
        confirm->setOnPressed([this] { accept(); });
        actions->addWidget(confirm);
        column->addLayout(actions);
    }

    QVBoxLayout* column = nullptr;

private:
    // A named field of the dialog: its label, then the input the caller adds to the holder's layout.
    QWidget* fieldHolder(const QString& name, const QString& label)
    {
        auto* holder = new QWidget(this);
        holder->setObjectName(name);
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        box->addWidget(AppTheme::label(label, {13, 700, AppTheme::primaryTeal, 0}, holder));
        column->addWidget(holder);
        column->addSpacing(12);
        return holder;
    }
};

} // namespace

// The texts are taken by value because the coroutine suspends while the dialog is open, and a
// reference to a caller's temporary would dangle by then. Only the confirm button gives true.
QCoro::Task<bool> askDebtQuestion(QPointer<QWidget> context, QString title, QString text, QString cancelLabel,
                                  QString confirmLabel)
{
    auto* dialog = new DebtDialog(context, QStringLiteral("debtQuestionDialog"), title, 460);
    QLabel* body = AppTheme::label(text, {15, 500, AppTheme::mutedText, 1.5}, dialog);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    dialog->column->addWidget(body);
    dialog->column->addSpacing(12);
    dialog->buttons(cancelLabel, confirmLabel, true);
    co_return co_await AlertHost::runDialog(context, dialog, true) == QDialog::Accepted;
}

QCoro::Task<std::optional<DebtCustomerForm>> askDebtCustomer(QPointer<QWidget> context, DebtFormTexts texts,
                                                             DebtCustomerForm initial)
{
    auto* dialog = new DebtDialog(context, QStringLiteral("debtCustomerDialog"), texts.title, 420);
    QLineEdit* name = dialog->lineField(QStringLiteral("nameField"), texts.nameLabel, initial.fullName);
    QLineEdit* phone = dialog->lineField(QStringLiteral("phoneField"), texts.phoneLabel, initial.phone);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QPlainTextEdit* notes = dialog->notesField(QStringLiteral("notesField"), texts.notesLabel, initial.notes);
    dialog->buttons(texts.cancel, texts.save, false);
    dialog->setInitialFocus(name);
    // The fields die with the dialog: their texts are taken when it is confirmed.
    auto form = std::make_shared<DebtCustomerForm>();
    // form is shared between this handler and the coroutine, so the texts are still there after
    // the dialog is gone. They are passed on as typed, untrimmed.
    QObject::connect(dialog, &QDialog::accepted, dialog, [=] { *form = {name->text(), phone->text(), notes->toPlainText()}; });
    if (co_await AlertHost::runDialog(context, dialog, true) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *form;
}

// Works as askDebtCustomer() does: std::nullopt unless the user confirms. The amount comes back as
// text, for typedDebtAmount() to read.
QCoro::Task<std::optional<DebtEntryForm>> askDebtEntry(QPointer<QWidget> context, QString title, QString amountLabel,
                                                       QString noteLabel, QString cancel, QString save,
                                                       DebtEntryForm initial)
{
    auto* dialog = new DebtDialog(context, QStringLiteral("debtEntryDialog"), title, 420);
    QLineEdit* amount = dialog->lineField(QStringLiteral("amountField"), amountLabel, initial.amount);
    // Only a hint to on-screen keyboards: letters can still be typed or pasted, so the result may
    // not be a number.
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QPlainTextEdit* note = dialog->notesField(QStringLiteral("noteField"), noteLabel, initial.note);
    dialog->buttons(cancel, save, false);
    dialog->setInitialFocus(amount);
    auto form = std::make_shared<DebtEntryForm>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [=] { *form = {amount->text(), note->toPlainText()}; });
    if (co_await AlertHost::runDialog(context, dialog, true) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *form;
}

QCoro::Task<void> showDebtSummary(QPointer<QWidget> context, QString title, QList<DebtSummaryLine> lines, QString close)
{
    auto* dialog = new DebtDialog(context, QStringLiteral("debtSummaryDialog"), title, 460);
    auto* row = new DebtWrapRow(132, dialog);
    for (const DebtSummaryLine& line : lines)
        row->add(debtMetricCard(line.label, line.amount, line.color, {}, row));
    // The row has no layout to ask for width, so one card's width is claimed here; otherwise the
    // dialog could squeeze it narrower.
    row->setMinimumWidth(132);
    dialog->column->addWidget(row);
    dialog->column->addSpacing(12);
    dialog->buttons(QString(), close, false);
    co_await AlertHost::runDialog(context, dialog, true);
}

QCoro::Task<void> showDebtError(QPointer<QWidget> context, ErrorValue error, std::optional<QString> title)
{
    // Built apart from the co_await: g++ 12 destroys a braced temporary of an awaited call twice.
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    // The error passes through sanitize() before it is shown, so callers can hand over what they
    // caught.
    co_await AppAlertService::showError(context, ErrorMessageService::sanitize(error), options);
}

QCoro::Task<void> printDebtReport(QPointer<QWidget> context, std::function<DebtReportDrawing()> prepare, QString failedTitle)
{
    // co_await is not allowed inside a catch block, so the exception is kept here and its dialog
    // shown after the block.
    std::exception_ptr failure;
    try {
        // prepare() itself runs here, before the waiting starts, and is inside the try so that its
        // own failure is reported too.
        const QByteArray pdf = co_await prepareFileOffThread(context, prepare());
        // Closed meanwhile: no print dialog over another page.
        if (!context)
            co_return;
        co_await platform::Platform::printing().printPdf(pdf);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing is shown when the page has closed meanwhile, as the error would appear over an
    // unrelated page.
    if (context && failure)
        co_await showDebtError(context, ErrorValue(failure), failedTitle);
}

QCoro::Task<void> exportDebtReport(QPointer<QWidget> context, std::function<DebtReportDrawing()> prepare, QString fileName,
                                   QString failedTitle)
{
    // A failure can come back as a result or as an exception. Both are reduced to text so that one
    // dialog at the end serves them.
    std::optional<QString> failure;
    try {
        const QByteArray pdf = co_await prepareFileOffThread(context, prepare());
        if (!context)
            co_return;
        const platform::FileSaveResult saved =
            co_await platform::Platform::fileSaver().saveFile(fileName, pdf, QStringLiteral("pdf"), platform::MimeType::pdf);
        // Only a failed save is reported; any other outcome ends quietly.
        if (saved.isFailed())
            failure = saved.message();
    } catch (...) {
        failure = ErrorValue(std::current_exception()).text();
    }
    if (context && failure)
        co_await showDebtError(context, ErrorValue(*failure), failedTitle);
}

QCoro::Task<void> waitUntilDestroyed(QPointer<QWidget> page)
{
    // A page that is already gone will not signal again, so waiting for it would never end.
    if (!page)
        co_return;
    // Not QCoro's signal awaiter: the page's guards are cleared before it says it is destroyed,
    // so that awaiter would never resume.
    auto gone = std::make_shared<detail::Event>();
    // The handler holds its own share of the event, so the event exists for as long as either the
    // connection or the waiting coroutine needs it.
    QObject::connect(page.data(), &QObject::destroyed, [gone] { gone->fire(); });
    co_await gone->wait();
}

} // namespace pelvora
