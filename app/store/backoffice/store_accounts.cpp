#include "app/store/backoffice/store_accounts.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/store/backoffice/store_record_table.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_local_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvora::store_screen {

Json filterParties(const Json& parties, const QString& query, const AppLocalizer& texts)
{
    const QString key = normalizeSearch(query);
    Json matching = Json::array();
    for (const Json& party : StoreLocalRules::list(parties)) {
        QStringList parts;
        for (const char* field : {"name", "phone", "type"})
            if (json::hasValue(json::find(party, field)))
                parts.append(textOf(party, field));
        parts.append(partyTypeLabel(textOf(party, "type"), texts));
        if (key.isEmpty() || normalizeSearch(parts.join(QLatin1Char(' '))).contains(key))
            matching.push_back(party);
    }
    return matching;
}

double remainingCredit(const Json& party)
{
    const double limit = numberOf(party, "creditLimit");
    return std::clamp(limit - numberOf(party, "receivableBalance"), 0.0, std::max(limit, 0.0));
}

StorePartyRequest creditLimitRequest(const Json& party, double limit)
{
    const auto optionalText = [&](const char* key) -> std::optional<QString> {
        return json::qtext(json::find(party, key));
    };
    StorePartyRequest request;
    request.debtBookCustomerId = optionalText("debtBookCustomerId");
    request.name = textOf(party, "name");
    request.phone = textOf(party, "phone");
    request.partyType = optionalText("type").value_or(QStringLiteral("customer"));
    request.creditLimit = limit;
    const std::optional<QString> id = optionalText("id");
    if (id && !id->startsWith(QLatin1String("local:")))
        request.serverId = id;
    request.clientRef = optionalText("clientRef");
    request.notes = textOf(party, "notes");
    return request;
}

namespace {

QToolButton* limitButton(const Json& party, bool withText, const AppLocalizer& texts,
                         const std::function<void(Json)>& editLimit, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("creditLimitButton"));
    button->setIcon(icons().icon("tune"_icon, AppTheme::primaryTeal));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    if (withText) {
        button->setText(money(json::find(party, "creditLimit")));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setToolTip(texts.text(QStringLiteral("تعديل حد الدين"), QStringLiteral("Edit credit limit")));
    }
    QObject::connect(button, &QToolButton::clicked, button, [party, editLimit] { editLimit(party); });
    return button;
}

} // namespace

QWidget* partiesTable(const Json& parties, AccountsRights rights, const AppLocalizer& texts,
                      std::function<void(Json)> editLimit, QWidget* parent)
{
    using Column = TableColumn;
    const auto textCell = [](std::function<QString(const Json&)> value) {
        return [value](const Json& party, QWidget* owner) { return lineCell(value(party), owner); };
    };
    QList<Column> columns{
        {texts.text(QStringLiteral("الاسم"), QStringLiteral("Name")),
         [](const Json& p, QWidget* owner) { return wrapCell(textOf(p, "name"), owner); }, true},
        {texts.text(QStringLiteral("النوع"), QStringLiteral("Type")),
         textCell([&texts](const Json& p) { return partyTypeLabel(textOf(p, "type"), texts); })},
        {texts.text(QStringLiteral("الهاتف"), QStringLiteral("Phone")), textCell([](const Json& p) { return textOf(p, "phone"); })},
    };
    // The owner's own words: what the account owes is "عليه", what the shop owes it is "له".
    if (rights.manageDebts || rights.viewReports)
        columns.append({texts.text(QStringLiteral("عليه"), QStringLiteral("Receivable")),
                        [](const Json& p, QWidget* owner) { return figureCell(money(json::find(p, "receivableBalance")), owner); }, true});
    if (rights.viewProfits)
        columns.append({texts.text(QStringLiteral("له"), QStringLiteral("Payable")),
                        [](const Json& p, QWidget* owner) { return figureCell(money(json::find(p, "payableBalance")), owner); }, true});
    if (rights.manageDebts)
        columns.append({texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")),
                        [&texts, editLimit](const Json& p, QWidget* owner) -> QWidget* {
                            return limitButton(p, true, texts, editLimit, owner);
                        }});
    columns.append({texts.text(QStringLiteral("المزامنة"), QStringLiteral("Sync")),
                    [](const Json& p, QWidget* owner) { return wrapCell(syncLabel(p), owner); }, true});

    return recordTable(QStringLiteral("partiesTable"), parties, columns, QStringLiteral("partyCell"), parent);
}

QWidget* partyCards(const Json& parties, AccountsRights rights, const AppLocalizer& texts,
                    std::function<void(Json)> editLimit, QWidget* parent)
{
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const Json& party : parties) {
        auto* inside = new QWidget;
        auto* line = new QHBoxLayout(inside);
        auto* avatar = new QLabel(inside);
        avatar->setPixmap(icons().pixmap("person"_icon, QSize(28, 28), AppTheme::primaryTeal));
        line->addWidget(avatar, 0, Qt::AlignTop);
        auto* texts_ = new QVBoxLayout;
        TextStyle bold = AppTheme::body();
        bold.weight = 700;
        QLabel* name = AppTheme::label(textOf(party, "name"), bold, inside);
        name->setObjectName(QStringLiteral("partyName"));
        name->setWordWrap(true);
        QStringList parts;
        if (!textOf(party, "phone").isEmpty())
            parts.append(textOf(party, "phone"));
        if (rights.manageDebts || rights.viewReports)
            parts.append(texts.text(QStringLiteral("عليه"), QStringLiteral("Owes")) + QStringLiteral(": ") +
                         money(json::find(party, "receivableBalance")));
        if (rights.manageDebts && numberOf(party, "creditLimit") > 0)
            parts.append(texts.text(QStringLiteral("حد الدين"), QStringLiteral("Credit limit")) + QStringLiteral(": ") +
                         money(json::find(party, "creditLimit")) + QStringLiteral(" • ") +
                         texts.text(QStringLiteral("المتبقي"), QStringLiteral("Remaining")) + QStringLiteral(": ") +
                         money(remainingCredit(party)));
        if (rights.viewProfits)
            parts.append(texts.text(QStringLiteral("له"), QStringLiteral("Owed to him")) + QStringLiteral(": ") +
                         money(json::find(party, "payableBalance")));
        parts.append(syncLabel(party));
        QLabel* detail = AppTheme::label(parts.join(QStringLiteral(" • ")), AppTheme::mutedLabel(), inside);
        detail->setObjectName(QStringLiteral("partyDetail"));
        detail->setWordWrap(true);
        texts_->addWidget(name);
        texts_->addWidget(detail);
        line->addLayout(texts_, 1);
        if (rights.manageDebts)
            line->addWidget(limitButton(party, false, texts, editLimit, inside), 0, Qt::AlignVCenter);
        auto* card = new PelveraCard(inside, list);
        card->setObjectName(QStringLiteral("partyCard"));
        column->addWidget(card);
    }
    column->addSpacing(96);
    column->addStretch(1);
    list->setParent(parent);
    return list;
}

} // namespace pelvora::store_screen
