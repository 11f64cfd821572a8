#pragma once

#include "app/base/clock_timer.h"
#include "app/base/json.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/wallet/transaction_presentation.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>

class QLabel;
class AppLocalizer;
class QPlainTextEdit;
class QToolButton;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace pelvora {

class PageRedraw;
class PelveraSpinner;

// A full-screen page a wallet screen opens over itself: the page frame with a back button, the
// shell's top actions and no side menu. It is closed by its back button or the system back action;
// the opener waits for it with open().
class WalletSubpage : public PageScaffold {
    Q_OBJECT

public:
    // The page speaks the language of `opener`, the screen it opens over; after a change of
    // language, the one of the stack it is on.
    WalletSubpage(const QString& title, const QWidget* opener);

    // Pushes the page on the application's navigator and completes once it has left the stack (or
    // at once when there is no navigator).
    static QCoro::Task<void> open(WalletSubpage* page);
    // Takes the page off the stack.
    void close();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* back = nullptr;
};

// The row of one transaction, tappable: the type icon on a tinted square, the label, the time and
// (in the ledger) the explanatory line, the signed amount on a tinted pill; the statement adds the
// four balance figures and a hint.
class TransactionRow : public PelveraCard {
    Q_OBJECT

public:
    TransactionRow(const Json& entry, TransactionListing listing, const AppLocalizer& texts, std::function<void()> onTap,
                   QWidget* parent = nullptr);
};

// The details page of one transaction.
class TransactionDetailsPage : public WalletSubpage {
    Q_OBJECT

public:
    TransactionDetailsPage(const Json& entry, TransactionListing listing, const QWidget* opener);

private:
    void draw();

    Json entry;
    TransactionListing listing;
    PageRedraw* redraw = nullptr;
};

// Opens the details page of `entry` over `opener` and completes when it is closed.
QCoro::Task<void> showTransactionDetails(Json entry, TransactionListing listing, QPointer<QWidget> opener);

// A small chip that can be chosen: teal and bold on a light teal fill when selected, grey otherwise.
class WalletChoiceChip : public QAbstractButton {
    Q_OBJECT

public:
    WalletChoiceChip(const QString& label, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return selected; }
    void setCompact(bool compact);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected;
    bool compact = false;
};

// Tells when one of the application's dialogs closes over a window, whoever opened it.
class DialogCloseWatch : public QObject {
    Q_OBJECT

public:
    explicit DialogCloseWatch(QObject* parent);
    // Watches `window` from now on (another window replaces the earlier one).
    void watch(QWidget* window);

signals:
    void dialogClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window;
};

// The pager under a paged list, held by `parent` (never null); nothing for a single page.
QWidget* walletPager(int currentPage, int lastPage, std::function<void(int)> onPage, QWidget* parent);

// A page body: `content` scrolling in a column at most `maxWidth` wide, centred at the top.
QWidget* walletPageBody(QWidget* content, int maxWidth, QWidget* context);
// A notes input of two to three lines with its caption above, added to `column`; the caption goes
// into `captionLabel` for a page that gives it again in another language.
QPlainTextEdit* addNotesField(QVBoxLayout* column, const QString& caption, QWidget* parent, QLabel** captionLabel = nullptr);
// A red error line, hidden while empty.
QLabel* walletErrorLabel(QWidget* parent);
void setErrorText(QLabel* label, const std::optional<QString>& text);

// A small spinner and a tool button in a page's top bar, before the shell's own actions.
PelveraSpinner* addAppBarSpinner(PageScaffold* page);
QToolButton* addAppBarTool(PageScaffold* page, const QString& name);
// The page body of a screen this account may not use: one centred card with `text`.
QWidget* disabledNotice(const QString& name, const QString& text);

// A label in a column 120 wide and its value ("-" when empty), as the review queues list a request.
QWidget* infoLine(const QString& label, const QString& value, QWidget* parent);
// A text on a pill tinted with its colour.
QLabel* tintedPill(const QString& text, const QColor& color, QWidget* parent);

// A search box's debounce: an edit waits 550 ms for the next; then, when the trimmed text differs
// from the one submitted last, it is submitted.
class DebouncedSearch : public QObject {
    Q_OBJECT

public:
    explicit DebouncedSearch(QObject* parent);
    void edit(const QString& text);
    // The text as typed, submitted or not.
    QString text() const { return typed; }
    // Runs the pending submission now (the timer's own step).
    void submit();

signals:
    void submitted(const QString& trimmed);

private:
    ClockTimer* timer;
    QString typed;
    QString last;
};

// An error dialog under `title` with the sanitised text of `failure`.
QCoro::Task<void> showFailure(QPointer<QWidget> context, std::exception_ptr failure, QString title);

// The summary card of a review queue: the total, the page's pending count and the position, with
// `tools` at the end of its title row.
QWidget* queueOverview(const QStringList& labels, int total, int pending, int page, int lastPage,
                       const AppLocalizer& texts, const QList<QWidget*>& tools, QWidget* parent);
// The search field of a queue's filter panel, fed to `search`.
QLineEdit* queueSearchField(DebouncedSearch* search, const QString& placeholder, QWidget* parent);
// The thin bar over a list that keeps its rows while it loads again.
QWidget* thinProgressBar(QWidget* parent);
// A request tile's first row: the requester's avatar in the status colour, name and user name, and
// the amount.
QHBoxLayout* requestHead(const Json& request, const QColor& statusColor, QWidget* parent);

// A wrapped label in a style.
QLabel* walletLabel(const QString& text, const TextStyle& style, QWidget* parent);
// A section title over the content of a card.
QLabel* walletHeading(const QString& text, QWidget* parent);
// An icon on a square tinted with its colour.
QWidget* tintedIcon(const QString& icon, const QColor& color, int size, qreal tint, QWidget* parent);

} // namespace pelvora
