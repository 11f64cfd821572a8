#pragma once

#include "app/base/json.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace pelvora {

class AppLocalizer;
struct PrepaidCardsState;

// The building blocks the prepaid cards screen draws its list and details with.
namespace prepaid_parts {

// A rounded pill with an icon and a text in `color`, on the colour at 8 %.
QWidget* cardChip(const QString& icon, const QString& text, const QColor& color);
// A white panel with a thin border: a teal icon and a bold title, then the content.
QWidget* detailsSection(QWidget* content, const QString& icon, const QString& title);
QWidget* paymentRow(const Json& payment, const AppLocalizer& texts);
QWidget* offlineBanner(const QString& text);
QWidget* financialOverview(const Json& card, const AppLocalizer& texts);
QWidget* activationBox(const AppLocalizer& texts, bool activating, std::function<void()> activate);
// The details grid, the warnings, the activity log with its filter chips and the card's payments.
QWidget* detailsBlock(const Json& card, const PrepaidCardsState& state, const QList<Json>& cardPayments,
                      const AppLocalizer& texts, std::function<void(const QString&)> chooseFilter);

// Buttons in 3 columns from 600 pixels, else 2; a lone button on the last row takes the row.
class ActionGrid : public QWidget {
    Q_OBJECT

public:
    explicit ActionGrid(QList<QWidget*> buttons, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool place) const;
    QList<QWidget*> items;
};

} // namespace prepaid_parts

} // namespace pelvora
