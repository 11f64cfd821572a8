#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

// The rules of one customer's administration page, without widgets: what its editors are filled
// with, what its requests carry and how its texts are chosen.
namespace customer_page {

// A flag of a server map counts only when it is the boolean true.
bool isTrue(const Json& map, std::string_view name);
// A member's text; "" when absent or null.
QString textOf(const Json& map, std::string_view name);

// ---- Prepaid card -------------------------------------------------------------------------------

struct PrepaidCardEntry {
    QString label;
    double amount = 0;
    QString pin;
    int validityYears = 1;
};
// The entries of the card form as they are sent; none when the name is blank, the amount is not
// above zero or the code is not exactly three ASCII digits.
std::optional<PrepaidCardEntry> readPrepaidCard(const QString& name, const QString& amount, const QString& pin,
                                                int validityYears);

// ---- Account controls ---------------------------------------------------------------------------

// A fee percent as its editor shows it: "" when absent, whole numbers without decimals, others
// with two (3 gives "3", 2.5 gives "2.50").
QString formatPct(const Json* value);

// The management tab's working copy of the customer.
struct Editors {
    // businessName, fullName, username, whatsapp, email, address, nationalId, birthDate,
    // referralPhone, in that order.
    QStringList profile;
    QString role;
    QString verificationStatus;
    QString maxDevices;
    QString printingDebtLimit;
    // Top-up, withdraw, transfer, redeem, resell, print request.
    QStringList fees;
    QString scanLimit;
    bool scanLimitExempt = false;
    bool autoRedeemForced = false;
    bool resetScanCounter = false;
    QByteArray logoBytes;
    QString logoName;
    QString logoDataUri;
    bool removeLogo = false;
};
// The customer map's keys of the profile editors and of the fee editors, in the orders above.
const std::vector<const char*>& profileKeys();
const std::vector<const char*>& feeKeys();

// Every editor refilled from the customer; unsaved edits, the picked logo and the flags go.
Editors syncFields(const Json& customer);

// An administration, support or marketing account, which a marketing manager may not edit.
bool isStaffAccount(const Json& customer);
// The roles the role list offers, in order: four for a marketing manager, seven otherwise.
QStringList offeredRoles(bool canManageUsers);

// The save's controls: the editors read as the service takes them (a number that does not read
// is 0 for the debt limit and null for the fees and the scan limit), the profile and the logo
// only for an administrator who manages users.
AccountControls accountControls(const Editors& editors, const Json& customer, bool canManageUsers);

// "data:" + the media type the name's extension gives + ";base64," + the bytes.
QString dataUri(const QString& fileName, const QByteArray& bytes);
// The day the birth-date picker opens on: the editor's ISO date, else 1 January 2000.
QDate birthDatePickerStart(const QString& text);

// ---- Permissions --------------------------------------------------------------------------------

// The 18 card and payment flags: each set exactly when the map holds the boolean true for it.
CardPermissionFlags cardFlags(const Json& permissions);
// The boolean entries of the working map, in its order.
Json permissionOverrides(const Json& working);

// ---- Devices ------------------------------------------------------------------------------------

struct DevicePolicy {
    bool allowMultiDevice = false;
    int maxDevices = 1;
};
// The editor read as a whole number (1 when it does not read); several devices above 1.
DevicePolicy devicePolicy(const QString& maxDevicesText);

// ---- Verification -------------------------------------------------------------------------------

// The fixed Arabic label of a request's status.
QString verificationStatusLabel(const QString& status);
// The name a downloaded file is saved under: the kind's prefix and the request's id, reduced to
// one clean file-name component.
QString verificationFileName(const QString& kind, const QString& requestId);

} // namespace customer_page
} // namespace pelvora
