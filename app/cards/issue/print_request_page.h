#pragma once

#include "app/cards/issue/print_request_form.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class CardPrintRequestsModel;
class PageRedraw;
class PageScaffold;
class PelveraButton;
class PelveraCard;

// The page on which a merchant composes a print request: type, value, quantity, the recipients
// and details of tickets, notes, and the charge it will make. Sends it after the checks and the
// security confirmation; closes on success.
class PrintRequestPage : public QWidget {
    Q_OBJECT

public:
    PrintRequestPage(CardPrintRequestsModel* model, QWidget* parent = nullptr);

    PrintRequestForm& form() { return fields; }
    QCoro::Task<void> submit();
    void addAllowedPhone();
    // The recipients picker above the page, for a verified account.
    void pickPrintTargetUsers();

signals:
    // The request went through; the page is about to close.
    void sent(QString message);
    void cancelled();

private:
    void rebuild();
    PelveraCard* typeTile(const QString& type, const AppLocalizer& texts);
    void refreshCharges();
    QLineEdit* field(const QString& name, const QString& label, QString* value, QVBoxLayout* into);
    QPlainTextEdit* multiLineField(const QString& name, const QString& label, QString* value, QVBoxLayout* into, int minLines,
                                   int maxLines);
    QCoro::Task<void> showOverLimit();

    QPointer<CardPrintRequestsModel> model;
    PrintRequestForm fields;
    PageScaffold* page = nullptr;
    QWidget* backButton = nullptr;
    PageRedraw* redraw = nullptr;
    QLabel* chargeSummary = nullptr;
    PelveraButton* sendButton = nullptr;
    PelveraButton* cancelButton = nullptr;
    // The type whose tile was drawn selected last; its tile fades out when another is chosen.
    QString highlightedType;
};

} // namespace pelvora
