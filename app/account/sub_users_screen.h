#pragma once

#include "app/account/account_widgets.h"
#include "app/account/sub_user_form.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;
class PageScaffold;
class PelveraButton;
class ToggleSwitch;

// A primary account's employee accounts: the list with their status and main permissions, the
// editor (identity, permissions, store presets and sales limits) and balance moves to and from
// them. Only a successful load grants access; every answer carries the whole new list.
class SubUsersScreen : public account::AccountPage {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/sub-users");

    explicit SubUsersScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    bool isLoading() const { return loading; }
    bool canView() const { return allowView; }
    bool canManage() const { return allowManage; }
    bool isSaving() const { return saving; }
    bool isEditing() const { return editing.has_value(); }
    const QList<Json>& records() const { return list; }
    const SubUserForm& form() const { return permissionForm; }
    int currentTab() const;

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    void resetForm();
    void edit(const Json& record);
    void applyStoreRole(const QString& role);
    void setPermission(const QString& key, bool on);
    // "to_sub" or "from_sub".
    QCoro::Task<void> transferBalance(Json record, QString direction);

protected:
    QCoro::Task<void> start() override { return load(); }

private:
    void build();
    QWidget* buildEditor();
    QWidget* buildPermissionsPanel(QWidget* parent);
    void rebuildList();
    QWidget* card(const Json& record, QWidget* parent);
    void refresh();

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    AuthService auth;
    SubUserForm permissionForm;
    QList<Json> list;
    std::optional<Json> editing;
    bool loading = true;
    bool saving = false;
    bool disabledFlag = false;
    bool allowView = false;
    bool allowManage = false;

    LanguageTexts* ownTexts = nullptr;
    PageScaffold* page = nullptr;
    QStackedWidget* views = nullptr;
    QTabWidget* tabs = nullptr;
    QWidget* editorTab = nullptr;
    QWidget* viewOnlyCard = nullptr;
    QLabel* emptyLine = nullptr;
    QVBoxLayout* cards = nullptr;
    QLabel* editorTitle = nullptr;
    account::Field fullName, username, password;
    QWidget* disabledRow = nullptr;
    ToggleSwitch* disabledSwitch = nullptr;
    QLabel* disabledLine = nullptr;
    QLabel* countPill = nullptr;
    QHash<QString, ToggleSwitch*> switches;
    std::array<QLineEdit*, 3> limitInputs{};
    PelveraButton* saveButton = nullptr;
    PelveraButton* cancelEditButton = nullptr;
};

} // namespace pelvora
