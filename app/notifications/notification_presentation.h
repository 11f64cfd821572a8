#pragma once

#include "app/base/json.h"
#include "app/core/app_localizer.h"

#include <QColor>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace pelvora {

enum class NotificationKind { financial, account, admin, general };

// One chip of a notification's details: an icon, one line of text and the icon's colour.
struct NotificationChip {
    QString icon;
    QString label;
    QColor color;
    bool operator==(const NotificationChip&) const = default;
};

// How one notification list item is shown: its kind, labels, icons and colours, the row's lines,
// the chips and the copyable error report of its details. Everything is worked out afresh from
// the item (a NotificationListItem) and the language; nothing is kept.
class NotificationPresentation {
public:
    using Keys = std::initializer_list<std::string_view>;

    static NotificationKind kind(const Json& item);
    static QString categoryLabel(NotificationKind kind, const AppLocalizer& texts);
    static QString kindIcon(NotificationKind kind);
    static QColor rowColor(NotificationKind kind);

    // The data's "transactionType" when present (even empty), else the item's "type"; trimmed,
    // lower-cased.
    static QString transactionType(const Json& item);
    static QString typeLabel(const Json& item, const AppLocalizer& texts);
    static QString visualIcon(const Json& item);

    static std::optional<QString> statusValue(const Json& item);
    static std::optional<QString> statusLabel(const QString& status, const AppLocalizer& texts);
    static QColor statusColor(const QString& status);
    static QString priorityLabel(const QString& priority, const AppLocalizer& texts);

    // The row's title and details; the details line as the row shows it, with the amount first.
    static QString listTitle(const Json& item);
    static QString listDetails(const Json& item, const QString& title);
    static QString rowDetailsLine(const Json& item);
    static QString stripFieldLabel(const QString& text);

    // The first value whose trimmed text is not empty: the keys of `map`, then `metadataKeys` of
    // its "metadata" map.
    static std::optional<QString> firstNonEmptyString(const Json& map, Keys keys, Keys metadataKeys = {});
    // A display name, else a username shown with one leading "@".
    static std::optional<QString> displayUser(const Json& map, Keys displayKeys, Keys usernameKeys,
                                              Keys metadataDisplayKeys = {}, Keys metadataUsernameKeys = {});
    static std::optional<QString> actorLabel(const Json& data);
    static std::optional<QString> senderLabel(const Json& data);

    static QList<NotificationChip> primaryContextChips(const Json& data, const AppLocalizer& texts);
    static bool hasCardContext(const Json& data, const QString& transactionType);
    static QList<NotificationChip> cardContextChips(const Json& data, const QString& transactionType, const AppLocalizer& texts);
    static std::optional<QString> cardSourceLabel(const Json& data, const AppLocalizer& texts);
    // Every chip of the details sheet, in the order it shows them.
    static QList<NotificationChip> sheetChips(const Json& item, const AppLocalizer& texts);

    static std::optional<QString> stackTrace(const Json& item);
    // The Arabic report an administrator copies from an error notification; none for others.
    static std::optional<QString> copyableErrorReport(const Json& item);

    static const Json& dataOf(const Json& item);
};

} // namespace pelvora
