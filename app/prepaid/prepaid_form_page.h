#pragma once

#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;
class PageRedraw;
class PelveraButton;

// A full-screen form the prepaid cards screen pushes over itself: the caller's fields in a column
// at most 560 wide, then a cancel and a confirm button side by side. Confirm runs the check (when
// set) and closes the page only when it passes; cancel and the back action close it as no.
// Its opener awaits it, so a change of language gives its texts again in place, what was typed
// staying as it is.
class PrepaidFormPage : public WalletSubpage {
    Q_OBJECT

public:
    // A text in the language shown.
    using Text = std::function<QString(const AppLocalizer&)>;
    using Texts = std::function<void(const AppLocalizer&)>;

    PrepaidFormPage(Text title, Text cancelLabel, Text confirmLabel, const QWidget* opener);

    QVBoxLayout* content() const { return contentLayout; }
    PelveraButton* confirmButton() const { return confirm; }
    void setCheck(std::function<bool()> check) { checkValue = std::move(check); }
    // A caption over a text field named `name`, added to the content.
    QLineEdit* addField(Text caption, const QString& name);
    // Sets the texts of what the opener put on the page, now and on each change of language.
    void addTexts(Texts texts);

    // Pushes the page and says whether it was confirmed once it has gone.
    static QCoro::Task<bool> run(PrepaidFormPage* page);

private:
    void retranslate();

    Text titleText;
    Text cancelText;
    Text confirmText;
    QList<Texts> openerTexts;
    PageRedraw* redraw = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    PelveraButton* cancel = nullptr;
    PelveraButton* confirm = nullptr;
    std::function<bool()> checkValue;
    std::shared_ptr<bool> accepted = std::make_shared<bool>(false);
};

// A caption over a text field named `name`, added to `column`; the caption goes into `captionLabel`
// when asked for.
QLineEdit* addPrepaidField(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name,
                           QLabel** captionLabel = nullptr);

} // namespace pelvora
