#pragma once

#include "app/core/country_table.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QFrame>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace pelvora {

// The field that shows the chosen calling code. It keeps no choice of its own: a pick is only
// reported through changed(); the embedding screen owns the code and sets it back.
class CountrySelectorField : public QFrame {
    Q_OBJECT
public:
    explicit CountrySelectorField(QString selectedDialCode = QStringLiteral("970"), QString label = {},
                                  bool compact = false, QWidget* parent = nullptr);

    QString selectedDialCode() const { return dialCode; }
    void setSelectedDialCode(const QString& selectedDialCode);
    QString label() const { return labelText; }
    void setLabel(const QString& label);
    bool compact() const { return isCompact; }
    void setCompact(bool compact);

    // The row shown: the first with exactly this dial code, else Palestine.
    const CountryOption& selectedCountry() const;
    // "+970" when compact, else the row's label; the widget cuts it to one line.
    QString displayText() const;

signals:
    // The dial code of the row picked in the sheet.
    void changed(const QString& dialCode);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> pickCountry();
    void refresh();

    QString dialCode;
    QString labelText;
    bool isCompact = false;
    QLabel* caption = nullptr;
    QLabel* value = nullptr;
};

// The searchable list of countries. A tap on a row accepts the sheet with that row.
class CountrySelectionSheet : public QDialog {
    Q_OBJECT
public:
    explicit CountrySelectionSheet(QWidget* parent = nullptr);

    std::optional<CountryOption> selected() const { return choice; }
    QString searchText() const { return search; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setSearch(const QString& text);
    void placeOverParent();

    QString search;
    std::optional<CountryOption> choice;
    QLineEdit* searchField = nullptr;
    QListWidget* results = nullptr;
    QLabel* emptyText = nullptr;
    QStackedWidget* stack = nullptr;
};

// Opens the sheet over the context's window and yields the picked row, or none when it was
// closed without a choice.
QCoro::Task<std::optional<CountryOption>> showCountrySelectionSheet(QWidget* context);

} // namespace pelvora
