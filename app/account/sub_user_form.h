#pragma once

#include "app/base/json.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pelvora {

// The permission map of the sub-user editor and the texts of its three store limits. The map
// always holds the same 23 keys in one order, which is also their order in the request body:
// switches as JSON booleans, limits as JSON reals (20.0).
class SubUserForm {
public:
    struct Limit {
        const char* key;
        double maximum;
    };
    static const std::array<Limit, 3> limits;
    // The store keys a preset rewrites, in order.
    static const QStringList storeKeys;
    // The keys that get a chip on a sub-user's card, in order.
    static const QStringList chipKeys;

    static Json defaultPermissions();

    Json permissions = defaultPermissions();
    // The texts of the limit inputs, in the order of `limits`; apart from the map entries.
    std::array<QString, 3> limitTexts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};

    void reset();
    // A switch keeps true only for the boolean true; a limit takes the record's number, 0 when absent.
    void loadFrom(const Json& recordPermissions);
    // Redeeming needs scanning: switching it on switches scanning on too.
    void setSwitch(const QString& key, bool on);
    // "cashier", "technician", "supervisor" or "manager".
    void applyStoreRole(const QString& role);
    // The input's text as typed; the entry is the text read as a number and clamped.
    void setLimitText(int index, const QString& text);
    // Entries exactly true; limits never count.
    int enabledCount() const;

    bool isLimit(const QString& key) const;
    bool isOn(const QString& key) const;
    double limitValue(int index) const;

    // The pattern of a limit input: at most four digits, then at most two decimals.
    static bool acceptsLimitText(const QString& text);
    // A limit as its input shows it after loading: always with a fraction ("20.0").
    static QString limitText(double value);
    // The keys of `chipKeys` that a record's permissions hold as exactly true.
    static QStringList chipsFor(const Json& recordPermissions);
    // A typed transfer amount: the strict decimal reading of the trimmed text, 0 when unreadable.
    static double transferAmount(const QString& typed);
};

} // namespace pelvora
