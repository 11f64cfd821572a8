/*
 * Builds the page on which the user finds another user, enters an amount with notes, and hands the
 * choice back through a shared result. The same page serves two modes: with phone lookup enabled
 * it shows three tabs (name search, phone lookup, chosen recipient), and without it one search
 * field with the panels below. User actions change plain state such as the tab, the found records,
 * the selection and the pending messages, then call refresh(), which brings the widgets in line
 * with that state. Searches and lookups are coroutines that may resume after the page has gone, so
 * they check that it is alive before touching a member. A language change goes through
 * retranslate(), which also ends in refresh().
 */
#include "app/wallet/user_amount_page.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/phone_number_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/country_selector.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_rules.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace pelvora {

namespace {

// Joins the screen's text prefix to a number, so "090" becomes "screens_balance_screen.090".
QString key(const char* number) { return QStringLiteral("screens_balance_screen.") + QLatin1String(number); }

// Trimming comes before the empty test, so a name made only of spaces also shows as "-".
QString usernameOf(const Json& record)
{
    const QString name = walletText(record, "username").trimmed();
    return name.isEmpty() ? QStringLiteral("-") : name;
}

// One lookup tab: an icon and a one-line label, teal with a teal border when it is the current one.
class LookupTab : public QAbstractButton {
public:
    LookupTab(const QString& icon, const QString& label, bool current, QWidget* parent)
        : QAbstractButton(parent), icon(icon), current(current)
    {
        setText(label);
        setMinimumHeight(46);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // update() only schedules a repaint, so refresh() can call this for every tab each time at
    // little cost.
    void setCurrent(bool value)
    {
        current = value;
        update();
    }
    // QAbstractButton brings no size of its own for a custom-painted button, so the layout depends
    // on this hint. Its height matches the minimum height set in the constructor.
    QSize sizeHint() const override { return {120, 46}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = current ? AppTheme::primaryTeal : AppTheme::mutedText;
        // The 1 px inset keeps the border inside the widget: the thickest pen is 1.6, so 0.8 of it
        // falls outside the box outline.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(current ? AppTheme::primaryTeal : AppTheme::line, current ? 1.6 : 1));
        painter.setBrush(current ? AppTheme::selectedFill : QColor(Qt::white));
        painter.drawRoundedRect(box, 14, 14);
        QFont font = AppTheme::font(13, current ? 800 : 600);
        const QFontMetrics metrics(font);
        const int iconSize = 18;
        // The 28 px are the 6 px gap between icon and text plus 22 px of side margin. At a width
        // of 120 the text gets at most 120 - 18 - 28 = 74 px, the group is at most 18 + 6 + 74 =
        // 98 px wide, and at least 11 px stay free on either side.
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - iconSize - 28);
        const int total = iconSize + 6 + metrics.horizontalAdvance(shown);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int start = (width() - total) / 2;
        // The painter does not mirror by itself, so both rectangles are worked out for each
        // direction. With the widths above, right to left puts the text at 11 to 85 and the icon
        // at 91 to 109; left to right puts the icon at 11 and the text at 35.
        const QRect iconRect(rtl ? width() - start - iconSize : start, (height() - iconSize) / 2, iconSize, iconSize);
        icons().paint(painter, iconRect, icon, color);
        const QRect textRect(rtl ? start : start + iconSize + 6, 0, total - iconSize - 6, height());
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignHCenter, shown);
    }

private:
    QString icon;
    bool current;
};

// Makes one card of the results list. In top-up mode the second line carries the id and the
// balance, otherwise the id alone, so a sender is not shown another user's balance. The card keeps
// the tap handler; a change of selection is shown by building new cards, not by updating this one.
QWidget* resultRow(const Json& record, bool selected, bool topupMode, const AppLocalizer& texts,
                   std::function<void()> onTap, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("searchResultRow"));
    card->setShadowLevel(PelveraShadowLevel::none);
    card->setColor(selected ? AppTheme::selectedFill : QColor(Qt::white));
    card->setBorderColor(selected ? AppTheme::primaryTeal : AppTheme::line);
    card->setPadding(QMargins(12, 10, 12, 10));
    auto* body = new QWidget(card);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(tintedIcon(selected ? "check"_icon : "person"_icon, AppTheme::primaryTeal, 36,
                              selected ? 0.14 : 0.0, body));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(AppTheme::label(usernameOf(record), {14.5, 800, AppTheme::ink, 0}, body));
    const QString id = isolate(walletText(record, "id"));
    const QString second =
        topupMode ? texts.tr(key("090"), {{QStringLiteral("id"), id},
                                          {QStringLiteral("balance"), CurrencyFormatter::ils(walletNumber(record, "balance"))}})
                  : texts.tr(key("089"), {{QStringLiteral("id"), id}});
    lines->addWidget(AppTheme::label(second, {12.5, 500, AppTheme::mutedText, 0}, body));
    row->addLayout(lines, 1);
    card->setChild(body);
    card->setOnTap(std::move(onTap));
    return card;
}

} // namespace

// The base class is initialised first, so it reads the workspace pointer before the member takes
// it over by move. The starting tab is read from the options member, not from the moved parameter,
// so options has to stay declared ahead of tab in the class.
UserAmountPage::UserAmountPage(UserAmountOptions givenOptions, QPointer<QWidget> workspace, Result result)
    : WalletSubpage(QString(), workspace.data()), options(std::move(givenOptions)), workspace(std::move(workspace)),
      result(std::move(result)), tab(options.enablePhoneLookup ? phoneTab : searchTab)
{
    setObjectName(QStringLiteral("userAmountPage"));
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);

    // Header
    auto* header = new PelveraCard(content);
    auto* headerBody = new QWidget(header);
    auto* headerRow = new QHBoxLayout(headerBody);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(tintedIcon("send"_icon, AppTheme::primaryTeal, 48, 0.12, headerBody));
    auto* headerText = new QVBoxLayout;
    headerTitle = walletLabel(QString(), {18, 800, AppTheme::ink, 0}, headerBody);
    headerText->addWidget(headerTitle);
    // The local layout has the same name as the member label, hence the explicit this-> here and
    // below.
    this->headerText = walletLabel(QString(), {13, 500, AppTheme::mutedText, 0}, headerBody);
    headerText->addWidget(this->headerText);
    headerRow->addLayout(headerText, 1);
    header->setChild(headerBody);
    column->addWidget(header);

    // Lookup tabs
    if (options.enablePhoneLookup) {
        tabsRow = new QWidget(content);
        auto* tabs = new QHBoxLayout(tabsRow);
        tabs->setContentsMargins(0, 0, 0, 0);
        tabs->setSpacing(8);
        // The position in this list is the tab's value: it is compared with tab and passed to
        // chooseTab(). The order must therefore match the tab constants and the key list in
        // retranslate().
        const QList<std::pair<QString, const char*>> entries{
            {"search"_icon, "132"}, {"phone"_icon, "133"}, {"person"_icon, "134"}};
        for (int i = 0; i < entries.size(); ++i) {
            // The label starts empty, as do most texts in this constructor; retranslate() fills
            // them in once everything exists.
            auto* button = new LookupTab(entries[i].first, QString(), i == tab, tabsRow);
            button->setObjectName(QStringLiteral("lookupTab%1").arg(i));
            connect(button, &QAbstractButton::clicked, this, [this, i] { chooseTab(i); });
            tabButtons.append(button);
            tabs->addWidget(button, 1);
        }
        column->addWidget(tabsRow);
    }

    // Name search
    searchSection = new QWidget(content);
    auto* searchColumn = new QVBoxLayout(searchSection);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->setSpacing(8);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    searchInput = new FormField(QString(), "search"_icon, searchSection);
    searchInput->setObjectName(QStringLiteral("searchField"));
    // Return starts a search even while one is running, when the button has no handler. The
    // sequence number in performSearch() deals with the overlap.
    connect(searchInput->lineEdit(), &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(performSearch()); });
    searchRow->addWidget(searchInput, 1);
    // No press handler is set here, because refresh() sets or removes it according to whether a
    // search is running.
    searchButton = new PelveraButton(QString(), searchSection);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setButtonIcon("search"_icon);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    searchColumn->addLayout(searchRow);
    searchError = walletErrorLabel(searchSection);
    searchColumn->addWidget(searchError);
    column->addWidget(searchSection);

    // Phone lookup
    if (options.enablePhoneLookup) {
        phoneSection = new PelveraCard(content);
        auto* phoneBody = new QWidget(phoneSection);
        auto* phoneColumn = new QVBoxLayout(phoneBody);
        phoneColumn->setContentsMargins(0, 0, 0, 0);
        phoneColumn->setSpacing(10);
        auto* phoneHead = new QHBoxLayout;
        phoneHead->addWidget(tintedIcon("phone"_icon, AppTheme::primaryTeal, 40, 0.12, phoneBody));
        auto* phoneTitles = new QVBoxLayout;
        phoneHeading = walletHeading(QString(), phoneBody);
        phoneTitles->addWidget(phoneHeading);
        phoneHint = walletLabel(QString(), {13, 500, AppTheme::mutedText, 0}, phoneBody);
        phoneTitles->addWidget(phoneHint);
        phoneHead->addLayout(phoneTitles, 1);
        phoneColumn->addLayout(phoneHead);
        auto* phoneRow = new QHBoxLayout;
        phoneRow->setSpacing(10);
        countryField = new CountrySelectorField(dialCode, texts.tr(key("084")), true, phoneBody);
        countryField->setFixedWidth(156);
        connect(countryField, &CountrySelectorField::changed, this, [this](const QString& code) { setDialCode(code); });
        phoneRow->addWidget(countryField, 0, Qt::AlignBottom);
        phoneInput = new FormField(QString(), "phone"_icon, phoneBody);
        phoneInput->setObjectName(QStringLiteral("phoneField"));
        phoneInput->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        phoneRow->addWidget(phoneInput, 1);
        verifyButton = new PelveraButton(texts.tr(key("088")), phoneBody);
        verifyButton->setObjectName(QStringLiteral("verifyButton"));
        verifyButton->setOutlined(true);
        verifyButton->setButtonWidth(140);
        verifyButton->setOnPressed([this] { ErrorHooks::detach(performPhoneLookup()); });
        phoneRow->addWidget(verifyButton, 0, Qt::AlignBottom);
        phoneColumn->addLayout(phoneRow);
        lookupLabel = walletLabel(QString(), {13.5, 700, AppTheme::danger, 0}, phoneBody);
        lookupLabel->setObjectName(QStringLiteral("lookupMessage"));
        phoneColumn->addWidget(lookupLabel);
        static_cast<PelveraCard*>(phoneSection)->setChild(phoneBody);
        column->addWidget(phoneSection);
    }

    // Results
    resultsSection = new QWidget(content);
    auto* resultsColumn = new QVBoxLayout(resultsSection);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsHeading = walletHeading(QString(), resultsSection);
    resultsColumn->addWidget(resultsHeading);
    auto* resultsScroll = new QScrollArea(resultsSection);
    resultsScroll->setWidgetResizable(true);
    resultsScroll->setFrameShape(QFrame::NoFrame);
    // A long list scrolls inside this height instead of pushing the amount and the buttons far
    // down the page.
    resultsScroll->setMaximumHeight(240);
    auto* resultsHolder = new QWidget;
    // The layout is installed on the holder, which is how rebuildResults() gets the parent for new
    // rows through parentWidget().
    resultsList = new QVBoxLayout(resultsHolder);
    resultsList->setContentsMargins(0, 0, 0, 0);
    resultsList->setSpacing(10);
    resultsScroll->setWidget(resultsHolder);
    resultsColumn->addWidget(resultsScroll);
    column->addWidget(resultsSection);

    // Recipient
    recipientSection = new QWidget(content);
    // The layout installs itself on the section, and rebuildRecipient() gets it back through
    // layout(), so no member is kept for it.
    new QVBoxLayout(recipientSection);
    recipientSection->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(recipientSection);

    // Amount
    auto* amountCard = new PelveraCard(content);
    auto* amountBody = new QWidget(amountCard);
    auto* amountColumn = new QVBoxLayout(amountBody);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(10);
    amountHeading = walletHeading(QString(), amountBody);
    amountColumn->addWidget(amountHeading);
    amountInput = new FormField(QString(), "payments"_icon, amountBody);
    amountInput->setObjectName(QStringLiteral("amountField"));
    amountInput->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountInput->setHelperText(QString());
    amountColumn->addWidget(amountInput);
    // The caption label comes back through the last argument, so that retranslate() can set its
    // text later.
    notesInput = addNotesField(amountColumn, QString(), amountBody, &notesCaption);
    amountCard->setChild(amountBody);
    column->addWidget(amountCard);

    bottomError = walletErrorLabel(content);
    column->addWidget(bottomError);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    cancelButton = new PelveraButton(QString(), content);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setOutlined(true);
    cancelButton->setButtonWidth(PelveraButton::fullWidth);
    // Cancelling closes without writing to the result, so whoever opened the page finds it as it
    // was.
    cancelButton->setOnPressed([this] { close(); });
    actionButton = new PelveraButton(QString(), content);
    actionButton->setObjectName(QStringLiteral("actionButton"));
    actionButton->setButtonWidth(PelveraButton::fullWidth);
    actionButton->setOnPressed([this] { submit(); });
    buttons->addWidget(cancelButton, 1);
    buttons->addWidget(actionButton, 1);
    column->addLayout(buttons);
    column->addStretch(1);

    setBody(walletPageBody(content, 720, this));
    // Pushed without a route: it gives its texts again on a change of language, what was typed,
    // found and chosen staying as it is.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    // This must stay last: retranslate() writes to the widgets built above without checking most
    // of them for null.
    redraw->now();
}

// Sets the fixed captions in the current language. The title, fee summary, notes label and action
// label come from the caller's texts function, and are empty if none was given. It ends in
// refresh() because messages, result rows and the recipient panel hold translated text too.
void UserAmountPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    const UserAmountOptions::Texts caller = options.texts ? options.texts(texts) : UserAmountOptions::Texts{};
    setTitle(caller.title);
    headerTitle->setText(caller.title);
    headerText->setText(texts.tr(key(options.enablePhoneLookup ? "128" : "079")));
    const char* const tabKeys[] = {"132", "133", "134"};
    for (int i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setText(texts.tr(key(tabKeys[i])));
    searchInput->setCaption(texts.tr(key("080")));
    searchButton->setLabel(texts.tr(key("082")));
    if (phoneSection) {
        phoneHeading->setText(texts.tr(key("083")));
        phoneHint->setText(texts.tr(key("129")));
        countryField->setLabel(texts.tr(key("084")));
        phoneInput->setCaption(texts.tr(key("085")));
    }
    resultsHeading->setText(texts.tr(key("130")));
    amountHeading->setText(texts.tr(key("108")));
    amountInput->setCaption(texts.tr(key("093")));
    amountInput->setHelperText(caller.feeSummary);
    notesCaption->setText(caller.notesLabel);
    cancelButton->setLabel(texts.tr(key("069")));
    actionButton->setLabel(caller.actionLabel);
    refresh();
}

// Wraps a text that is already final, such as one from the service. It ignores the localizer, so
// it reads the same after a language change.
UserAmountPage::Message UserAmountPage::given(const QString& text)
{
    return [text](const AppLocalizer&) { return text; };
}

// Keeps the key and not the text, so the message is translated anew each time it is shown. Only
// the pointer is captured: pass a string literal or something else that outlives the message.
UserAmountPage::Message UserAmountPage::keyed(const char* which)
{
    return [which](const AppLocalizer& texts) { return texts.tr(key(which)); };
}

// An empty function means there is no error. Otherwise the text is produced on each call, in the
// language of that moment.
std::optional<QString> UserAmountPage::errorText() const
{
    return error ? std::optional<QString>(error(loc(this))) : std::nullopt;
}

std::optional<QString> UserAmountPage::lookupMessage() const
{
    return lookup ? std::optional<QString>(lookup(loc(this))) : std::nullopt;
}

// Keeps the stored code, which performPhoneLookup() sends, in step with the country picker, if
// there is one.
void UserAmountPage::setDialCode(const QString& code)
{
    dialCode = code;
    if (countryField)
        countryField->setSelectedDialCode(code);
}

// Searches users by the typed name. A blank field makes no request: it drops the results and the
// selection and shows a message instead.
QCoro::Task<void> UserAmountPage::performSearch()
{
    const QString query = searchInput->text().trimmed();
    if (query.isEmpty()) {
        found.clear();
        selection.reset();
        error = keyed("073");
        refresh();
        co_return;
    }
    // A later search replaces an earlier one still on its way.
    const int sequence = ++searchSequence;
    searching = true;
    error = nullptr;
    refresh();
    // The guard is taken before the first suspension, as the page may be closed while the request
    // is on its way.
    LiveGuard self(this);
    std::exception_ptr failure;
    JsonRecords rows;
    try {
        ApiService client;
        rows = co_await client.searchUsers(query);
    } catch (...) {
        // The failure is only stored here, so that success and failure both pass the check below
        // before any member is touched.
        failure = std::current_exception();
    }
    // The guard is tested first because the other two conditions read members of the page. If
    // search 1 answers after search 2 has started, 1 no longer equals searchSequence and the
    // answer is dropped; searching stays set until search 2 ends.
    if (!self || !workspace || sequence != searchSequence)
        co_return;
    searching = false;
    if (failure) {
        error = given(ErrorMessageService::sanitize(ErrorValue(failure)));
    } else {
        found = rows;
        // New results cancel the old choice, so submit() cannot use a person who is no longer in
        // the list.
        selection.reset();
        // A single match is chosen without a tap, and the transfer moves straight on to the
        // recipient tab. With none or several, the tab stays as it is.
        if (found.size() == 1) {
            selection = found.first();
            if (options.enablePhoneLookup)
                tab = recipientTab;
        }
        if (found.isEmpty())
            error = keyed("074");
        else
            error = nullptr;
    }
    refresh();
}

// Looks up one user by the phone number and the chosen dial code. There is no sequence number as
// in performSearch(): while checking is set, refresh() takes the handler off the button that
// starts this.
QCoro::Task<void> UserAmountPage::performPhoneLookup()
{
    if (!phoneInput)
        co_return;
    const QString phone = phoneInput->text().trimmed();
    if (phone.isEmpty()) {
        lookup = keyed("075");
        refresh();
        co_return;
    }
    checking = true;
    lookup = nullptr;
    refresh();
    LiveGuard self(this);
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        answer = co_await client.lookupUserByPhone(phone, dialCode, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !workspace)
        co_return;
    checking = false;
    if (failure) {
        lookup = given(ErrorMessageService::sanitize(ErrorValue(failure)));
    } else if (const Json* user = json::find(answer, "user");
               json::find(answer, "exists") && *json::find(answer, "exists") == true && user && user->is_object()) {
        selection = *user;
        // Rows left from an earlier name search are removed, as they need not contain the person
        // just found.
        found.clear();
        error = nullptr;
        lookup = keyed("076");
        tab = recipientTab;
    } else {
        // The number belongs to nobody known, so an earlier choice is dropped as well. The
        // service's own message is preferred, with a translated one as fallback.
        selection.reset();
        const std::optional<QString> message = json::qtext(json::find(answer, "message"));
        lookup = message ? given(*message) : keyed("077");
    }
    refresh();
}

// Runs when a result row is tapped. An index outside the found list is ignored.
void UserAmountPage::chooseResult(int index)
{
    if (index < 0 || index >= found.size())
        return;
    selection = found[index];
    if (options.enablePhoneLookup)
        tab = recipientTab;
    refresh();
}

// Switching tabs clears both messages but keeps the results, the selection and the typed text, so
// the user can look around and return to the same recipient.
void UserAmountPage::chooseTab(int value)
{
    tab = value;
    error = nullptr;
    lookup = nullptr;
    refresh();
}

// Checks the recipient first, then the amount, and shows one message at a time. The page stays
// open until both are valid.
void UserAmountPage::submit()
{
    if (!selection) {
        // The wording depends on where the user stands: "094" on the search or phone tab of a
        // transfer, "095" on the recipient tab and in top-up mode.
        error = keyed(options.enablePhoneLookup && tab != recipientTab ? "094" : "095");
        refresh();
        return;
    }
    const double amount = typedAmount(amountInput->text());
    // Written as a negation so that NaN is refused too: NaN > 0 is false, just as for 0 or -5.
    if (!(amount > 0)) {
        error = given(QStringLiteral("أدخل مبلغًا صحيحًا قبل المتابعة."));
        refresh();
        return;
    }
    *result = UserAmountResult{json::qtext(json::find(*selection, "id")).value_or(QString()), amount,
                               notesInput->toPlainText().trimmed()};
    close();
}

// Brings every state-dependent widget in line with the fields. Methods that change the tab,
// selection, results, messages or busy flags must call it afterwards, or the page keeps showing
// the old state.
void UserAmountPage::refresh()
{
    const AppLocalizer texts = loc(this);
    const bool transfer = options.enablePhoneLookup;
    for (int i = 0; i < tabButtons.size(); ++i)
        static_cast<LookupTab*>(tabButtons[i])->setCurrent(i == tab);
    // Top-up has no tabs, so its search is always visible; in a transfer it shows only on its own
    // tab.
    searchSection->setVisible(!transfer || tab == searchTab);
    searchButton->setLoading(searching);
    // An empty function removes the handler, so pressing the button during a search does nothing.
    searchButton->setOnPressed(searching ? std::function<void()>() : [this] { ErrorHooks::detach(performSearch()); });
    const std::optional<QString> shownError = errorText();
    setErrorText(searchError, shownError);
    if (phoneSection) {
        phoneSection->setVisible(tab == phoneTab);
        verifyButton->setLoading(checking);
        verifyButton->setLabel(texts.tr(key(checking ? "086" : "088")));
        verifyButton->setOnPressed(checking ? std::function<void()>() : [this] { ErrorHooks::detach(performPhoneLookup()); });
        const std::optional<QString> shownLookup = lookupMessage();
        lookupLabel->setText(shownLookup.value_or(QString()));
        lookupLabel->setVisible(shownLookup.has_value());
        AppTheme::styleLabel(lookupLabel, {13.5, 700, selection ? AppTheme::success : AppTheme::danger, 0});
    }
    // The transfer shows the error a second time under the amount, where the action button is.
    setErrorText(bottomError, transfer ? shownError : std::nullopt);
    rebuildResults();
    rebuildRecipient();
}

// Throws the rows away and builds them again from the found list. Each row's tap handler holds its
// index, which stays right because the rows are rebuilt whenever that list changes.
void UserAmountPage::rebuildResults()
{
    while (QLayoutItem* item = resultsList->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both are released. The widget goes
        // by deleteLater() because this can run from the tap handler of one of these very rows,
        // which must return before its card is destroyed.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    resultsSection->setVisible(!found.isEmpty());
    const AppLocalizer texts = loc(this);
    const QString selectedId = selection ? json::qtext(json::find(*selection, "id")).value_or(QString()) : QString();
    for (int i = 0; i < found.size(); ++i) {
        // The selected row is recognised by its id and not by its position, since the selection is
        // kept apart from the list.
        const bool isSelected = selection && json::qtext(json::find(found[i], "id")).value_or(QString()) == selectedId;
        resultsList->addWidget(resultRow(found[i], isSelected, !options.enablePhoneLookup, texts,
                                         [this, i] { chooseResult(i); }, resultsList->parentWidget()));
    }
}

// Empties the section before deciding whether to show it, so a hidden section keeps no old
// recipient.
void UserAmountPage::rebuildRecipient()
{
    QLayout* layout = recipientSection->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // A transfer shows the panel whenever its tab is open, even with nobody chosen. Top-up shows
    // it only once there is a selection.
    const bool shown = options.enablePhoneLookup ? tab == recipientTab : selection.has_value();
    recipientSection->setVisible(shown);
    if (!shown)
        return;
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard(recipientSection);
    card->setObjectName(QStringLiteral("recipientPanel"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Reached only in a transfer, where the recipient tab can be opened before anyone is chosen;
    // it then shows a placeholder.
    if (!selection) {
        column->addWidget(walletHeading(texts.tr(key("134")), body));
        column->addWidget(walletLabel(texts.tr(key("135")), {13, 500, AppTheme::mutedText, 0}, body));
    } else {
        auto* top = new QHBoxLayout;
        top->addWidget(tintedIcon("person"_icon, AppTheme::primaryTeal, 40, 0.12, body));
        auto* names = new QVBoxLayout;
        names->addWidget(AppTheme::label(texts.tr(key("091")), {12.5, 600, AppTheme::mutedText, 0}, body));
        QLabel* name = AppTheme::label(usernameOf(*selection), {16, 800, AppTheme::ink, 0}, body);
        name->setObjectName(QStringLiteral("recipientName"));
        names->addWidget(name);
        top->addLayout(names, 1);
        QLabel* badge = AppTheme::label(texts.tr(key("131")), {12, 800, AppTheme::success, 0}, body);
        badge->setStyleSheet(QStringLiteral("background: #DCFCE7; border-radius: 10px; padding: 4px 10px;"));
        top->addWidget(badge, 0, Qt::AlignTop);
        column->addLayout(top);
        column->addWidget(AppTheme::label(texts.tr(key("092")), {12.5, 600, AppTheme::mutedText, 0}, body));
        const QString whatsapp = walletText(*selection, "whatsapp");
        // A missing or blank number is not formatted and adds no line.
        if (!whatsapp.trimmed().isEmpty())
            column->addWidget(AppTheme::label(isolate(PhoneNumberService::localDisplay(whatsapp)),
                                              {14, 700, AppTheme::ink, 0}, body));
    }
    card->setChild(body);
    layout->addWidget(card);
}

} // namespace pelvora
