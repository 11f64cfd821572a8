#include "app/admin/customers/customer_list_rules.h"

#include "app/core/app_theme.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pelvora::customer_list {

namespace {

QString trimmedText(const Json& object, const char* key) { return json::qtext(json::find(object, key)).value_or(QString()).trimmed(); }

int pageNumber(const Json* value)
{
    const std::optional<double> number = json::toDouble(value);
    if (!number || !std::isfinite(*number))
        return 1;
    return static_cast<int>(std::clamp(std::trunc(*number), -1e9, 1e9));
}

} // namespace

Page read(const Json& answer)
{
    Page page;
    if (const Json* list = json::find(answer, "customers"); list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object())
                page.customers.append(entry);
    if (const Json* summary = json::find(answer, "summary"); summary && summary->is_object())
        page.summary = *summary;
    const Json* pagination = json::find(answer, "pagination");
    if (pagination && pagination->is_object()) {
        page.lastPage = pageNumber(json::find(*pagination, "lastPage"));
        page.currentPage = pageNumber(json::find(*pagination, "currentPage"));
    }
    // A last page below 1 leaves no valid range: it reads as a single page.
    page.lastPage = std::max(page.lastPage, 1);
    page.currentPage = std::clamp(page.currentPage, 1, page.lastPage);
    return page;
}

qint64 customerCount(const Json& summary, qsizetype shown)
{
    for (const char* key : {"customersCount", "totalCustomers"})
        if (const std::optional<double> value = json::toDouble(json::find(summary, key)); value && std::isfinite(*value))
            return static_cast<qint64>(*value);
    return shown;
}

double summaryAmount(const Json& summary, const char* key)
{
    const Json* value = json::find(summary, key);
    if (!value || !value->is_number())
        return 0;
    const double amount = value->get<double>();
    return std::isfinite(amount) ? amount : 0;
}

QString contactLine(const Json& customer)
{
    QStringList parts;
    for (const char* key : {"username", "whatsapp", "email"})
        if (const QString text = trimmedText(customer, key); !text.isEmpty())
            parts.append(text);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral("  |  "));
}

bool isAdminAccount(const Json& customer)
{
    return json::qtext(json::find(customer, "role")).value_or(QString()) == QLatin1String("admin");
}

QString verificationStatus(const Json& customer)
{
    const QString status = json::qtext(json::find(customer, "transferVerificationStatus")).value_or(QString());
    if (status == QLatin1String("approved") || status == QLatin1String("pending"))
        return status;
    return QStringLiteral("unverified");
}

QString formatCreatedAt(const Json& customer)
{
    const QString text = json::qtext(json::find(customer, "createdAt")).value_or(QString());
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (text.isEmpty() || !time.isValid())
        return QStringLiteral("-");
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QColor balanceColor(double balance)
{
    if (balance > 0)
        return AppTheme::primaryTeal;
    return balance < 0 ? AppTheme::amber : AppTheme::ink;
}

std::optional<QString> creationProblem(const QString& username, const QString& phone)
{
    if (username.isEmpty() || phone.isEmpty())
        return QStringLiteral("024");
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9._@+-]{3,32}$"));
    if (!allowed.match(username).hasMatch())
        return QStringLiteral("047");
    return std::nullopt;
}

QString otpQuestionText()
{
    return QStringLiteral("سيتم إرسال رمز تحقق عبر قناة واحدة فقط. كل إعادة إرسال تستخدم القناة التالية حتى تصل إلى SMS. هل تريد المتابعة؟");
}

bool InFlight::begin(const QString& id)
{
    if (ids.contains(id))
        return false;
    ids.insert(id);
    return true;
}

} // namespace pelvora::customer_list
