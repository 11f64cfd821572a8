#pragma once

#include "app/account/account_widgets.h"
#include "app/api/api_service.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace pelvora {

class IconBadge;
class LanguageTexts;
class PageScaffold;
class SplitRow;
class PelveraButton;

// Asks the service to verify the account: the account type wanted, the four-part personal name,
// national id, birth date, an identity image and a selfie with it, and notes. Shows the latest
// request's state and leaves by itself once the account is approved.
class AccountVerificationScreen : public account::AccountPage {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/account-verification");

    struct Requirement {
        QString labelKey;
        bool complete = false;
        bool flagged = false;
    };
    struct Slot {
        QString dataUri;
        QString caption;
        QByteArray bytes;
        bool filled() const { return !dataUri.isEmpty(); }
    };

    explicit AccountVerificationScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    bool isLoading() const { return loading; }
    bool isApproved() const { return approved; }
    bool isSubmitting() const { return submitting; }
    QString requestedRole() const { return role; }
    QString status() const;
    const Slot& slot(bool identity) const { return identity ? identitySlot : selfieSlot; }
    int completedLoads() const { return loadsDone; }

    static bool hasFourPartFullName(const QString& name);
    static bool hasValidBirthDate(const QString& text);
    QList<Requirement> requirements() const;

    QCoro::Task<void> loadStatus();
    QCoro::Task<void> submit();
    QCoro::Task<void> pickImage(bool identity);
    void clearPickedImage(bool identity);
    QCoro::Task<void> pickBirthDate();
    void setRequestedRole(const QString& value);

protected:
    QCoro::Task<void> start() override { return loadStatus(); }

private:
    void build();
    void refresh();
    void returnAfterApproval();

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    bool loading = true;
    bool submitting = false;
    bool approved = false;
    QString role = QStringLiteral("verified_member");
    Slot identitySlot;
    Slot selfieSlot;
    std::optional<Json> verification;
    int loadsDone = 0;

    LanguageTexts* ownTexts = nullptr;
    PageScaffold* page = nullptr;
    QStackedWidget* views = nullptr;
    IconBadge* statusIcon = nullptr;
    QLabel* statusTitle = nullptr;
    SplitRow* roleRow = nullptr;
    QLabel* statusText = nullptr;
    QLabel* roleLine = nullptr;
    QWidget* reasonBox = nullptr;
    QLabel* reasonText = nullptr;
    QLabel* checklistHeading = nullptr;
    QVBoxLayout* checklist = nullptr;
    QList<PelveraButton*> roleButtons;
    QLabel* roleNote = nullptr;
    account::Field nameField, nationalIdField, birthDateField, notesField;
    QWidget* identityTile = nullptr;
    QWidget* selfieTile = nullptr;
    QLabel* rejectedLine = nullptr;
    PelveraButton* submitButton = nullptr;
};

} // namespace pelvora
