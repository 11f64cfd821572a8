/*
 * Picks up a referral code from a platform channel, checks it and keeps it with its source in the
 * preferences until it is cleared. initialize asks the channel for a payload and passes usable
 * codes to savePendingReferralCode; getPendingReferralCode and clearPendingReferralCode work on
 * the same stored keys. The channel is one process-wide pointer, so a replacement has to be set
 * before initialize runs if it is to be asked.
 */
#include "app/auth/referral_attribution_service.h"

#include "app/platform/platform.h"

#include <QRegularExpression>

namespace pelvora {

namespace {

const QString codeKey = QStringLiteral("pending_referral_code");
const QString sourceKey = QStringLiteral("pending_referral_source");
const QString installHandledKey = QStringLiteral("pending_referral_install_referrer_handled_v1");

std::shared_ptr<MethodChannel>& installedChannel()
{
    static std::shared_ptr<MethodChannel> channel;
    return channel;
}

std::shared_ptr<MethodChannel> activeChannel()
{
    auto& channel = installedChannel();
    // Filled on first use, and again after setChannel was given a null pointer, so callers get a
    // channel to dereference.
    if (!channel)
        channel = std::make_shared<UnhandledMethodChannel>(ReferralAttributionService::channelName);
    return channel;
}

// A payload value used as text; absent and null give none.
std::optional<QString> textOf(const Json& payload, std::string_view key)
{
    return json::qtext(json::find(payload, key));
}

} // namespace

UnhandledMethodChannel::UnhandledMethodChannel(QString name)
    : channelName(std::move(name))
{
}

QString UnhandledMethodChannel::name() const { return channelName; }

QCoro::Task<Json> UnhandledMethodChannel::invokeMethod(QString method)
{
    throw MissingChannelHandler(
        QStringLiteral("No handler for method %1 on channel %2").arg(method, channelName).toStdString());
    // Unreachable, yet it makes the function a coroutine: the exception is kept in the task and
    // rethrown where the caller awaits it.
    co_return Json();
}

MethodChannel& ReferralAttributionService::channel()
{
    // The reference carries no ownership, so it must not be held across a setChannel call.
    return *activeChannel();
}

void ReferralAttributionService::setChannel(std::shared_ptr<MethodChannel> channel)
{
    installedChannel() = std::move(channel);
}

std::optional<QString> ReferralAttributionService::normalizeReferralCode(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    static const QRegularExpression forbidden(QStringLiteral("[\\s/?#&]"));
    const QString trimmed = code->trimmed();
    // Length is counted after trimming: " AB12 " gives "AB12", while "AB/12" or a text of 65
    // characters gives none.
    if (trimmed.isEmpty() || trimmed.size() > 64 || trimmed.contains(forbidden))
        return std::nullopt;
    return trimmed;
}

QCoro::Task<void> ReferralAttributionService::initialize()
{
    try {
        // Held across the call: the channel may be replaced meanwhile.
        const std::shared_ptr<MethodChannel> active = activeChannel();
        Json payload = co_await active->invokeMethod(payloadMethod);
        if (payload.is_null())
            payload = Json::object();
        if (!payload.is_object())
            co_return;

        const auto intent = textOf(payload, "intentCode");
        const auto code = intent ? intent : textOf(payload, "urlCode");
        // A passing check also means code holds a value, so it can be dereferenced.
        if (normalizeReferralCode(code))
            co_await savePendingReferralCode(*code, QStringLiteral("deep_link"));

        const auto install = normalizeReferralCode(textOf(payload, "installReferrerCode"));
        if (!install)
            co_return;
        auto& preferences = platform::Platform::preferences();
        if (preferences.getBool(installHandledKey).value_or(false))
            co_return;
        // Runs after the link's code was stored, so an accepted install code replaces it.
        co_await savePendingReferralCode(*install, QStringLiteral("android_install_referrer"));
        // Set last: if saving throws, the flag stays unset and the next start tries again.
        preferences.setBool(installHandledKey, true);
    } catch (...) {
        // No handler on this platform, a platform error or a storage failure: nothing captured.
    }
}

QCoro::Task<void> ReferralAttributionService::savePendingReferralCode(QString code, QString source)
{
    const auto normalized = normalizeReferralCode(code);
    if (!normalized)
        co_return;
    auto& preferences = platform::Platform::preferences();
    preferences.setString(codeKey, *normalized);
    preferences.setString(sourceKey, source);
}

QCoro::Task<std::optional<QString>> ReferralAttributionService::getPendingReferralCode()
{
    // Checked again on reading, so a stored text that breaks the rules counts as no code.
    co_return normalizeReferralCode(platform::Platform::preferences().getString(codeKey));
}

QCoro::Task<void> ReferralAttributionService::clearPendingReferralCode()
{
    auto& preferences = platform::Platform::preferences();
    preferences.remove(codeKey);
    preferences.remove(sourceKey);
    co_return;
}

} // namespace pelvora
