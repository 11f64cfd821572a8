#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace pelvora {

class ApiService;

// The values of the system settings editor and their rules, without widgets: what the sixteen
// reads put into the fields, what the thirteen writes send, and the reading of typed numbers.
//
// Every field is a text held under its id "<section>.<key>" (what the administrator types, read as
// a number only when saving); every switch a flag under the same kind of id.
class SystemSettingsEditor {
public:
    enum class Kind { Text, Decimal, Integer };

    struct Field {
        const char* key;
        Kind kind;
        // Shown when the key is missing; read as the field's kind, also what a blank or unreadable
        // field sends.
        const char* fallback;
    };

    // A section whose keys are all fields (plus, for some, one leading switch).
    struct FieldSection {
        const char* name;
        const char* enabledKey; // a switch that is on only for the value true; none for most
        QList<Field> fields;
    };

    // The fields of the sections that are nothing but numbers and texts, in body order.
    static const FieldSection& fees();
    static const FieldSection& cardScanLimits(); // autoRedeemGlobalForced is the switch
    static const FieldSection& offlineCards();
    static const FieldSection& prepaid();
    static const FieldSection& topupRequests();
    static const FieldSection& withdrawalRequests();
    static const FieldSection& cardQuantityLimits();
    static const FieldSection& affiliate();

    // What the reads gave: every section's value (its fallback when its read failed) and the names
    // of the sections that failed.
    struct Loaded {
        QString appVersion;
        QHash<QString, Json> sections;
        QStringList failed;
    };

    // The installed version, then (with the permission already checked by the caller) the fifteen
    // sections, all in flight together; a failed read gives its section's fallback.
    static QCoro::Task<Loaded> readSections(std::shared_ptr<ApiService> api, QString appVersion);

    // Puts a load into the fields, in the editor's order. A value of the wrong JSON type (a
    // number sent as text, a contact text that is a number, a catalogue entry that is not an
    // object) throws; what was applied before stays.
    void apply(const Loaded& loaded);

    // ---- Values ----
    QString text(const QString& id) const { return texts.value(id); }
    void setText(const QString& id, const QString& value) { texts.insert(id, value); }
    bool flag(const QString& id) const { return flags.value(id); }
    void setFlag(const QString& id, bool value) { flags.insert(id, value); }

    // The role profit items of the last load, in the service's order.
    const QList<Json>& roleProfitItems() const { return roleItems; }
    // The profit percent text of a role, made on first use from the store-wide percent.
    QString roleProfitText(const QString& role);
    void setRoleProfitText(const QString& role, const QString& value) { roleProfits.insert(role, value); }

    const QList<Json>& topupMethods() const { return topupMethodList; }
    const QList<Json>& withdrawalMethods() const { return withdrawalMethodList; }
    void setTopupMethods(QList<Json> methods) { topupMethodList = std::move(methods); }
    void setWithdrawalMethods(QList<Json> methods) { withdrawalMethodList = std::move(methods); }

    const Json& providerBalance() const { return balance; }
    void setProviderBalance(Json value) { balance = std::move(value); }
    const QList<Json>& catalogCategories() const { return categories; }
    const QList<Json>& catalogCards() const { return cards; }
    // A `catalogControls` value: its lists replace the catalogue (missing lists are empty). Throws
    // when a list holds something other than objects.
    void applyCatalogControls(const Json* controls);

    // The sections that failed in the last load. They are not saved: their fields hold fallbacks,
    // and writing those would switch features off, reset fees and erase provider credentials.
    const QStringList& failedSections() const { return failed; }

    // ---- Saving ----
    // The thirteen write sections in their order, with the load section each one comes from.
    static const QStringList& saveSections();

    struct SaveOutcome {
        QStringList sent;
        QStringList leftOut;
        // The first failure to arrive; none when every sent write succeeded.
        std::exception_ptr firstError;
    };
    // Starts every write at once (a section that failed to load is left out) and waits for all.
    static QCoro::Task<SaveOutcome> save(std::shared_ptr<ApiService> api, SystemSettingsEditor values);

    // ---- Rules ----
    // "registration", "financial" or "all" (anything else).
    static QString normalizeWhatsappUsageMode(const Json* value);
    // "whatsapp" or "sms"; anything else is "whatsapp".
    static QString normalizeMessageDeliveryPriority(const Json* value);
    // A typed decimal: the trimmed text as a finite number, else the fallback.
    static double decimalOr(const QString& text, double fallback);
    // A typed whole number (optional sign, nothing else), else the fallback.
    static int integerOr(const QString& text, int fallback);
    // A loaded number in its own text form (30, 0.01, 5.0); none for missing; throws for another type.
    static std::optional<QString> numberText(const Json& section, const char* key, const char* section_name);

    // The body each write sends, built from the current values (for the tests and the save).
    Json externalCardStoreBody() const;

    // The external card store's default provider address (a build setting).
    static QString defaultExternalCardStoreBaseUrl();

    static QString fieldId(const char* section, const char* key)
    {
        return QLatin1String(section) + u'.' + QLatin1String(key);
    }

private:
    void applyFields(const FieldSection& section, const Json& values);
    void applyExternalCardStore(const Json& reply);
    double decimalField(const char* section, const Field& field) const;
    int integerField(const char* section, const Field& field) const;
    double sectionDecimal(const FieldSection& section, const char* key) const;
    int sectionInteger(const FieldSection& section, const char* key) const;

    QHash<QString, QString> texts;
    QHash<QString, bool> flags;
    QHash<QString, QString> roleProfits;
    QList<Json> roleItems;
    QList<Json> topupMethodList;
    QList<Json> withdrawalMethodList;
    Json balance = Json::object();
    QList<Json> categories;
    QList<Json> cards;
    QStringList failed;

public:
    SystemSettingsEditor();
};

} // namespace pelvora
