#include "app/cards/issue/print_request_page.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/number_text.h"
#include "app/cards/issue/card_print_requests_model.h"
#include "app/cards/issue/print_request_tiles.h"
#include "app/cards/issue/print_target_users_page.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/core/bidi_text.h"
#include "app/core/user_display_name.h"
#include "app/services/navigator.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/contact_info_service.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/highlight_fade.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/window_width_watch.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QLabel>
#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(number); }

// A type tile goes between its plain and its selected look over 180 ms, on the clock so a test
// can step it.
void animateHighlight(PelveraCard* tile, qreal from, qreal to)
{
    fadeHighlight(tile, from, to, [tile](qreal t) {
        tile->setBorderColor(mixColors(AppTheme::line, AppTheme::primaryTeal, t));
        tile->setColor(mixColors(Qt::white, AppTheme::selectedFill, t));
    });
}

// A numbered step of the form: the number in a circle, the step's title and what it asks for.
QWidget* stepHeader(int number, const QString& title, const QString& subtitle)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("stepHeader"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 6, 0, 0);
    line->setSpacing(10);
    auto* badge = AppTheme::label(QString::number(number), {14, 800, QColor(Qt::white), 1.0}, header);
    badge->setObjectName(QStringLiteral("stepNumber"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(30, 30);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:15px;").arg(AppTheme::primaryTeal.name()));
    line->addWidget(badge, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* heading = AppTheme::label(title, AppTheme::sectionTitle(), header);
    heading->setObjectName(QStringLiteral("stepTitle"));
    words->addWidget(heading);
    auto* note = AppTheme::label(subtitle, AppTheme::caption(), header);
    note->setObjectName(QStringLiteral("stepSubtitle"));
    note->setWordWrap(true);
    words->addWidget(note);
    line->addLayout(words, 1);
    return header;
}

} // namespace

PrintRequestPage::PrintRequestPage(CardPrintRequestsModel* owner, QWidget* parent)
    : QWidget(parent), model(owner), fields(owner->rules())
{
    useReadingOrderFocus(this);
    highlightedType = fields.cardType();
    setObjectName(QStringLiteral("printRequestPage"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    // Leaving by the back button is a cancel, also while a send runs (its result is then dropped).
    backButton = addScanBackButton(page, QString(), [this] { emit cancelled(); });
    connect(owner, &CardPrintRequestsModel::changed, this, [this] {
        // A reload of the screen changes the rules, not the offered types.
        if (model) {
            fields.setRules(model->rules());
            refreshCharges();
        }
    });
    redraw = new PageRedraw(this, [this] { rebuild(); });
    redraw->now(page);
}

QLineEdit* PrintRequestPage::field(const QString& name, const QString& label, QString* value, QVBoxLayout* into)
{
    into->addWidget(AppTheme::label(label, AppTheme::mutedLabel()));
    auto* edit = new QLineEdit(*value);
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, this, [this, value](const QString& text) {
        *value = text;
        refreshCharges();
    });
    into->addWidget(edit);
    return edit;
}

QPlainTextEdit* PrintRequestPage::multiLineField(const QString& name, const QString& label, QString* value, QVBoxLayout* into,
                                                 int minLines, int maxLines)
{
    into->addWidget(AppTheme::label(label, AppTheme::mutedLabel()));
    auto* edit = new QPlainTextEdit(*value);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    // Paragraphs in the page's direction: Arabic notes start at the right.
    QTextOption option = edit->document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    // The plain text layout takes the alignment as absolute: the start side is named outright.
    option.setAlignment(Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    edit->document()->setDefaultTextOption(option);
    // Grows with its text from `minLines` to `maxLines`, then scrolls.
    const auto fit = [edit, minLines, maxLines] {
        const int lines = std::clamp(int(edit->document()->size().height()), minLines, maxLines);
        const QMargins margins = edit->contentsMargins();
        edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + int(2 * edit->document()->documentMargin())
                             + margins.top() + margins.bottom() + 4);
    };
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, value, fit] {
        *value = edit->toPlainText();
        fit();
        refreshCharges();
    });
    connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit, fit);
    fit();
    into->addWidget(edit);
    return edit;
}

PelveraCard* PrintRequestPage::typeTile(const QString& type, const AppLocalizer& texts)
{
    auto* tile = new PelveraCard;
    tile->setObjectName(QStringLiteral("type_") + type);
    animateHighlight(tile, type == highlightedType ? 1 : 0, type == fields.cardType() ? 1 : 0);
    tile->contentLayout()->addWidget(new IconBadge(PrintRequestRules::cardTypeIcon(type), AppTheme::primaryTeal,
                                                   AppTheme::selectedFill, 36, 10, tile),
                                     0, Qt::AlignLeading);
    // A type's name may take two lines of the tile ("Appointment ticket"), never be cut.
    QLabel* name = AppTheme::label(texts.tr(PrintRequestRules::cardTypeLabelKey(type)), AppTheme::sectionTitle(), tile);
    name->setObjectName(QStringLiteral("typeName"));
    name->setWordWrap(true);
    tile->contentLayout()->addWidget(name);
    auto* description = AppTheme::label(texts.tr(PrintRequestRules::cardTypeDescriptionKey(type)), AppTheme::caption(), tile);
    description->setWordWrap(true);
    tile->contentLayout()->addWidget(description);
    tile->setOnTap([this, type] {
        fields.selectType(type);
        redraw->request();
    });
    return tile;
}

void PrintRequestPage::rebuild()
{
    const AppLocalizer texts = loc(this);
    page->setTitle(texts.tr(key("007")));
    backButton->setToolTip(texts.tr(QStringLiteral("shared.back")));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("printRequestContent"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    const PrintRequestRules& rules = fields.rules();
    if (rules.isSubUser()) {
        auto* policy = AppTheme::label(rules.subUserPrintLimitMessage(texts), AppTheme::body());
        policy->setWordWrap(true);
        column->addWidget(policy);
    }

    const qsizetype typeCount = fields.printableTypes().size();
    if (typeCount == 1) {
        column->addWidget(stepHeader(1, texts.text(QStringLiteral("نوع البطاقة"), QStringLiteral("Card type")),
                                     texts.text(QStringLiteral("تم تحديد النوع المتاح لحسابك."),
                                                QStringLiteral("The available type for your account is selected."))));
        // Nothing to choose: the one type in a box, its icon and label.
        const QString type = fields.cardType();
        auto* box = new PelveraCard;
        box->setObjectName(QStringLiteral("type_") + type);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new IconBadge(PrintRequestRules::cardTypeIcon(type), AppTheme::primaryTeal, AppTheme::selectedFill, 36, 10, box));
        line->addWidget(AppTheme::label(texts.tr(PrintRequestRules::cardTypeLabelKey(type)), AppTheme::sectionTitle(), box), 1);
        box->contentLayout()->addLayout(line);
        column->addWidget(box);
    } else if (typeCount > 1) {
        column->addWidget(stepHeader(1, texts.text(QStringLiteral("نوع البطاقة"), QStringLiteral("Card type")),
                                     texts.text(QStringLiteral("اختر نوع البطاقات التي تريد طلب طباعتها."),
                                                QStringLiteral("Choose the type of cards you want to print."))));
        column->addWidget(AppTheme::label(texts.tr(key("008")), AppTheme::mutedLabel()));
        QList<PelveraCard*> tiles;
        for (const QString& type : fields.printableTypes())
            tiles.append(typeTile(type, texts));
        highlightedType = fields.cardType();
        // In wrapping lines, 198 wide; from a window narrower than 560 each tile takes the column's width.
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("typeTiles"));
        for (PelveraCard* tile : tiles)
            tile->setParent(row);
        // Laid out again only when the window crosses the mark.
        const auto fit = [row, tiles, placedNarrow = std::make_shared<std::optional<bool>>()] {
            const bool narrow = row->window()->width() < 560;
            if (*placedNarrow == narrow)
                return;
            *placedNarrow = narrow;
            placeTiles(row, tiles, narrow ? std::nullopt : std::optional<int>(198), 10);
        };
        fit();
        new WindowWidthWatch(row, fit);
        column->addWidget(row);
    }
    if (fields.isBalanceType() && rules.mustCreatePrivateBalanceCards(fields.cardType())) {
        auto* notice = AppTheme::label(QStringLiteral("سيتم إنشاء البطاقة كخاصة فقط لهذا الحساب. البطاقات العامة تحتاج صلاحية إدارية أو صلاحية إدارة طلبات الطباعة."),
                                       AppTheme::body());
        notice->setWordWrap(true);
        column->addWidget(notice);
    }

    column->addWidget(stepHeader(2, texts.text(QStringLiteral("بيانات الطلب"), QStringLiteral("Request details")),
                                 texts.text(QStringLiteral("حدد قيمة البطاقة والكمية قبل الانتقال إلى الخيارات الإضافية."),
                                            QStringLiteral("Set the card value and quantity before optional details."))));
    QLineEdit* value = field(QStringLiteral("valueField"), texts.tr(fields.isBalanceType() ? key("012") : key("011")),
                             &fields.valueText, column);
    value->setEnabled(fields.isBalanceType());
    field(QStringLiteral("quantityField"), texts.tr(key("013")), &fields.quantityText, column);
    column->addWidget(AppTheme::label(texts.tr(key("095"), {{QStringLiteral("count"),
                                                             QString::number(rules.minimumCardQuantity())}}),
                                      AppTheme::caption()));
    auto* summary = new PelveraCard;
    summary->setObjectName(QStringLiteral("chargeSummary"));
    summary->contentLayout()->addWidget(AppTheme::label(texts.tr(key("103")), AppTheme::sectionTitle(), summary));
    chargeSummary = AppTheme::label(QString(), AppTheme::body(), summary);
    chargeSummary->setObjectName(QStringLiteral("chargeRows"));
    chargeSummary->setWordWrap(true);
    summary->contentLayout()->addWidget(chargeSummary);
    column->addWidget(summary);

    if (!fields.isBalanceType()) {
        const QString type = fields.cardType();
        column->addWidget(stepHeader(3, texts.text(QStringLiteral("المستفيدون والتفاصيل"), QStringLiteral("Recipients and details")),
                                     texts.text(QStringLiteral("أضف المستفيدين والبيانات المطلوبة لهذا النوع فقط."),
                                                QStringLiteral("Add recipients and only the details required for this type."))));
        auto* notice = new PelveraCard;
        notice->setObjectName(QStringLiteral("privateCardNotice"));
        notice->setColor(AppTheme::withAlpha(AppTheme::amber, 0.10));
        notice->setBorderColor(AppTheme::withAlpha(AppTheme::amber, 0.45));
        notice->contentLayout()->addWidget(AppTheme::label(texts.tr(key("078")), AppTheme::sectionTitle(), notice));
        auto* noticeText = AppTheme::label(texts.tr(key("079")), AppTheme::body(), notice);
        noticeText->setWordWrap(true);
        notice->contentLayout()->addWidget(noticeText);
        column->addWidget(notice);
        field(QStringLiteral("phoneField"), texts.tr(key("080")), &fields.phoneText, column);
        auto* add = new PelveraButton(texts.tr(key("081")));
        add->setObjectName(QStringLiteral("addPhoneButton"));
        add->setOutlined(true);
        add->setOnPressed([this] { addAllowedPhone(); });
        column->addWidget(add);
        // One removable chip per listed number and per chosen user, in a wrapping column.
        QList<QWidget*> chips;
        for (const QString& phone : fields.allowedPhones())
            // Left to right even in Arabic, so the plus stays in front of the digits.
            chips.append(removableChip(isolateLeftToRight(phone), QStringLiteral("phoneChip"), this, [this, phone] {
                // A chip's removal already runs after its press (queued): the page is drawn at once.
                fields.removePhone(phone);
                redraw->now(page);
            }, content));
        for (const Json& user : fields.chosenUsers()) {
            const QString id = json::qtext(json::find(user, "id")).value_or(QString());
            chips.append(removableChip(UserDisplayName::fromMap(user, id), QStringLiteral("userChip"), this, [this, id] {
                fields.removeUser(id);
                redraw->now(page);
            }, content));
        }
        for (QWidget* chip : chips)
            column->addWidget(chip, 0, Qt::AlignLeading);
        auto* pick = new PelveraButton(texts.tr(fields.chosenUsers().isEmpty() ? key("082") : key("083")));
        pick->setObjectName(QStringLiteral("pickUsersButton"));
        pick->setOutlined(true);
        pick->setOnPressed([this] { pickPrintTargetUsers(); });
        column->addWidget(pick);
        field(QStringLiteral("titleField"),
              texts.tr(type == QLatin1String("appointment") ? key("084") : type == QLatin1String("queue") ? key("085") : key("086")),
              &fields.title, column);
        if (type == QLatin1String("appointment")) {
            // Free texts: the hints only show the expected form.
            field(QStringLiteral("startsAtField"), texts.tr(key("087")), &fields.startsAt, column)
                ->setPlaceholderText(QStringLiteral("2026-05-01 09:00"));
            field(QStringLiteral("endsAtField"), texts.tr(key("088")), &fields.endsAt, column)
                ->setPlaceholderText(QStringLiteral("2026-05-01 09:30"));
        }
        if (type == QLatin1String("appointment") || type == QLatin1String("queue"))
            field(QStringLiteral("locationField"), texts.tr(key("089")), &fields.location, column);
        field(QStringLiteral("validFromField"), texts.tr(key("090")), &fields.validFrom, column)
            ->setPlaceholderText(isolateDateTimes(texts.tr(key("091"))));
        field(QStringLiteral("validUntilField"), texts.tr(key("092")), &fields.validUntil, column)
            ->setPlaceholderText(isolateDateTimes(texts.tr(key("093"))));
        multiLineField(QStringLiteral("descriptionField"), texts.tr(key("094")), &fields.description, column, 2, 3);
    }
    // Tickets have a step of their own for recipients and details; balance cards go on to the notes.
    column->addWidget(stepHeader(fields.isBalanceType() ? 3 : 4,
                                 texts.text(QStringLiteral("الملاحظات والتأكيد"), QStringLiteral("Notes and confirmation")),
                                 texts.text(QStringLiteral("راجع التكلفة ثم أرسل الطلب بعد التحقق الأمني."),
                                            QStringLiteral("Review the cost and submit after security confirmation."))));
    multiLineField(QStringLiteral("notesField"), texts.tr(key("014")), &fields.notes, column, 2, 4);

    auto* buttons = new QHBoxLayout;
    cancelButton = new PelveraButton(texts.tr(key("015")));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setOutlined(true);
    cancelButton->setOnPressed([this] { emit cancelled(); });
    sendButton = new PelveraButton(texts.tr(key("017")));
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setOnPressed([this] { ErrorHooks::detach(submit()); });
    buttons->addWidget(cancelButton);
    buttons->addWidget(sendButton);
    column->addLayout(buttons);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Texts wrap instead: a narrow window never scrolls sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    page->setBody(new ResponsiveScaffoldContainer(scroll, 760, AppTheme::pagePadding(this, 18), true));
    refreshCharges();
}

void PrintRequestPage::refreshCharges()
{
    if (!chargeSummary)
        return;
    const AppLocalizer texts = loc(this);
    const PrintRequestRules::Charges c = fields.charges();
    QStringList rows{texts.tr(key("072")) + QStringLiteral(": ") + CurrencyFormatter::ils(c.valueCharge),
                     texts.tr(key("073")) + QStringLiteral(": ") + CurrencyFormatter::ils(c.issueFeeNow)};
    if (c.issueFeeOnUse > 0)
        rows.append(texts.tr(key("074")) + QStringLiteral(": ") + CurrencyFormatter::ils(c.issueFeeOnUse));
    if (c.requestFee > 0 || !(fields.rules().customFeePercent() > 0))
        rows.append(texts.tr(key("021")) + QStringLiteral(": ")
                    + (c.requestFee > 0 ? CurrencyFormatter::ils(c.requestFee) : texts.text(QStringLiteral("مجانا عرض خاص"), QStringLiteral("Free special offer"))));
    rows.append(texts.tr(key("075")) + QStringLiteral(": ") + CurrencyFormatter::ils(c.chargedNow));
    rows.append(texts.tr(c.issueFeeOnUse > 0 ? key("076") : key("077")));
    chargeSummary->setText(rows.join(QLatin1Char('\n')));
    const bool busy = model && model->busy;
    sendButton->setEnabled(!busy);
    cancelButton->setEnabled(!busy);
    sendButton->setLabel(texts.tr(busy ? key("016") : key("017")));
}

void PrintRequestPage::addAllowedPhone()
{
    const PrintRequestForm::PhoneOutcome outcome = fields.addAllowedPhone();
    if (outcome == PrintRequestForm::PhoneOutcome::NotVerified) {
        const AppLocalizer texts = loc(this);
        ErrorHooks::detach(AppAlertService::showInfo(this, texts.tr(key("071")), texts.tr(key("070"))));
        return;
    }
    if (outcome != PrintRequestForm::PhoneOutcome::Ignored)
        redraw->request();
}

void PrintRequestPage::pickPrintTargetUsers()
{
    const AppLocalizer texts = loc(this);
    if (!fields.mayPickUsers()) {
        ErrorHooks::detach(AppAlertService::showInfo(this, texts.tr(key("097")), texts.tr(key("096"))));
        return;
    }
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        return;
    auto* picker = new PrintTargetUsersPage(fields.chosenUsers());
    QPointer<QWidget> opened(picker);
    // Only the done button hands back a choice; leaving otherwise keeps the users chosen so far.
    connect(picker, &PrintTargetUsersPage::done, this, [this, navigator, opened](const QList<Json>& chosen) {
        fields.setChosenUsers(chosen);
        if (opened && navigator->currentPage() == opened)
            navigator->pop();
        redraw->request();
    });
    navigator->pushPage(picker);
}

QCoro::Task<void> PrintRequestPage::showOverLimit()
{
    LiveGuard self(this);
    const ContactInfoService::Contact contact = co_await ContactInfoService::getContactInfo();
    if (!self)
        co_return;
    const AppLocalizer texts = loc(this);
    const PrintRequestRules& rules = fields.rules();
    // Built one by one: g++ 12 mishandles a braced list of pairs inside a coroutine.
    TextParams params;
    params.append({QStringLiteral("available"), CurrencyFormatter::ils(rules.availablePrintingBalance())});
    params.append({QStringLiteral("total"), CurrencyFormatter::ils(fields.charges().chargedNow)});
    params.append({QStringLiteral("fee"), QString::fromStdString(fixedDecimals(rules.customFeePercent(), 2))});
    params.append({QStringLiteral("phone"), ContactInfoService::supportWhatsapp(contact)});
    const QString text = texts.tr(key("042"), params);
    co_await AppAlertService::showInfo(this, text, texts.tr(key("041")));
}

QCoro::Task<void> PrintRequestPage::submit()
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    if (const auto error = fields.inputError()) {
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(error->titleKey);
        TextParams params;
        params.append({QStringLiteral("count"), QString::number(error->count)});
        co_await AppAlertService::showError(this, texts.tr(error->messageKey, params), options);
        co_return;
    }
    if (fields.exceedsPrintableBalance()) {
        co_await showOverLimit();
        co_return;
    }
    CardPrintRequest request = fields.prepareRequest();
    TransferSecurityOptions security;
    security.allowOtpFallback = true;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, security);
    if (!self || !confirmation.approved)
        co_return;
    request.confirmation.otpCode = confirmation.otpCode;
    request.confirmation.securityPin = confirmation.pin;
    request.confirmation.localAuthMethod = confirmation.method;
    if (model)
        model->busy = true;
    refreshCharges();
    QString message;
    std::exception_ptr failure;
    try {
        // The page's own client: the request outlives nothing it needs if the screen goes.
        ApiService client;
        const Json answer = co_await client.requestCardPrint(request);
        message = json::qtext(json::find(answer, "message")).value_or(QString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        if (model)
            model->busy = false;
        refreshCharges();
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("006"));
        co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
        co_return;
    }
    emit sent(message.isEmpty() ? texts.tr(key("005")) : message);
}

} // namespace pelvora
