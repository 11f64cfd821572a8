#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/cards/issue/inventory_model.h"
#include "app/core/choice_dialogs.h"
#include "app/core/widgets/record_list.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QDialog;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class PageRedraw;
class PageScaffold;

// The issued cards one page at a time, by status: a merchant's own (from the service, or from the
// offline copy when the device is offline) or, for card administrators, every card with their
// filters and actions. Unused cards are revealed once per device within the waiting time,
// reprinted, deleted against a refund; those who monitor the offline workflow see its panel.
class InventoryScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/inventory");
    static QWidget* create(const QVariantMap& arguments);

    explicit InventoryScreen(QWidget* parent = nullptr);
    ~InventoryScreen() override;

    InventoryModel& model() { return state; }
    bool isBusy() const { return busy; }
    QString busyText() const { return busyMessage; }
    bool toolsOpen() const { return !toolsSheet.isNull(); }
    // The cards of the list; none while the page shows no cards.
    RecordList* cardList() const { return cards; }

    QCoro::Task<void> load();
    // Each starts again from page 1 and closes the tools sheet.
    void selectStatus(CardStatus status);
    void applyAdminFilters();
    void clearAdminFilters();
    void showPage(int page);
    QCoro::Task<void> pickDate(bool isFrom);
    QCoro::Task<void> openInventoryTools();

    QCoro::Task<void> showCardPreview(VirtualCard card);
    QCoro::Task<void> reprint(VirtualCard card);
    QCoro::Task<void> reprintFilteredCards();
    QCoro::Task<void> deleteCard(QString cardId);
    QCoro::Task<void> deleteAdminCard(QString cardId);
    QCoro::Task<void> transferAdminCard(VirtualCard card);
    QCoro::Task<void> createAdminCard();
    // The chosen user's record, or none when the picker is dismissed.
    QCoro::Task<std::optional<Json>> selectUser(QString title);

    static constexpr int toolsSideBySide = 520;

signals:
    void loaded();
    void actionFinished();

private:
    void rebuild();
    QWidget* buildList(const AppLocalizer& texts);
    QWidget* buildRow(const AppLocalizer& texts, int kind);
    // The rows of the list page, the list among them, into the page's list widget.
    void fillRows(const AppLocalizer& texts);
    // The list of the cards, kept across redraws of the page; its rows are made again only when
    // the cards, what was revealed, the rights or the language changed.
    RecordList* cardListIn(QWidget* parent, const AppLocalizer& texts);
    void fillCards(const AppLocalizer& texts);
    QList<RowAction> cardActions(const QString& id);
    void activateCard(const QString& id);
    const VirtualCard* cardOf(const QString& id) const;
    QWidget* buildPagination(const AppLocalizer& texts);
    QWidget* buildOverlay();
    QWidget* buildToolsContent(const AppLocalizer& texts);
    QWidget* buildResultsHeader(const AppLocalizer& texts);
    void setBusyState(bool on, const QString& message = QString());
    void closeTools();
    void runAction(const VirtualCard& card, const QString& entry);
    QCoro::Task<std::optional<MoneyRequestConfirmation>> confirmed(bool allowOtpFallback);
    QCoro::Task<QString> issuerName();
    static QCoro::Task<void> reportPrintFailure(std::exception_ptr error, Json context, QString title, QStringList details);
    // What a print from the list says: its busy text, the error report of a failure (context,
    // title, detail lines), the error dialog's title and the success message.
    struct PrintReport {
        QString busyText;
        Json context;
        QString title;
        QStringList details;
        QString failureTitle;
        QString success;
    };
    // Prints the cards while busy; a failure is reported before its error dialog.
    QCoro::Task<void> printAndReport(QList<VirtualCard> cards, PrintReport report);
    QCoro::Task<void> showFailure(std::exception_ptr error, QString title);
    // Reload after success, busy off, then the error or the success message.
    QCoro::Task<void> afterRequest(std::exception_ptr failure, QString success);
    // A change of one card: asked in its dialog, then behind the confirmation with the OTP
    // fallback, sent while busy with its text, and ended by afterRequest.
    enum class CardChange { remove, adminRemove, transfer };
    QCoro::Task<void> confirmAndSend(CardChange change, QString cardId, QString targetUserId, choice_dialogs::Question question,
                                     QString busyText, QString success);
    QCoro::Task<void> detachedLoad();

    InventoryModel state;
    PageScaffold* page = nullptr;
    PageRedraw* redraw = nullptr;
    QWidget* toolsButton = nullptr;
    QWidget* printRequestButton = nullptr;
    bool busy = false;
    QString busyMessage;
    QPointer<QDialog> toolsSheet;
    QPointer<RecordList> cards;
    // The page body the list was last shown in, and the widget the list and the rows around it
    // stand in; none while the page shows something else.
    QPointer<QWidget> listBody;
    QPointer<QWidget> listContent;
    // What the shown rows were made from.
    struct MadeFrom {
        QList<VirtualCard> cards;
        QStringList revealed;
        QString language;
        bool operator==(const MadeFrom&) const = default;
    };
    std::optional<MadeFrom> madeFrom;
    std::function<void()> toolsSheetRefresh;
};

} // namespace pelvora
