#pragma once

#include "app/base/json.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/record_list.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QStackedLayout;
class QStackedWidget;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class PageScaffold;
class PelveraSpinner;

// ---- Rules the debt-book screens share -----------------------------------------------------

enum class DebtCustomerFilter { all, debtors, settled };

// The customers, in the given order, whose display name or phone contains the trimmed,
// lower-cased search text and who pass the filter (debtors: still owing; settled: not).
Json visibleDebtCustomers(const Json& customers, const QString& search, DebtCustomerFilter filter);
// Whether one customer is among them, `query` already trimmed and lower-cased.
bool debtCustomerShown(const Json& customer, const QString& query, DebtCustomerFilter filter);

// Whether a queued operation refers to the customer or to one of its entries.
bool debtCustomerHasPendingChanges(const Json& customer, const Json& operations);
// Whether the entry was made here and never synchronised, or has queued changes.
bool debtEntryHasPendingChanges(const Json& entry, const Json& operations);

// A typed amount, read by the one number reader (json::parseDouble); anything else reads 0, which
// the screens refuse with every other amount that is not above 0.
double typedDebtAmount(const QString& text);
// The amount field's text for an entry being edited: "1500", "12.50"; empty unless above 0.
QString debtAmountFieldText(double amount);

// The user id the book is kept under: the text of the user's `id`, empty when there is none.
QString debtBookUserId(const std::optional<Json>& user);

// ---- Pieces -------------------------------------------------------------------------------------

inline const QColor kDebtWarning = QColor(0xB4, 0x53, 0x09);
inline const QColor kDebtCalm = QColor(0x0F, 0x76, 0x6E);

// A rounded tag: an optional icon and a bold label in `color` on a light tint of it.
QWidget* debtPill(const QString& text, const QColor& color, const QString& icon = {}, QWidget* parent = nullptr);
// The text of a tag, a message card or a metric card's label, set again in place.
void setDebtPillText(QWidget* pill, const QString& text);

// A small square icon button of the top bars and cards, with its tooltip.
QToolButton* debtIconButton(const QString& icon, const QString& tooltip, const QColor& color, QWidget* parent);
void setDebtToolTip(QToolButton* button, const QString& tooltip);

// The Sync action: a cloud that tells whether the device is online, a small ring while syncing.
class DebtSyncAction : public QWidget {
    Q_OBJECT

public:
    DebtSyncAction(const QString& tooltip, QWidget* parent);
    void setState(bool syncing, bool online);
    void setToolTipText(const QString& tooltip);
    QToolButton* button() const { return tool; }

signals:
    void triggered();

private:
    QToolButton* tool;
    PelveraSpinner* spinner;
};

// The search field and the three filter chips of a customer list. Hiding it keeps both in force.
class DebtCustomerFilterPanel : public QWidget {
    Q_OBJECT

public:
    // Text keys of the field label and of the chips "All", "Debtors only", "Settled or no debt".
    DebtCustomerFilterPanel(const AppLocalizer& texts, const QString& searchKey, const QStringList& chipKeys,
                            bool withChips, QWidget* parent);
    QString search() const;
    DebtCustomerFilter filter() const { return current; }
    // The texts in the language of `texts` (the panel is built before it joins its screen).
    void retranslate(const AppLocalizer& texts);
    // Only the field, or only the chips.
    void setParts(bool field, bool chips);

signals:
    void changed();

private:
    void choose(DebtCustomerFilter filter);

    QWidget* fieldBox = nullptr;
    QWidget* chipRow = nullptr;
    QLineEdit* field = nullptr;
    QList<QToolButton*> chips;
    QString searchKey;
    QStringList chipKeys;
    DebtCustomerFilter current = DebtCustomerFilter::all;
};

// A card of one customer in a list: avatar, name, phone, the remaining amount and the last entry.
struct DebtCustomerCardTexts {
    QString avatarFallback;
    QString noPhone;
    QString remainingLabel; // empty: the amount stands alone in a pill
    QString lastEntry;      // the line with the date filled in
    QString pendingBadge;   // empty: no badge
};
QWidget* debtCustomerCard(const Json& customer, const DebtCustomerCardTexts& texts, QWidget* extra,
                          std::function<void()> onTap, QWidget* parent);
// The card's own texts set again in place (a change of language); what came from the book stays.
void setDebtCustomerCardTexts(QWidget* card, const Json& customer, const DebtCustomerCardTexts& texts);

// A card with one centred muted text (an empty list).
QWidget* debtMessageCard(const QString& text, const QString& name, QWidget* parent);
void setDebtMessageText(QWidget* card, const QString& text);

// A metric card: label, value and its colour.
QWidget* debtMetricCard(const QString& label, const QString& value, const QColor& color, const QString& icon,
                        QWidget* parent);
void setDebtMetricLabel(QWidget* card, const QString& label);

// A row of cards that wraps; each card `cardWidth` wide, or the full width on phones.
class DebtWrapRow : public QWidget {
public:
    DebtWrapRow(int cardWidth, QWidget* parent);
    void add(QWidget* card);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    QList<QWidget*> cards;
    int cardWidth;
};

// A failed read of the local book: the sanitised message under "Data could not be loaded
// temporarily" and a Retry button ("retryButton").
QWidget* debtLoadErrorCard(const AppLocalizer& texts, const QString& message, std::function<void()> onRetry,
                           QWidget* parent);
// Its texts in the language of `texts`, the message as given.
void setDebtLoadErrorTexts(QWidget* card, const AppLocalizer& texts, const QString& message);

// Deletes every widget and nested layout of `layout`, for a list drawn again.
void clearDebtLayout(QLayout* layout);

// The toggle of a tab or a panel: highlighted while checked or while `attention` holds.
QToolButton* debtToggle(const QString& text, const QString& icon, QWidget* parent);
void setDebtToggleState(QToolButton* toggle, bool checked, bool attention, const QString& tooltip);

// The two tabs of a list screen ("customersTab" and "summaryTab") over their two pages.
class DebtTabbedPages : public QWidget {
public:
    // `switched` runs after a tab was chosen.
    DebtTabbedPages(std::function<void()> switched, QWidget* parent = nullptr);
    QVBoxLayout* customersPage() const { return pageLayouts[0]; }
    QVBoxLayout* summaryPage() const { return pageLayouts[1]; }
    // The tab texts, and the chosen tab drawn highlighted.
    void update(const QString& customers, const QString& summary);

private:
    QList<QToolButton*> tabs;
    QList<QVBoxLayout*> pageLayouts;
    QStackedLayout* pages = nullptr;
};

// The first two states of a list screen: loading, then the centred refusal ("noAccessText").
QLabel* addDebtListStates(QStackedWidget* states, const QString& noAccessText);

// The customers of a list screen: a card each, drawn as it comes into view, and the message card
// when none is shown. The search and the filter narrow the rows the list holds.
struct DebtCustomerList {
    RecordList* list = nullptr;
    QWidget* empty = nullptr;
    // A customer's row: its card from `texts`, with `lines` added under the phone and the remaining
    // amount as the card's figure when the texts give no label for it.
    static ListRow row(const Json& customer, const DebtCustomerCardTexts& texts, const QStringList& lines = {});
    // Shows `rows`, narrowed to those the search and the filter leave; with none left, the message
    // card with `emptyText`.
    void show(QList<ListRow> rows, const QString& search, DebtCustomerFilter filter, const QString& emptyText);
    // The same over the rows the list already holds.
    void narrow(const QString& search, DebtCustomerFilter filter, const QString& emptyText);

private:
    void narrow(const QString& search, DebtCustomerFilter filter);
    void showEmpty(const QString& emptyText);
    // The filter the list's rule was last set for.
    std::optional<DebtCustomerFilter> ruled;
};
// The list under what `page` shows above it, taking the rest of it; its message card named
// `emptyName`, a click or Enter on a customer runs `open`.
DebtCustomerList addDebtCustomerList(QVBoxLayout* page, const QString& emptyName, std::function<void(const ListRow&)> open);

// The page frame that fills the screen.
PageScaffold* addDebtScaffold(QWidget* screen);

// The screen's own actions in the app bar, before the shell's: `leading`, then the Refresh button
// (`reload`, also on F5 while the button is enabled, as pulling a list down does on a touch screen)
// and the Sync action (`sync`).
struct DebtBarControls {
    QToolButton* refresh;
    DebtSyncAction* sync;
};
DebtBarControls addDebtBar(QWidget* screen, PageScaffold* scaffold, QList<QWidget*> leading, const QString& refreshTip,
                           const QString& syncTip, std::function<void()> reload, std::function<void()> sync);

// A scroll area holding `content` at most 1200 wide, centred.
QWidget* debtScrollPage(QWidget* content, QWidget* parent);

// ---- Dialogs (opened through the alert service and awaited) -----------------------------------

// A question with "Cancel" and a confirming button; dismissing answers no.
QCoro::Task<bool> askDebtQuestion(QPointer<QWidget> context, QString title, QString text, QString cancelLabel,
                                  QString confirmLabel);

struct DebtCustomerForm {
    QString fullName;
    QString phone;
    QString notes;
};
struct DebtFormTexts {
    QString title;
    QString nameLabel;
    QString phoneLabel;
    QString notesLabel;
    QString cancel;
    QString save;
};
// Name, phone and notes as typed; none when cancelled or dismissed.
QCoro::Task<std::optional<DebtCustomerForm>> askDebtCustomer(QPointer<QWidget> context, DebtFormTexts texts,
                                                             DebtCustomerForm initial);

struct DebtEntryForm {
    QString amount;
    QString note;
};
// Amount and note as typed (fields "amountField" and "noteField"); none when cancelled.
QCoro::Task<std::optional<DebtEntryForm>> askDebtEntry(QPointer<QWidget> context, QString title, QString amountLabel,
                                                       QString noteLabel, QString cancel, QString save,
                                                       DebtEntryForm initial);

// Three amounts with their labels and colours, and one closing button.
struct DebtSummaryLine {
    QString label;
    QString amount;
    QColor color;
};
QCoro::Task<void> showDebtSummary(QPointer<QWidget> context, QString title, QList<DebtSummaryLine> lines,
                                  QString close);

// The sanitised error in the error dialog under `title` (none: the default title).
QCoro::Task<void> showDebtError(QPointer<QWidget> context, ErrorValue error, std::optional<QString> title);

// Draws a report's PDF from what it captured: copies of the data and the loaded fonts, no widget,
// so it runs on a worker.
using DebtReportDrawing = std::function<QByteArray()>;

// A report PDF, whose drawing `prepare` gives on the GUI thread (loading the fonts it needs) and
// which is then drawn on a worker with the notice of a file being prepared, sent to the system
// print dialog, or handed to the file saver as `fileName`.pdf; a failure is shown under
// `failedTitle` while `context` is still shown, a cancelled dialog is no failure.
QCoro::Task<void> printDebtReport(QPointer<QWidget> context, std::function<DebtReportDrawing()> prepare, QString failedTitle);
QCoro::Task<void> exportDebtReport(QPointer<QWidget> context, std::function<DebtReportDrawing()> prepare, QString fileName,
                                   QString failedTitle);

// What follows a screen's own local change: its book read again without synchronising; then,
// online, a synchronisation whose errors are shown, offline the notice (when there is one).
template <typename Screen>
QCoro::Task<void> reloadAfterLocalChange(QPointer<Screen> screen, QString offlineTitle, QString offlineMessage)
{
    if (!screen)
        co_return;
    co_await screen->load(false);
    if (!screen)
        co_return;
    if (ConnectivityService::instance().isOnline())
        co_await screen->syncAndRefresh(true);
    else if (!offlineMessage.isEmpty())
        co_await AppAlertService::showInfo(screen.data(), offlineMessage, offlineTitle);
}

// Waits until the page is gone (the navigator deletes popped pages later).
QCoro::Task<void> waitUntilDestroyed(QPointer<QWidget> page);

} // namespace pelvora
