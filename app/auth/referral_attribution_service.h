#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace pelvora {

// Raised by a method channel that has no handler for the method asked for.
class MissingChannelHandler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named platform method channel: calls a method without arguments and answers its result
// (null when the platform answered nothing).
class MethodChannel {
public:
    virtual ~MethodChannel() = default;
    virtual QString name() const = 0;
    virtual QCoro::Task<Json> invokeMethod(QString method) = 0;
};

// The desktop host registers no handler for the referral channel: every call fails.
class UnhandledMethodChannel : public MethodChannel {
public:
    explicit UnhandledMethodChannel(QString name);
    QString name() const override;
    QCoro::Task<Json> invokeMethod(QString method) override;

private:
    QString channelName;
};

// Keeps a referral code handed over by the platform at start-up (a link or an install
// referrer) until registration prefills it.
class ReferralAttributionService {
public:
    static inline const QString channelName = QStringLiteral("com.trunel.pelvora/referrals");
    static inline const QString payloadMethod = QStringLiteral("getInitialReferralPayload");

    // Captures a code from the channel. Never fails.
    static QCoro::Task<void> initialize();
    // Stores code and source when the code is valid; an invalid code is dropped.
    static QCoro::Task<void> savePendingReferralCode(QString code, QString source);
    static QCoro::Task<std::optional<QString>> getPendingReferralCode();
    static QCoro::Task<void> clearPendingReferralCode();

    // The channel in use; an unhandled one unless a platform installed its own.
    static MethodChannel& channel();
    static void setChannel(std::shared_ptr<MethodChannel> channel);

private:
    static std::optional<QString> normalizeReferralCode(const std::optional<QString>& code);
};

} // namespace pelvora
