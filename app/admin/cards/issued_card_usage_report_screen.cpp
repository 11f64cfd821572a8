/*
 * Shows an issuer's card usage report page by page, with a sheet for changing its filters. The
 * first show event builds the frame and starts a load; load checks permissions, asks the service
 * and stores the answer in the screen's fields, from which rebuild draws the page afresh. The
 * sheet writes scope, dates and search straight into the same screen, where the next load reads
 * them. Loads run detached, so the screen can be destroyed while one waits. Screen and sheet refer
 * to each other through pointers that turn null on destruction.
 */
#include "app/admin/cards/issued_card_usage_report_screen.h"

#include "app/admin/cards/card_admin_parts.h"
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/core/error_message_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora {

namespace {

using admin_page::textOf;

QLabel* fieldLabel(const QString& text, QWidget* parent) { return AppTheme::label(text, {13, 700, AppTheme::primaryTeal, 0}, parent); }

} // namespace

// The report-tools sheet: scope, dates and search. The texts go to the screen as they are typed;
// a scope change redraws without loading.
class UsageReportToolsSheet : public PelveraDialog {
public:
    // The parameter hides the member of the same name, so the lambdas below write this->screen to
    // reach the guarded pointer, and test it before use.
    explicit UsageReportToolsSheet(IssuedCardUsageReportScreen* screen) : PelveraDialog(true), screen(screen)
    {
        setObjectName(QStringLiteral("usageReportToolsSheet"));
        setMaximumDialogWidth(1000);
        setLayoutDirection(screen->layoutDirection());
        const AppLocalizer texts = loc(screen);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 16);
        column->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
        auto* card = new PelveraCard(this);
        auto* flow = new admin_page::FlowRow(12, card);
        // Inputs arrive without a parent; the box adopts them, and its fixed width lets the flow
        // row treat label and input as one block.
        const auto field = [&](const QString& label, int width, QWidget* input) {
            auto* box = new QWidget(flow);
            box->setFixedWidth(width);
            auto* inside = new QVBoxLayout(box);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(fieldLabel(label, box));
            input->setParent(box);
            inside->addWidget(input);
            flow->add(box);
        };
        // The item data is the scope value that load sends; the visible text is only its
        // translation.
        scope = new QComboBox;
        scope->setObjectName(QStringLiteral("usageScope"));
        scope->addItem(texts.text(QStringLiteral("كل البطاقات"), QStringLiteral("All cards")), QStringLiteral("all"));
        scope->addItem(texts.text(QStringLiteral("الخاصة"), QStringLiteral("Private")), QStringLiteral("private"));
        scope->addItem(texts.text(QStringLiteral("العامة"), QStringLiteral("Public")), QStringLiteral("public"));
        // findData gives -1 for a scope not in the list, and max turns that into index 0, all
        // cards.
        scope->setCurrentIndex(std::max(0, scope->findData(screen->scopeValue)));
        // activated fires for a choice by the user, not for setCurrentIndex, so redraw below
        // cannot lead back into setScope.
        connect(scope, &QComboBox::activated, this, [this](int index) {
            if (this->screen)
                this->screen->setScope(scope->itemData(index).toString());
        });
        field(texts.text(QStringLiteral("النطاق"), QStringLiteral("Scope")), 210, scope);
        // The member pointer picks which of the screen's texts the edit is bound to. It is
        // captured by value because the slot runs after this helper has returned. The stored text
        // is set before connecting, so filling the field writes nothing back.
        const auto textField = [&](const QString& name, QString IssuedCardUsageReportScreen::*value) {
            auto* edit = new QLineEdit;
            edit->setObjectName(name);
            edit->setText(screen->*value);
            connect(edit, &QLineEdit::textChanged, this, [this, value](const QString& text) {
                if (this->screen)
                    this->screen->*value = text;
            });
            return edit;
        };
        QLineEdit* from = textField(QStringLiteral("usageFrom"), &IssuedCardUsageReportScreen::fromText);
        // These are hints for input methods; the typed text is not parsed or checked here.
        from->setInputMethodHints(Qt::ImhDate | Qt::ImhTime);
        field(QStringLiteral("من تاريخ"), 180, from);
        field(QStringLiteral("إلى تاريخ"), 180, textField(QStringLiteral("usageTo"), &IssuedCardUsageReportScreen::toText));
        QLineEdit* search = textField(QStringLiteral("usageSearch"), &IssuedCardUsageReportScreen::searchText);
        search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
        // Enter loads with the sheet still open, while the apply button closes it first. Both ask
        // for page 1, since the current page number may not exist under the new filter.
        connect(search, &QLineEdit::returnPressed, this, [this] {
            if (this->screen)
                ErrorHooks::detach(this->screen->load(1));
        });
        field(QStringLiteral("بحث"), 240, search);
        auto* apply = new PelveraButton(QStringLiteral("تطبيق"), flow);
        apply->setObjectName(QStringLiteral("usageApply"));
        apply->setButtonIcon("filter"_icon);
        apply->setOnPressed([this] {
            accept();
            if (this->screen)
                ErrorHooks::detach(this->screen->load(1));
        });
        flow->add(apply);
        card->contentLayout()->addWidget(flow);
        column->addWidget(card);
        column->addStretch(1);
    }

    // Docks the sheet to the bottom edge, centred, at 78% of the height. QRect::bottom() is the
    // last row inside the area, hence the + 1. For an area of 1200 by 810 at the origin, the
    // height is 631, the width 1000, x is 100 and y is 809 - 631 + 1 = 179, so the sheet ends
    // exactly at 810.
    std::optional<QRect> placementIn(const QRect& area) const override
    {
        const int height = int(area.height() * 0.78);
        const int width = qMin(area.width(), maximumDialogWidth());
        return QRect(area.x() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
    }

    // Called by the screen's setScope so that the box shows the stored scope, whoever set it.
    void redraw()
    {
        if (screen)
            scope->setCurrentIndex(std::max(0, scope->findData(screen->scopeValue)));
    }

private:
    QPointer<IssuedCardUsageReportScreen> screen;
    QComboBox* scope = nullptr;
};

// Creates no child widgets; the first show event does that, and rebuild returns early until then.
// The refresh callback goes back to page 1 but keeps the filters.
IssuedCardUsageReportScreen::IssuedCardUsageReportScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("issuedCardUsageReportScreen"));
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load(1)); });
}

// The arguments are ignored, and the screen is returned without a parent, so the caller has to
// take ownership.
QWidget* IssuedCardUsageReportScreen::create(const QVariantMap&) { return new IssuedCardUsageReportScreen; }

// Works on the JSON alone, without screen state. A used card with redeemedByUsername "sam" but no
// display name and no time gets the detail "sam - -"; a card with any status other than "used"
// gets the fixed unused text, even if redeemer fields are present.
IssuedCardUsageReportScreen::RowText IssuedCardUsageReportScreen::rowText(const Json& card)
{
    RowText text;
    text.used = textOf(card, "status") == QLatin1String("used");
    const QString kind = textOf(card, "visibilityScope") == QLatin1String("restricted") ? QStringLiteral("بطاقة خاصة")
                                                                                      : QStringLiteral("بطاقة عامة");
    text.title = kind + QStringLiteral(" - ") + textOf(card, "barcode");
    if (text.used) {
        std::optional<QString> who = json::qtext(json::find(card, "redeemedByDisplayName"));
        if (!who)
            who = json::qtext(json::find(card, "redeemedByUsername"));
        const std::optional<QString> when = json::qtext(json::find(card, "redeemedAt"));
        text.detail = who.value_or(QStringLiteral("غير مستخدمة")) + QStringLiteral(" - ") + when.value_or(QStringLiteral("-"));
    } else {
        text.detail = QStringLiteral("لم تستخدم بعد");
    }
    const double value = json::toDouble(json::find(card, "value")).value_or(0);
    // A missing, zero or negative value leaves the text empty, and buildRow then adds no value
    // label.
    if (value > 0)
        text.value = CurrencyFormatter::ils(value);
    return text;
}

// Qt sends this on every show, so the flag limits building and the first load to one time. The
// frame, the tools button and the column must be set before the first redraw, because rebuild uses
// all three.
void IssuedCardUsageReportScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    frame = new PageScaffold(this);
    toolsButton = admin_page::addAppBarButton(frame, "tune"_icon, QString(), [this] { openReportTools(); });
    toolsButton->setObjectName(QStringLiteral("usageReportTools"));
    // scrollingBody hands the inner layout back through a plain pointer; the QPointer member is
    // filled from it afterwards.
    QVBoxLayout* body = nullptr;
    frame->setBody(admin_page::scrollingBody(&body));
    column = body;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(frame);
    // loading starts as true, so this first draw shows the spinner rather than an empty list.
    redraw.now();
    ErrorHooks::detach(load());
}

// Each co_await may resume after the screen has been destroyed, so self is tested before a member
// is touched again, in the catch block too. A new await added here needs the same test.
QCoro::Task<void> IssuedCardUsageReportScreen::load(std::optional<int> page)
{
    LiveGuard self(this);
    // Fixed before the first wait, so a page change in the meantime does not alter what this call
    // asks for.
    const int asked = page.value_or(currentPage);
    try {
        const std::optional<Json> user = co_await card_admin::peekOrReadCurrentUser();
        if (!self)
            co_return;
        const AppPermissions permissions = AppPermissions::fromUser(user);
        // One of the three permissions is enough. The check runs on every load, so a user who has
        // lost them all is refused at the next one, before the service is asked for the report.
        if (!permissions.canIssueCards() && !permissions.canRequestCardPrinting() && !permissions.canViewInventory()) {
            authorised = false;
            loading = false;
            redraw.request();
            co_return;
        }
        loading = true;
        errorText.reset();
        redraw.request();
        // The local pointer keeps the service alive during the request even if the screen and its
        // member go away. The filters are copied too, because the sheet can change them while the
        // request is pending.
        const std::shared_ptr<ApiService> client = api;
        const QString scope = scopeValue;
        const std::optional<QString> from = fromText;
        const std::optional<QString> to = toText;
        const std::optional<QString> query = searchText;
        const Json answer = co_await client->getMyIssuedCardUsageReport(perPage, scope, asked, from, to, query);
        if (!self)
            co_return;
        // Missing or malformed parts become empty objects. Without page numbers in the answer, the
        // page asked for is kept and the last page becomes 1, which leaves the next button without
        // a handler.
        const Json* pagination = json::find(answer, "pagination");
        const Json pages = pagination && pagination->is_object() ? *pagination : Json::object();
        const Json* shown = json::find(answer, "summary");
        QList<Json> fetched;
        // Entries that are not objects are dropped, so buildRow and rowText receive objects only.
        if (const Json* items = json::find(answer, "items"); items && items->is_array())
            for (const Json& item : *items)
                if (item.is_object())
                    fetched.append(item);
        // There is no wait between these assignments, so no redraw can mix the rows of one answer
        // with the page numbers of another.
        authorised = true;
        summary = shown && shown->is_object() ? *shown : Json::object();
        rows = std::move(fetched);
        currentPage = static_cast<int>(json::toInt(json::find(pages, "currentPage")).value_or(asked));
        lastPageValue = static_cast<int>(json::toInt(json::find(pages, "lastPage")).value_or(1));
        loading = false;
    } catch (...) {
        // Keeps the exception beyond this handler so that rebuild can show it later. Rows, summary
        // and page number stay as they were if the request failed, but rebuild tests the error
        // before it draws rows.
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        // Shown in the page with Retry, as the other report screens do.
        errorText = ErrorValue(failure);
        loading = false;
    }
    // Success and failure both arrive here with self tested after the last wait, so the screen
    // still exists.
    redraw.now();
}

// Stores the scope and brings page and sheet into line with it. The sheet pointer is null when no
// sheet exists, for example before the first opening.
void IssuedCardUsageReportScreen::setScope(const QString& scope)
{
    scopeValue = scope;
    redraw.request();
    if (sheet)
        sheet->redraw();
}

// Allows one sheet at a time: until the dialog object is destroyed and the pointer turns null,
// further calls do nothing.
void IssuedCardUsageReportScreen::openReportTools()
{
    if (sheet)
        return;
    sheet = new UsageReportToolsSheet(this);
    ErrorHooks::detach(showSheet(sheet.data()));
}

// Makes a task of the dialog run so that the caller can detach it. The dialog's outcome is not
// used, because the sheet starts the load itself.
QCoro::Task<void> IssuedCardUsageReportScreen::showSheet(QDialog* dialog)
{
    co_await AlertHost::runDialog(this, dialog, true);
}

// Draws one of four states, tested in this order: not allowed, loading, failed, loaded. The frame
// and its tools button are kept and updated, while everything in the column is thrown away and
// made again.
void IssuedCardUsageReportScreen::rebuild()
{
    if (!column)
        return;
    // The bar is built once: its texts follow the language here (a change of it redraws).
    const AppLocalizer texts = loc(this);
    frame->setTitle(texts.text(QStringLiteral("تقارير استخدام البطاقات"), QStringLiteral("Card usage reports")));
    toolsButton->setToolTip(texts.text(QStringLiteral("أدوات التقرير"), QStringLiteral("Report tools")));
    // The button was created with an icon and an empty text, so the tooltip also serves as its
    // name for assistive technology.
    toolsButton->setAccessibleName(toolsButton->toolTip());
    toolsButton->setEnabled(authorised);
    admin_page::clearLayout(column);
    // authorised is false until a load succeeds, so on its own it does not mean refused; loading
    // and error are excluded to keep the notice from showing during the first load or after it
    // fails.
    if (!authorised && !loading && !errorText) {
        auto* card = admin_page::noticeCard(QStringLiteral("لا تملك صلاحية عرض تقارير استخدام البطاقات."));
        card->setObjectName(QStringLiteral("usageNotAllowed"));
        column->addWidget(card);
    } else if (loading) {
        auto* spinner = new PelveraSpinner(32, 3);
        spinner->setObjectName(QStringLiteral("usageSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (errorText) {
        // Retry passes no page, so it asks for currentPage, which only a received answer changes.
        column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { ErrorHooks::detach(load()); }));
    } else {
        if (!summary.empty())
            column->addWidget(buildSummary());
        if (rows.isEmpty()) {
            auto* empty = admin_page::noticeCard(QStringLiteral("لا توجد بطاقات ضمن الفلتر الحالي."));
            empty->setObjectName(QStringLiteral("usageEmpty"));
            column->addWidget(empty);
        } else {
            for (const Json& card : rows)
                column->addWidget(buildRow(card));
            column->addWidget(buildPager());
        }
    }
    // Clearing the column removed the former stretch as well; without a new one the cards would
    // spread over the full height.
    column->addStretch(1);
}

QWidget* IssuedCardUsageReportScreen::buildSummary()
{
    auto* flow = new admin_page::FlowRow(12);
    flow->setObjectName(QStringLiteral("usageSummary"));
    // A missing or unreadable count becomes 0, so all four tiles appear whenever the summary has
    // at least one key.
    const auto count = [this](const char* key) {
        return QString::number(json::toInt(json::find(summary, key)).value_or(0));
    };
    const std::pair<QString, QString> tiles[] = {
        {QStringLiteral("إجمالي البطاقات"), count("totalCards")},
        {QStringLiteral("المستخدمة"), count("usedCards")},
        {QStringLiteral("المستخدمة اليوم"), count("usedToday")},
        {QStringLiteral("قيمة مستخدمة"), CurrencyFormatter::ils(json::toDouble(json::find(summary, "usedAmount")).value_or(0))},
    };
    for (const auto& [label, value] : tiles) {
        auto* tile = new PelveraCard(flow);
        tile->setObjectName(QStringLiteral("usageTile"));
        tile->setCardWidth(170);
        tile->contentLayout()->addWidget(AppTheme::label(label, {12, 600, AppTheme::mutedText, 0}, tile));
        auto* shown = AppTheme::label(value, {20, 800, AppTheme::primaryTeal, 0}, tile);
        shown->setObjectName(QStringLiteral("usageTileValue"));
        tile->contentLayout()->addWidget(shown);
        flow->add(tile);
    }
    return flow;
}

// Returns a card without a parent, which the column adopts in rebuild. Colours, badge and texts
// all follow the one used flag from rowText, so they cannot disagree.
QWidget* IssuedCardUsageReportScreen::buildRow(const Json& card)
{
    const RowText text = rowText(card);
    auto* box = new PelveraCard;
    box->setObjectName(QStringLiteral("usageRow"));
    box->setPadding(QMargins(16, 12, 16, 12));
    box->setColor(text.used ? QColor(0xF0, 0xFD, 0xF4) : QColor(Qt::white));
    box->setBorderColor(text.used ? QColor(0xBB, 0xF7, 0xD0) : AppTheme::line);
    auto* row = new QHBoxLayout;
    row->addWidget(new IconBadge(text.used ? "check-circle"_icon : "clock"_icon, text.used ? AppTheme::success : AppTheme::hint,
                                 Qt::transparent, 30, 0, box));
    auto* lines = new QVBoxLayout;
    lines->addWidget(AppTheme::label(text.title, {15, 800, AppTheme::ink, 0}, box));
    lines->addWidget(AppTheme::label(text.detail, {13, 500, AppTheme::mutedText, 0}, box));
    // The stretch gives the text lines all spare width and pushes the value, if there is one, to
    // the end of the row.
    row->addLayout(lines, 1);
    if (!text.value.isEmpty()) {
        auto* value = AppTheme::label(text.value, {15, 800, AppTheme::primaryTeal, 0}, box);
        value->setObjectName(QStringLiteral("usageValue"));
        row->addWidget(value);
    }
    box->contentLayout()->addLayout(row);
    return box;
}

// Made anew on each redraw that has rows, so handlers match the current page numbers. On page 1 of
// 3 the label reads "1 / 3" and only the next button gets a handler; on page 3 only the previous
// one does.
QWidget* IssuedCardUsageReportScreen::buildPager()
{
    auto* pager = new QWidget;
    pager->setObjectName(QStringLiteral("usagePager"));
    auto* row = new QHBoxLayout(pager);
    row->addStretch(1);
    auto* previous = new PelveraButton(QStringLiteral("السابق"), pager);
    previous->setObjectName(QStringLiteral("usagePrevious"));
    previous->setOutlined(true);
    if (currentPage > 1)
        previous->setOnPressed([this] { ErrorHooks::detach(load(currentPage - 1)); });
    row->addWidget(previous);
    auto* label = AppTheme::label(QStringLiteral("%1 / %2").arg(currentPage).arg(lastPageValue), {14, 700, AppTheme::ink, 0}, pager);
    label->setObjectName(QStringLiteral("usagePageLabel"));
    row->addWidget(label);
    auto* next = new PelveraButton(QStringLiteral("التالي"), pager);
    next->setObjectName(QStringLiteral("usageNext"));
    next->setOutlined(true);
    if (currentPage < lastPageValue)
        next->setOnPressed([this] { ErrorHooks::detach(load(currentPage + 1)); });
    row->addWidget(next);
    row->addStretch(1);
    return pager;
}

} // namespace pelvora
