#pragma once

#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;

namespace pelvora {

class ApiService;
class PageScaffold;
class PelveraButton;

// The rules of the role permission templates, without widgets.
class PermissionTemplates {
public:
    struct Role {
        QString value;
        QString label;
    };

    // The templates reply: its roles (a role without `value` edits "basic", one without `label`
    // shows "-") and its templates object. Throws when `roles` is not a list of objects or
    // `templates` is not an object.
    static std::pair<QList<Role>, Json> read(const Json& reply);
    // On only for exactly the boolean true.
    static bool isOn(const Json& templates, const QString& role, const QString& key);
    // The templates with one key of one role set; every other role and key is kept as it came.
    static Json with(const Json& templates, const QString& role, const QString& key, bool value);
};

// The administrators' editor of the role permission templates (route "/admin-permissions"): one
// tab per role the service names, one switch per catalogued permission, one save for all roles.
class AdminPermissionsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-permissions");

    enum class Face { Loading, LoadError, Editor, Locked };

    explicit AdminPermissionsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    Face face() const;
    const Json& templates() const { return templateValues; }
    const QList<PermissionTemplates::Role>& roles() const { return roleList; }
    bool isSaving() const { return saving; }

signals:
    void loadFinished();
    void saveFinished();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> save();
    void rebuild();
    QWidget* buildEditor();
    QWidget* buildRoleView(const QString& role);
    QWidget* buildPermissionToggle(const QString& key, const QString& role, QWidget* parent);
    QString key(const char* number) const;

    std::shared_ptr<ApiService> api;
    bool loading = true;
    bool saving = false;
    bool allowed = false;
    // Kept as it came and worded when shown, in the language shown then.
    std::optional<ErrorValue> error;
    QList<PermissionTemplates::Role> roleList;
    Json templateValues = Json::object();

    PageScaffold* page = nullptr;
    PageRedraw redraw{this, [this] { rebuild(); }};
    PelveraButton* saveButton = nullptr;
};

} // namespace pelvora
