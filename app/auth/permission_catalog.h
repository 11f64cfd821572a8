#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace pelvora {

// One section of the administrators' permission editors.
struct PermissionGroup {
    QString titleKey; // text key of the section title
    QString icon;     // icon name
    QStringList keys; // permission keys, in display order
};

// The fixed, grouped list of the permission keys administrators can grant, with the text keys
// of their labels, descriptions and group titles.
class PermissionCatalog {
public:
    // 6 groups, 62 keys in all, each key in exactly one group.
    static const std::vector<PermissionGroup>& groups();

    // Looked up in the language of `context`; the title key itself when the tables lack it.
    static QString groupTitle(const QWidget* context, const PermissionGroup& group);
    // The permission key itself when the tables hold no label.
    static QString label(const QWidget* context, const QString& key);
    // Empty when the tables hold no description.
    static QString description(const QWidget* context, const QString& key);

private:
    static QString labelKey(const QString& key);
    static QString descriptionKey(const QString& key);
};

} // namespace pelvora
