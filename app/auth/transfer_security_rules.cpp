/*
 * Picks the localised texts of the code page from its state and screens a typed code before it is
 * passed on.
 */
#include "app/auth/transfer_security_rules.h"

#include "app/core/app_localizer.h"

namespace pelvora {

namespace {

QString serviceKey(const char* number)
{
    return QStringLiteral("services_transfer_security_service.") + QLatin1String(number);
}

} // namespace

QString TransferSecurityOtpState::resendLabel(const AppLocalizer& texts) const
{
    if (sending)
        return texts.tr(serviceKey("015"));
    if (cooldown == 0)
        return texts.tr(serviceKey("016"));
    return texts.tr(serviceKey("018"), {{QStringLiteral("seconds"), QString::number(cooldown)}});
}

QString TransferSecurityOtpState::infoLine(const AppLocalizer& texts) const
{
    // The default text is looked up even when info is set, as value_or evaluates its argument
    // first.
    return info.value_or(texts.tr(serviceKey("010")));
}

std::optional<QString> TransferSecurityOtpState::acceptedCode(const QString& typed)
{
    const QString code = typed.trimmed();
    // Counted after trimming, whatever the characters: " 12 " has 2 and is refused, "12ab" passes.
    if (code.size() < 4)
        return std::nullopt;
    return code;
}

} // namespace pelvora
