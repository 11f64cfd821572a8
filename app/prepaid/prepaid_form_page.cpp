/*
 * Builds a form page whose fields come from the code that opens it and whose answer is one bool.
 * The constructor lays out an empty content column above the two buttons; the opener fills it
 * through addField, addTexts and setCheck, then hands the page to run. Texts are held as functions
 * of the language, so retranslate can call them again without rebuilding a widget.
 */
#include "app/prepaid/prepaid_form_page.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pelvora {

QLineEdit* addPrepaidField(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name,
                           QLabel** captionLabel)
{
    QLabel* shownCaption = AppTheme::label(caption, {13, 700, AppTheme::primaryTeal, 0}, parent);
    column->addWidget(shownCaption);
    if (captionLabel)
        *captionLabel = shownCaption;
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    column->addWidget(field);
    return field;
}

PrepaidFormPage::PrepaidFormPage(Text title, Text cancelLabel, Text confirmLabel, const QWidget* opener)
    : WalletSubpage(QString(), opener), titleText(std::move(title)), cancelText(std::move(cancelLabel)),
      confirmText(std::move(confirmLabel))
{
    setObjectName(QStringLiteral("prepaidFormPage"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QWidget;
    auto* page = new QVBoxLayout(outer);
    page->setContentsMargins(24, 24, 24, 24);
    auto* centring = new QHBoxLayout;
    auto* box = new QWidget(outer);
    box->setMaximumWidth(560);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // At most 560 wide, centred, at the top.
    centring->addStretch(1);
    // The stretch of 100 against 1 on each side lets the box take nearly the whole width until its
    // maximum stops it. In a row 952 wide it ends at 560, and the two sides share the remaining
    // 392.
    centring->addWidget(box, 100);
    centring->addStretch(1);
    page->addLayout(centring);
    page->addStretch(1);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    contentLayout = new QVBoxLayout;
    contentLayout->setSpacing(8);
    column->addLayout(contentLayout);
    column->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    cancel = new PelveraButton(QString(), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setButtonHeight(48);
    cancel->setOnPressed([this] { close(); });
    actions->addWidget(cancel, 1);
    confirm = new PelveraButton(QString(), box);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setButtonHeight(48);
    // A failing check returns before the flag is set, so the page stays open. The flag has to be
    // set before close(), because run reads it once the page has gone.
    confirm->setOnPressed([this] {
        if (checkValue && !checkValue())
            return;
        *accepted = true;
        close();
    });
    actions->addWidget(confirm, 1);
    column->addLayout(actions);
    scroll->setWidget(outer);
    setBody(scroll);
    // The title and both buttons were made with empty texts, which this first run fills. It comes
    // last because retranslate uses cancel and confirm.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

void PrepaidFormPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    setTitle(titleText(texts));
    cancel->setLabel(cancelText(texts));
    confirm->setLabel(confirmText(texts));
    for (const Texts& set : openerTexts)
        set(texts);
}

// Runs the function at once, then keeps it for later language changes. Widgets it captures must
// live as long as the page.
void PrepaidFormPage::addTexts(Texts texts)
{
    texts(loc(this));
    openerTexts.append(std::move(texts));
}

QLineEdit* PrepaidFormPage::addField(Text caption, const QString& name)
{
    QLabel* shownCaption = nullptr;
    QLineEdit* field = addPrepaidField(contentLayout, this, QString(), name, &shownCaption);
    addTexts([shownCaption, caption = std::move(caption)](const AppLocalizer& texts) { shownCaption->setText(caption(texts)); });
    return field;
}

QCoro::Task<bool> PrepaidFormPage::run(PrepaidFormPage* page)
{
    // The shared flag is copied before the wait, since the page may no longer exist when the
    // coroutine resumes.
    const std::shared_ptr<bool> accepted = page->accepted;
    co_await WalletSubpage::open(page);
    co_return *accepted;
}

} // namespace pelvora
