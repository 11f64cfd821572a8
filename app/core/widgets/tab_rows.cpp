/*
 * Builds a wrapping set of checkable buttons that behave as tabs. The button group holds the
 * selection: clicks and setCurrentIndex both check a button, and the group's toggle signal is the
 * single place from which currentChanged is emitted. Tabs are only appended, so a tab's position
 * in the list, its id in the group and the index callers use are the same number.
 */
#include "app/core/widgets/tab_rows.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/flow_layout.h"

#include <QButtonGroup>
#include <QToolButton>

namespace pelvora {

namespace {

// QColor::name() gives #rrggbb and drops the alpha, so translucent tints are written in this form
// for the style sheet.
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

} // namespace

TabRows::TabRows(QWidget* parent) : QWidget(parent)
{
    group = new QButtonGroup(this);
    group->setExclusive(true);
    rows = new FlowLayout(this, 6, 6);
    rows->setContentsMargins(0, 4, 0, 4);
    // One weight for the current tab and the others, so that a tab is as wide chosen as not.
    setStyleSheet(QStringLiteral("QToolButton{color:%1;background:transparent;border:1px solid transparent;border-radius:16px;padding:8px 16px;}"
                                 "QToolButton:hover{background:%4;}"
                                 "QToolButton:checked{color:%2;border:1px solid %3;"
                                 "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #ffffff,stop:1 #f2fffc);}"
                                 "QToolButton:focus{border:1px solid %2;}")
                      .arg(AppTheme::mutedText.name(), AppTheme::primaryTeal.name(), rgba(AppTheme::withAlpha(AppTheme::primaryTeal, 0.1)),
                           rgba(AppTheme::withAlpha(AppTheme::primaryTeal, 0.05))));
    // A change toggles two buttons, the old one off and the new one on, and only the latter is
    // reported: going from tab 0 to tab 2 emits 2 once.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit currentChanged(id);
    });
}

int TabRows::addTab(const QString& text) { return addTab(QIcon(), text); }

// The first call checks its tab through the group, so it emits currentChanged(0) before returning;
// a listener connected earlier hears it.
int TabRows::addTab(const QIcon& icon, const QString& text)
{
    auto* tab = new QToolButton(this);
    tab->setObjectName(objectName() + QStringLiteral("Tab"));
    tab->setText(text);
    tab->setFont(AppTheme::font(14, 700));
    tab->setCheckable(true);
    tab->setAutoExclusive(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setFocusPolicy(Qt::StrongFocus);
    if (!icon.isNull()) {
        tab->setIcon(icon);
        tab->setIconSize(QSize(18, 18));
        tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    const int index = int(tabs.size());
    tabs.append(tab);
    group->addButton(tab, index);
    rows->addWidget(tab);
    // The first tab is current from the start, as in a tab bar.
    if (index == 0)
        tab->setChecked(true);
    return index;
}

QString TabRows::tabText(int index) const { return index >= 0 && index < count() ? tabs[index]->text() : QString(); }

void TabRows::setTabText(int index, const QString& text)
{
    if (index >= 0 && index < count())
        tabs[index]->setText(text);
}

int TabRows::currentIndex() const { return group->checkedId(); }

void TabRows::setCurrentIndex(int index)
{
    // An index outside the tabs is ignored, and choosing the current tab again emits nothing,
    // since its checked state does not change.
    if (index >= 0 && index < count())
        tabs[index]->setChecked(true);
}

} // namespace pelvora
