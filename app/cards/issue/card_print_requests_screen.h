#pragma once

#include "app/cards/issue/card_print_requests_model.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QWidget>

namespace pelvora {

class AppLocalizer;
class PageRedraw;
class PageScaffold;

// Where a merchant follows the cards they asked the service to print: the printing details, the
// list of print requests and the usage report of the cards they issued, one tab each. Accounts
// without the right to request printing see a locked page.
class CardPrintRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/card-print-requests");
    static QWidget* create(const QVariantMap& arguments);

    explicit CardPrintRequestsScreen(QWidget* parent = nullptr);

    CardPrintRequestsModel& model() { return state; }
    int currentTab() const { return tab; }
    void selectTab(int index);

    QCoro::Task<void> load();
    // Opens the print request page above the screen; nothing without the right to request printing.
    void showCreateRequestDialog();
    // The full page of one request's figures above the screen.
    void showRequestDetails(const Json& request);
    static QWidget* buildRequestDetails(const Json& request, const AppLocalizer& texts);

signals:
    void loaded();

private:
    QCoro::Task<void> afterRequestSent(QString message);
    void rebuild();
    QWidget* buildTabs();
    QWidget* buildPrintInfo();
    QWidget* buildRequests();
    QWidget* buildUsageReport();
    QWidget* buildRequestCard(const Json& request);
    QWidget* buildUsageRow(const Json& record);

    CardPrintRequestsModel state;
    PageScaffold* page = nullptr;
    PageRedraw* redraw = nullptr;
    int tab = 0;
};

} // namespace pelvora
