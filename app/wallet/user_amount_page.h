#pragma once

#include "app/base/json.h"
#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace pelvora {

class CountrySelectorField;
class AppLocalizer;
class FormField;
class PageRedraw;
class PelveraButton;

// What the account-and-amount page answers when the user presses its action button.
struct UserAmountResult {
    QString accountId; // the account's "id" written as text
    double amount = 0;
    QString notes;
};

struct UserAmountOptions {
    struct Texts {
        QString feeSummary;
        QString actionLabel;
        QString notesLabel;
        QString title;
    };
    // The caller's texts in a language; the page asks again on a change of language.
    std::function<Texts(const AppLocalizer&)> texts;
    // The transfer's three lookup tabs (search, phone, recipient); off: the staff top-up's search.
    bool enablePhoneLookup = false;
};

// The page that finds an account (by name, or by phone number in the transfer mode), takes an
// amount and notes, and answers with them. It sends no money itself.
class UserAmountPage : public WalletSubpage {
    Q_OBJECT

public:
    enum Tab { searchTab = 0, phoneTab = 1, recipientTab = 2 };
    using Result = std::shared_ptr<std::optional<UserAmountResult>>;

    // `workspace` is the screen that opened the page: once it is gone, answers are dropped.
    UserAmountPage(UserAmountOptions options, QPointer<QWidget> workspace, Result result);

    QCoro::Task<void> performSearch();
    QCoro::Task<void> performPhoneLookup();
    void chooseResult(int index);
    void chooseTab(int tab);
    void submit();

    // ---- State, for the screen's tests ----
    const QList<Json>& results() const { return found; }
    const std::optional<Json>& selected() const { return selection; }
    std::optional<QString> errorText() const;
    std::optional<QString> lookupMessage() const;
    int lookupTab() const { return tab; }
    bool isSearching() const { return searching; }
    bool isChecking() const { return checking; }
    FormField* searchField() const { return searchInput; }
    FormField* phoneField() const { return phoneInput; }
    FormField* amountField() const { return amountInput; }
    QPlainTextEdit* notesField() const { return notesInput; }
    void setDialCode(const QString& code);

private:
    void refresh();
    void rebuildResults();
    void rebuildRecipient();
    void retranslate();
    // A message in the language shown.
    using Message = std::function<QString(const AppLocalizer&)>;
    static Message given(const QString& text);
    static Message keyed(const char* which);

    UserAmountOptions options;
    QPointer<QWidget> workspace;
    Result result;
    QList<Json> found;
    std::optional<Json> selection;
    bool searching = false;
    bool checking = false;
    Message error;
    Message lookup;
    QString dialCode = QStringLiteral("970");
    int tab = searchTab;
    int searchSequence = 0;

    PageRedraw* redraw = nullptr;
    QLabel* headerTitle = nullptr;
    QLabel* headerText = nullptr;
    QLabel* phoneHeading = nullptr;
    QLabel* phoneHint = nullptr;
    QLabel* resultsHeading = nullptr;
    QLabel* amountHeading = nullptr;
    QLabel* notesCaption = nullptr;
    PelveraButton* cancelButton = nullptr;
    PelveraButton* actionButton = nullptr;
    QWidget* tabsRow = nullptr;
    QList<QAbstractButton*> tabButtons;
    QWidget* searchSection = nullptr;
    FormField* searchInput = nullptr;
    PelveraButton* searchButton = nullptr;
    QLabel* searchError = nullptr;
    QWidget* phoneSection = nullptr;
    CountrySelectorField* countryField = nullptr;
    FormField* phoneInput = nullptr;
    PelveraButton* verifyButton = nullptr;
    QLabel* lookupLabel = nullptr;
    QWidget* resultsSection = nullptr;
    QVBoxLayout* resultsList = nullptr;
    QWidget* recipientSection = nullptr;
    FormField* amountInput = nullptr;
    QPlainTextEdit* notesInput = nullptr;
    QLabel* bottomError = nullptr;
};

} // namespace pelvora
