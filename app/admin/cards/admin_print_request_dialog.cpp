#include "app/admin/cards/admin_print_request_dialog.h"

#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/base/async.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace pelvora {

namespace {

// One search of one box: its answer replaces the box's list when it arrives; a failure empties it
// silently. The box may be gone by then (the dialog closed).
QCoro::Task<void> searchUsers(QPointer<UserSearchBox> box, std::shared_ptr<ApiService> api, QString text)
{
    box->searchStarted();
    QList<Json> users;
    try {
        users = co_await api->searchUsers(text);
    } catch (...) {
        users.clear();
    }
    if (!box)
        co_return;
    box->setResults(std::move(users));
    box->searchEnded();
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return AppTheme::label(text, {13, 700, AppTheme::primaryTeal, 0}, parent);
}

} // namespace

UserSearchBox::UserSearchBox(const QString& label, const QString& helper, const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(label, this));
    auto* row = new QHBoxLayout;
    input = new QLineEdit(this);
    input->setObjectName(QStringLiteral("userSearchField"));
    input->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    row->addWidget(input, 1);
    spinner = new PelveraSpinner(18, 2, this);
    spinner->hide();
    row->addWidget(spinner);
    column->addLayout(row);
    auto* explanation = AppTheme::label(helper, {12, 500, AppTheme::mutedText, 1.4}, this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    chip = new QWidget(this);
    chip->setObjectName(QStringLiteral("selectedUserChip"));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    auto* badge = new QLabel(chip);
    badge->setPixmap(icons().icon("person"_icon, AppTheme::primaryTeal).pixmap(18, 18));
    chipRow->addWidget(badge);
    chipText = AppTheme::label({}, {13, 700, AppTheme::ink, 0}, chip);
    chipText->setObjectName(QStringLiteral("selectedUserName"));
    chipRow->addWidget(chipText);
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("removeSelectedUser"));
    remove->setIcon(icons().icon("close"_icon, AppTheme::mutedText));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this] {
        setSelected(std::nullopt);
        emit cleared();
    });
    chipRow->addWidget(remove);
    chipRow->addStretch(1);
    column->addWidget(chip);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("userResults"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(150);
    resultsBox = new QWidget;
    resultsColumn = new QVBoxLayout(resultsBox);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(2);
    scroll->setWidget(resultsBox);
    column->addWidget(scroll);
    connect(input, &QLineEdit::textEdited, this, &UserSearchBox::textEdited);
    redraw();
}

void UserSearchBox::setSelected(std::optional<Json> user)
{
    chosen = std::move(user);
    redraw();
}

void UserSearchBox::setResults(QList<Json> users)
{
    found = std::move(users);
    redraw();
}

void UserSearchBox::searchStarted()
{
    ++searches;
    spinner->show();
}

void UserSearchBox::searchEnded()
{
    searches = std::max(0, searches - 1);
    spinner->setVisible(searches > 0);
}

void UserSearchBox::redraw()
{
    chip->setVisible(chosen.has_value());
    if (chosen)
        chipText->setText(UserDisplayName::fromMap(*chosen));
    admin_page::clearLayout(resultsColumn);
    for (const Json& user : found) {
        auto* entry = new QPushButton(resultsBox);
        entry->setObjectName(QStringLiteral("userResult"));
        entry->setProperty("role", QStringLiteral("text"));
        entry->setCursor(Qt::PointingHandCursor);
        const QString phone = admin_page::textOf(user, "whatsapp");
        entry->setText(phone.isEmpty() ? UserDisplayName::fromMap(user) : UserDisplayName::fromMap(user) + QLatin1Char('\n') + phone);
        connect(entry, &QPushButton::clicked, this, [this, user] { emit picked(user); });
        resultsColumn->addWidget(entry);
    }
    resultsBox->parentWidget()->parentWidget()->setVisible(!found.isEmpty());
}

double AdminPrintRequestDialog::valueFrom(const QString& text) { return json::parseDouble(text.trimmed()).value_or(0); }

int AdminPrintRequestDialog::countFrom(const QString& text)
{
    const std::optional<std::int64_t> count = json::parseInt(text.trimmed().toStdString());
    if (!count || *count < std::numeric_limits<int>::min() || *count > std::numeric_limits<int>::max())
        return 35;
    return static_cast<int>(*count);
}

AdminPrintRequestDialog::AdminPrintRequestDialog(QWidget* textContext)
    : AdminFormDialog(loc(textContext).text(QStringLiteral("إنشاء طلب طباعة إداري"), QStringLiteral("Create Admin Print Request")), {},
                      loc(textContext).tr(QStringLiteral("screens_card_print_requests_screen.015")),
                      loc(textContext).text(QStringLiteral("إنشاء الطلب"), QStringLiteral("Create request")), textContext),
      api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminPrintRequestDialog"));
    setMaximumDialogWidth(560 + 52);
    setConfirmIcon("printer"_icon);
    const AppLocalizer texts = loc(textContext);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    owner = new UserSearchBox(texts.text(QStringLiteral("صاحب البطاقات"), QStringLiteral("Card owner")),
                              texts.text(QStringLiteral("ابحث عن الحساب الذي ستصدر له البطاقات."),
                                         QStringLiteral("Search for the account that will own the cards.")),
                              QStringLiteral("ownerBox"), form);
    column->addWidget(owner);
    feePayer = new UserSearchBox(texts.text(QStringLiteral("حساب خصم رسوم الطباعة"), QStringLiteral("Printing fee payer")),
                                 texts.text(QStringLiteral("يمكن خصم رسوم الطباعة من هذا الحساب حتى لو أصبح رصيده بالسالب."),
                                            QStringLiteral("Printing fees can be deducted from this account even if its balance becomes negative.")),
                                 QStringLiteral("feePayerBox"), form);
    column->addWidget(feePayer);

    column->addWidget(fieldLabel(texts.text(QStringLiteral("نوع البطاقة"), QStringLiteral("Card type")), form));
    type = new QComboBox(form);
    type->setObjectName(QStringLiteral("cardTypeField"));
    type->addItem(texts.text(QStringLiteral("بطاقة رصيد"), QStringLiteral("Balance card")), QStringLiteral("standard"));
    type->addItem(texts.tr(QStringLiteral("shared.delivery_card_label")), QStringLiteral("delivery"));
    type->addItem(texts.text(QStringLiteral("بطاقة خاصة"), QStringLiteral("Private card")), QStringLiteral("single_use"));
    column->addWidget(type);

    auto* pair = new QHBoxLayout;
    auto* valueColumn = new QVBoxLayout;
    valueColumn->addWidget(fieldLabel(texts.text(QStringLiteral("قيمة البطاقة"), QStringLiteral("Card value")), form));
    value = new QLineEdit(QStringLiteral("0"), form);
    value->setObjectName(QStringLiteral("cardValueField"));
    value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    valueColumn->addWidget(value);
    pair->addLayout(valueColumn);
    auto* countColumn = new QVBoxLayout;
    countColumn->addWidget(fieldLabel(texts.text(QStringLiteral("عدد البطاقات"), QStringLiteral("Card count")), form));
    count = new QLineEdit(QStringLiteral("35"), form);
    count->setObjectName(QStringLiteral("cardCountField"));
    count->setInputMethodHints(Qt::ImhDigitsOnly);
    countColumn->addWidget(count);
    pair->addLayout(countColumn);
    column->addLayout(pair);

    column->addWidget(fieldLabel(texts.text(QStringLiteral("ملاحظات"), QStringLiteral("Notes")), form));
    notes = new QPlainTextEdit(form);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setTabChangesFocus(true);
    notes->setMaximumHeight(4 * QFontMetrics(notes->font()).lineSpacing() + 24);
    column->addWidget(notes);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    scroll->setMinimumWidth(std::min(560, AppTheme::windowWidth(textContext) - 80));
    scroll->setMinimumHeight(420);
    content()->addWidget(scroll);

    const auto search = [this](UserSearchBox* box, const QString& text) {
        ErrorHooks::detach(searchUsers(box, api, text.trimmed()));
    };
    connect(owner, &UserSearchBox::textEdited, this, [this, search](const QString& text) { search(owner, text); });
    connect(feePayer, &UserSearchBox::textEdited, this, [this, search](const QString& text) { search(feePayer, text); });
    connect(owner, &UserSearchBox::picked, this, [this](const Json& user) {
        owner->setSelected(user);
        if (!feePayer->selected())
            feePayer->setSelected(user);
        owner->setResults({});
        owner->field()->clear();
        updateConfirm();
    });
    connect(feePayer, &UserSearchBox::picked, this, [this](const Json& user) {
        feePayer->setSelected(user);
        feePayer->setResults({});
        feePayer->field()->clear();
    });
    connect(owner, &UserSearchBox::cleared, this, [this] { updateConfirm(); });
    updateConfirm();
}

void AdminPrintRequestDialog::readValues()
{
    read->owner = owner->selected();
    read->feePayer = feePayer->selected();
    read->cardType = type->currentData().toString();
    read->valueText = value->text();
    read->countText = count->text();
    read->notes = notes->toPlainText();
}

// Create is offered only while an owner is chosen.
void AdminPrintRequestDialog::updateConfirm()
{
    if (!owner->selected()) {
        confirmButton()->setOnPressed({});
        return;
    }
    confirmButton()->setOnPressed([this] {
        readValues();
        accept();
    });
}

} // namespace pelvora
