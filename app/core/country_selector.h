#pragma once

#include "app/core/country_table.h"
#include "app/core/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace pelvora {

// What a country sheet shows and how it moves. The defaults are the shared sheet's: fixed Arabic
// texts in every interface language, the calling code at the end of each row and a fixed height.
// The sign-in screen's own sheet differs only in its texts, the code shown as the row's subtitle
// and a height the user can drag.
struct CountrySheetLook {
    QString title = QStringLiteral("اختيار الدولة");
    QString searchHint = QStringLiteral("ابحث باسم الدولة أو رمز الاتصال"); // inside the empty search field
    QString searchLabel;                                                  // above the search field
    QString noMatchText = QStringLiteral("لا توجد دولة مطابقة");
    bool dialCodeAsSubtitle = false;
    // Shares of the window's height: where the sheet opens and how far it can be dragged.
    qreal height = 0.78;
    qreal minHeight = 0.78;
    qreal maxHeight = 0.78;
    qreal cornerRadius = 28; // top corners
};

// The field that shows the chosen calling code, in the input style of the forms: its caption
// above, a globe before the text and a search icon after it. It keeps no choice of its own: a
// pick is only reported through changed(); the embedding screen owns the code and sets it back.
class CountrySelectorField : public QWidget {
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
    // The sheet a tap opens; the shared one unless set.
    void setSheetLook(CountrySheetLook look) { sheetLook = std::move(look); }

    // The row shown: the first with exactly this dial code, else Palestine.
    const CountryOption& selectedCountry() const;
    // "+970" when compact, else the row's label; the widget cuts it to one line.
    QString displayText() const;
    QLineEdit* entry() const { return value; }

signals:
    // The dial code of the row picked in the sheet.
    void changed(const QString& dialCode);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> pickCountry();
    void refresh();

    bool picking = false;
    QString dialCode;
    QString labelText;
    bool isCompact = false;
    CountrySheetLook sheetLook;
    QLabel* caption = nullptr;
    QLineEdit* value = nullptr;
    QAction* globe = nullptr;
    QAction* search = nullptr;
};

// The searchable list of countries, a sheet along the window's bottom edge. A tap on a row
// accepts the sheet with that row; a drag on its top part resizes it within the look's range,
// and a drag below that closes it without a choice.
class CountrySelectionSheet : public PelveraDialog {
    Q_OBJECT
public:
    explicit CountrySelectionSheet(CountrySheetLook look = {}, QWidget* parent = nullptr);

    std::optional<CountryOption> selected() const { return *choice; }
    // The choice, kept alive past the sheet.
    std::shared_ptr<const std::optional<CountryOption>> result() const { return choice; }
    QString searchText() const { return search; }
    const CountrySheetLook& look() const { return sheet; }
    // The share of the window's height it takes now.
    qreal heightShare() const { return share; }

    std::optional<QRect> placementIn(const QRect& area) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setSearch(const QString& text);
    void replace();

    CountrySheetLook sheet;
    QString search;
    std::shared_ptr<std::optional<CountryOption>> choice = std::make_shared<std::optional<CountryOption>>();
    qreal share = 0.78;
    // A drag on the top part: where it started, the share then, and how far below the smallest
    // share it has pulled the sheet.
    std::optional<QPointF> dragStart;
    qreal dragStartShare = 0;
    qreal pulledDown = 0;
    QLineEdit* searchField = nullptr;
    QWidget* gripEnd = nullptr; // the first widget below the grip
    QListWidget* results = nullptr;
    QLabel* emptyText = nullptr;
    QStackedWidget* stack = nullptr;
};

// Opens the sheet over the context's window through the alert service and yields the picked
// row, or none when it was closed without a choice.
QCoro::Task<std::optional<CountryOption>> showCountrySelectionSheet(QWidget* context, CountrySheetLook look = {});

} // namespace pelvora
