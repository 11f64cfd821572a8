#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace pelvora {

class FlowLayout;

// Tabs laid out in as many rows as the width needs, each label always whole: where a tab bar
// would scroll its tabs past tiny arrows and cut the first and last ones, these wrap onto the
// next row. One tab is current; choosing another (by pointer, Space, or the arrow keys between
// tabs) emits `currentChanged`.
class TabRows : public QWidget {
    Q_OBJECT

public:
    explicit TabRows(QWidget* parent = nullptr);

    int addTab(const QString& text);
    int addTab(const QIcon& icon, const QString& text);
    int count() const { return int(tabs.size()); }
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    // The button of a tab (null past the end), for tests and focus.
    QToolButton* tabButton(int index) const { return tabs.value(index); }
    // -1 while there is no tab.
    int currentIndex() const;
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    QList<QToolButton*> tabs;
    QButtonGroup* group = nullptr;
    FlowLayout* rows = nullptr;
};

} // namespace pelvora
