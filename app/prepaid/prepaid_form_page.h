#pragma once

#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace pelvora {

class PelveraButton;

// A full-screen form the prepaid cards screen pushes over itself: the caller's fields in a column
// at most 560 wide, then a cancel and a confirm button side by side. Confirm runs the check (when
// set) and closes the page only when it passes; cancel and the back action close it as no.
class PrepaidFormPage : public WalletSubpage {
    Q_OBJECT

public:
    PrepaidFormPage(const QString& title, const QString& cancelLabel, const QString& confirmLabel, const QWidget* opener);

    QVBoxLayout* content() const { return contentLayout; }
    PelveraButton* confirmButton() const { return confirm; }
    void setCheck(std::function<bool()> check) { checkValue = std::move(check); }
    // A caption over a text field named `name`, added to the content.
    QLineEdit* addField(const QString& caption, const QString& name);

    // Pushes the page and says whether it was confirmed once it has gone.
    static QCoro::Task<bool> run(PrepaidFormPage* page);

private:
    QVBoxLayout* contentLayout = nullptr;
    PelveraButton* confirm = nullptr;
    std::function<bool()> checkValue;
    std::shared_ptr<bool> accepted = std::make_shared<bool>(false);
};

// A caption over a text field named `name`, added to `column`.
QLineEdit* addPrepaidField(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name);

} // namespace pelvora
