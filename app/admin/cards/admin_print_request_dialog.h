#pragma once

#include "app/admin/dashboard/admin_dialogs.h"
#include "app/base/json.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QComboBox;
class QPlainTextEdit;

namespace pelvora {

class ApiService;
class PelveraSpinner;

// One account picker of the staff print-request dialog: a search field that asks the service on
// every change, the chosen account as a removable chip, and the last answer as a short list.
class UserSearchBox : public QWidget {
    Q_OBJECT

public:
    UserSearchBox(const QString& label, const QString& helper, const QString& name, QWidget* parent);

    QLineEdit* field() const { return input; }
    const std::optional<Json>& selected() const { return chosen; }
    const QList<Json>& results() const { return found; }
    bool isSearching() const { return searches > 0; }

    void setSelected(std::optional<Json> user);
    void setResults(QList<Json> users);
    void searchStarted();
    void searchEnded();

signals:
    void textEdited(const QString& text);
    void picked(const Json& user);
    void cleared();

private:
    void redraw();

    QLineEdit* input = nullptr;
    PelveraSpinner* spinner = nullptr;
    QWidget* chip = nullptr;
    QLabel* chipText = nullptr;
    QWidget* resultsBox = nullptr;
    QVBoxLayout* resultsColumn = nullptr;
    std::optional<Json> chosen;
    QList<Json> found;
    int searches = 0;
};

// The dialog in which staff create a print request for a user: owner, fee payer, card type,
// value, count and notes. Values are read when it is confirmed.
class AdminPrintRequestDialog : public AdminFormDialog {
    Q_OBJECT

public:
    struct Values {
        std::optional<Json> owner;
        std::optional<Json> feePayer;
        QString cardType = QStringLiteral("standard");
        QString valueText = QStringLiteral("0");
        QString countText = QStringLiteral("35");
        QString notes;
    };

    explicit AdminPrintRequestDialog(QWidget* textContext);

    // Filled when the dialog is confirmed; outlives the dialog.
    std::shared_ptr<Values> values() const { return read; }
    UserSearchBox* ownerBox() const { return owner; }
    UserSearchBox* feePayerBox() const { return feePayer; }

    // The typed value (0 when it is no number) and count (35 when it is no whole number).
    static double valueFrom(const QString& text);
    static int countFrom(const QString& text);

private:
    void readValues();
    void updateConfirm();

    std::shared_ptr<ApiService> api;
    std::shared_ptr<Values> read = std::make_shared<Values>();
    UserSearchBox* owner = nullptr;
    UserSearchBox* feePayer = nullptr;
    QComboBox* type = nullptr;
    QLineEdit* value = nullptr;
    QLineEdit* count = nullptr;
    QPlainTextEdit* notes = nullptr;
};

} // namespace pelvora
