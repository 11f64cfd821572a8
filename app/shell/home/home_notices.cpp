/*
 * Turns the signed-in user's JSON record and the stored preferences into what the home screen
 * shows: balance visibility, verification state, the announcement due and the sync wording. The
 * functions keep no state of their own; what must last goes through the preferences store. An
 * announcement's version links the two sides: dismissAnnouncementForGood stores it, and
 * announcementToShow compares against it. When a preference cannot be read, the answer is the one
 * that shows less.
 */
#include "app/shell/home/home_notices.h"

#include "app/platform/platform.h"
#include "app/platform/preferences.h"

namespace pelvora {

namespace {

// The map must already be known to be a JSON object, which both callers check first. A value with
// no text becomes an empty string, so callers need only one test for absent and blank.
QString trimmedText(const Json& map, const char* key)
{
    return json::qtext(json::find(map, key)).value_or(QString()).trimmed();
}

} // namespace

// Reading and storing both build their key here, so the two cannot drift apart; a changed format
// would orphan the choices already stored. An id of " 42 " gives "home_balance_visible_42", and
// users without an id share the guest entry.
QString balanceVisibilityKey(const std::optional<SessionUser>& user)
{
    QString id;
    if (user && user->is_object())
        id = json::qtext(json::find(*user, "id")).value_or(QString()).trimmed();
    return QStringLiteral("home_balance_visible_") + (id.isEmpty() ? QStringLiteral("guest") : id);
}

bool resolveBalanceVisibility(const std::optional<SessionUser>& user)
{
    try {
        // A missing entry and a failed read differ: the first means the user never chose, so the
        // balance shows.
        return platform::Platform::preferences().getBool(balanceVisibilityKey(user)).value_or(true);
    } catch (const platform::PreferencesError&) {
        // The user's choice cannot be read now: the balance stays hidden until it is asked for.
        return false;
    }
}

void storeBalanceVisibility(const std::optional<SessionUser>& user, bool visible)
{
    try {
        platform::Platform::preferences().setBool(balanceVisibilityKey(user), visible);
    } catch (const platform::PreferencesError& error) {
        // Pressed from the balance card: the choice holds on the screen; only the next start forgets it.
        qWarning("Balance visibility not stored: %s", error.what());
    }
}

// A true isVerified wins over any status, so such a user is verified even with "pending". A false
// or missing one settles nothing: the status is still read, and " Approved " verifies the user.
VerificationState verificationState(const std::optional<SessionUser>& user)
{
    if (!user || !user->is_object())
        return VerificationState::unverified;
    const Json* verified = json::find(*user, "isVerified");
    // The type is checked before the value is taken, so a string "true" or a number 1 does not
    // count as verified.
    if (verified && verified->is_boolean() && verified->get<bool>())
        return VerificationState::verified;
    const QString status = trimmedText(*user, "transferVerificationStatus").toLower();
    if (status == QLatin1String("approved"))
        return VerificationState::verified;
    if (status == QLatin1String("pending"))
        return VerificationState::underReview;
    return VerificationState::unverified;
}

// The early returns hand back a default announcement, whose enabled is false, so
// announcementToShow turns it down without a separate case.
AppAnnouncement AppAnnouncement::fromUser(const std::optional<SessionUser>& user)
{
    AppAnnouncement announcement;
    if (!user || !user->is_object())
        return announcement;
    const Json* map = json::find(*user, "appAnnouncement");
    if (!map || !map->is_object())
        return announcement;
    const Json* enabled = json::find(*map, "enabled");
    announcement.enabled = enabled && enabled->is_boolean() && enabled->get<bool>();
    announcement.version = trimmedText(*map, "version");
    announcement.title = trimmedText(*map, "title");
    announcement.description = trimmedText(*map, "description");
    announcement.imageUrl = trimmedText(*map, "imageUrl");
    announcement.route = trimmedText(*map, "route");
    announcement.actionLabel = trimmedText(*map, "actionLabel");
    return announcement;
}

// The version is the announcement's identity: after "3" was dismissed, the same text sent as "4"
// is shown again. An empty version is refused, since a dismissal could not be told apart by it.
std::optional<AppAnnouncement> announcementToShow(const std::optional<SessionUser>& user,
                                                  const std::optional<QString>& shownByThisScreen)
{
    AppAnnouncement announcement = AppAnnouncement::fromUser(user);
    if (!announcement.enabled || announcement.version.isEmpty())
        return std::nullopt;
    if (shownByThisScreen && *shownByThisScreen == announcement.version)
        return std::nullopt;
    try {
        // The version is not empty at this point, so a store with nothing dismissed cannot match
        // it by accident.
        if (platform::Platform::preferences().getString(kDismissedAnnouncementKey) == announcement.version)
            return std::nullopt;
    } catch (const platform::PreferencesError&) {
        // It may have been dismissed for good: not shown while that cannot be read.
        return std::nullopt;
    }
    return announcement;
}

// There is one slot, so a new dismissal replaces the previous one. Unlike storeBalanceVisibility,
// this catches nothing: a PreferencesError reaches the caller.
void dismissAnnouncementForGood(const QString& version)
{
    platform::Platform::preferences().setString(kDismissedAnnouncementKey, version);
}

QString pendingBadgeText(std::int64_t pendingCount)
{
    // 9 still shows as "9"; 10 is the first to become "9+".
    return pendingCount > 9 ? QStringLiteral("9+") : QString::number(pendingCount);
}

QString unreadableCountText(const AppLocalizer& loc)
{
    return loc.text(QStringLiteral("لا يمكن قراءتها الآن"), QStringLiteral("Cannot be read now"));
}

// The order of the tests is the priority: a running sync hides both the count and an unreadable
// queue, and with queueUnknown set pendingCount is not looked at. With 3 waiting and neither flag
// set, the text carries the count 3.
QString syncStatusText(bool syncing, std::int64_t pendingCount, const AppLocalizer& loc, bool queueUnknown)
{
    if (syncing)
        return loc.tr(QStringLiteral("screens_home_screen.064"));
    // Never "nothing waiting" for a queue that cannot be read.
    if (queueUnknown)
        return loc.text(QStringLiteral("العمليات المعلّقة لا يمكن قراءتها الآن"), QStringLiteral("Pending work cannot be read now"));
    if (pendingCount > 0)
        return loc.tr(QStringLiteral("screens_home_screen.077"), {{QStringLiteral("count"), QString::number(pendingCount)}});
    return loc.tr(QStringLiteral("screens_home_screen.053"));
}

} // namespace pelvora
