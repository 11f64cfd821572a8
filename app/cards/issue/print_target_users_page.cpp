/*
 * Lets the user search for accounts and tick the ones a print request is meant for. The picker
 * object holds the state (chosen users, results, whether a search is running), and the page only
 * draws it: typing starts a search, and the picker's changed signal leads to refresh(), which
 * rebuilds the list from scratch. Chips and check boxes pass their changes to the picker through
 * the event loop, because a rebuild deletes those very widgets. The done button emits the chosen
 * users.
 */
#include "app/cards/issue/print_target_users_page.h"

#include "app/auth/phone_number_service.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/app_theme.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_check_box.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(number); }

QString idOf(const Json& user) { return json::qtext(json::find(user, "id")).value_or(QString()); }

} // namespace

// Makes a button that removes one entry when pressed. The removal is queued on `context` because
// it may delete the chip, which must not happen while the chip is still running its own press
// handler. `context` must be alive when the chip is pressed; if it is destroyed before the queued
// call runs, Qt drops the call.
QWidget* removableChip(const QString& text, const QString& name, QObject* context, std::function<void()> remove,
                       QWidget* parent)
{
    auto* chip = new PelveraButton(text, parent);
    chip->setObjectName(name);
    chip->setOutlined(true);
    chip->setButtonIcon("close"_icon);
    chip->setIconAfterLabel(true);
    chip->setOnPressed([context, remove = std::move(remove)] { QMetaObject::invokeMethod(context, remove, Qt::QueuedConnection); });
    return chip;
}

PrintTargetUsersPage::PrintTargetUsersPage(QList<Json> chosen, QWidget* parent)
    : QWidget(parent), picker(std::move(chosen))
{
    setObjectName(QStringLiteral("printTargetUsersPage"));
    useReadingOrderFocus(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Created without text, like the hint below; retranslate() fills both in.
    doneButton = new PelveraButton(QString(), body);
    doneButton->setObjectName(QStringLiteral("doneButton"));
    doneButton->setOnPressed([this] { emit done(picker.chosen); });
    column->addWidget(doneButton, 0, Qt::AlignLeading);
    hint = AppTheme::label(QString(), AppTheme::mutedLabel(), body);
    column->addWidget(hint);
    query = new QLineEdit(body);
    query->setObjectName(QStringLiteral("searchField"));
    // Every change searches at once; the answer that arrives last is shown.
    connect(query, &QLineEdit::textChanged, this, [this](const QString& text) { ErrorHooks::detach(picker.search(text)); });
    column->addWidget(query);
    listBody = new QWidget(body);
    listArea = new QVBoxLayout(listBody);
    listArea->setContentsMargins(0, 0, 0, 0);
    column->addWidget(listBody);
    column->addStretch(1);
    page->setBody(body);
    connect(&picker, &PrintTargetUsersSearch::changed, this, &PrintTargetUsersPage::refresh);
    // Pushed without a route: it gives its texts again on a change of language, the search typed
    // and the users chosen staying as they are.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

// Ends in refresh() because the rows and chips are built with their texts and have to be made
// again.
void PrintTargetUsersPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    page->setTitle(texts.tr(key("082")));
    doneButton->setLabel(texts.tr(key("099")));
    hint->setText(texts.tr(key("098")));
    refresh();
}

void PrintTargetUsersPage::refresh()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. The widgets go
    // at once rather than later, which is why their handlers must not lead here directly.
    while (QLayoutItem* item = listArea->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Json& user : picker.chosen) {
        const QString id = idOf(user);
        auto* chip = removableChip(UserDisplayName::fromMap(user, id), QStringLiteral("chosenUser"), this,
                                   [this, id] { picker.remove(id); }, listBody);
        listArea->addWidget(chip, 0, Qt::AlignLeading);
    }
    if (picker.searching) {
        listArea->addWidget(new PelveraSpinner(28, 3, listBody), 0, Qt::AlignHCenter);
        // While a search runs, the spinner stands in for the results, but the chosen users above
        // stay visible and removable.
        return;
    }
    for (const Json& user : picker.results) {
        const QString id = idOf(user);
        const QString phone = PhoneNumberService::localDisplay(json::qtext(json::find(user, "whatsapp")));
        // The second line of a row is the phone number, or the username when there is no number to
        // show; with neither, the row has the name alone.
        const QString subtitle = phone.isEmpty() ? json::qtext(json::find(user, "username")).value_or(QString()) : phone;
        QString text = UserDisplayName::fromMap(user, id);
        if (!subtitle.isEmpty())
            text += QLatin1Char('\n') + subtitle;
        auto* row = new PelveraCheckBox(text, listBody);
        row->setObjectName(QStringLiteral("resultRow"));
        // Set before the signal is connected, so drawing an already chosen user does not report a
        // toggle to the picker.
        row->setChecked(picker.isSelected(user));
        connect(row, &QCheckBox::toggled, this, [this, user](bool ticked) {
            // The user is captured by value, since the row and the result list it came from may be
            // replaced before the queued call runs.
            QMetaObject::invokeMethod(this, [this, user, ticked] { picker.toggle(user, ticked); }, Qt::QueuedConnection);
        });
        listArea->addWidget(row);
    }
}

} // namespace pelvora
