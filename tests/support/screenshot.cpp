#include "screenshot.h"

#include "app/services/navigator.h"
#include "wait.h"

#include <QAbstractAnimation>
#include <QAbstractItemModel>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

namespace pelvora::test {

namespace {

// Whether a picture of `widget` would catch something in motion: a navigator inside it fading
// between two pages, or an animation owned by one of its widgets (a section opening, a fade-in).
bool inMotion(const QWidget* widget)
{
    QList<const Navigator*> navigators = widget->findChildren<const Navigator*>();
    if (const auto* self = qobject_cast<const Navigator*>(widget))
        navigators.append(self);
    for (const Navigator* navigator : navigators)
        if (navigator->isInTransition())
            return true;
    for (const QAbstractAnimation* animation : widget->findChildren<const QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

// Runs the event loop until `widget` is out of motion; false when that never came (waitUntil's cap).
bool waitUntilStill(QWidget* widget)
{
    // What the end of one motion lets run at once may start the next (a queued push).
    do {
        if (!waitUntil([widget] { return !inMotion(widget); }))
            return false;
        drainEvents();
    } while (inMotion(widget));
    return true;
}

} // namespace

QString saveScreenshot(QWidget* widget, const QString& name, std::optional<QSize> size)
{
    const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR");
    if (size)
        widget->resize(*size);
    if (!widget->isVisible())
        widget->show();
    // The layouts, polish and paints the show posted run inside the wait (its last step drains them).
    if (!waitUntilStill(widget)) {
        ADD_FAILURE() << "still moving, no picture: " << name.toStdString();
        return {};
    }
    if (folder.isEmpty())
        return {};
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return widget->grab().save(path, "PNG") ? path : QString();
}

void setInterfaceLanguage(QWidget* widget, const QString& languageCode)
{
    const bool english = languageCode == QLatin1String("en");
    widget->setLocale(english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Arabic));
    widget->setLayoutDirection(english ? Qt::LeftToRight : Qt::RightToLeft);
}

QStringList cutTableHeadings(QWidget* root)
{
    QStringList cut;
    for (QLabel* head : root->findChildren<QLabel*>()) {
        if (!head->objectName().endsWith(QLatin1String("Head")) || !head->isVisibleTo(root) || head->wordWrap())
            continue;
        if (head->fontMetrics().horizontalAdvance(head->text()) > head->contentsRect().width())
            cut.append(head->text());
    }
    for (QHeaderView* header : root->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(root) || !header->model())
            continue;
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            const QString text = header->model()->headerData(i, header->orientation()).toString();
            if (!header->isSectionHidden(i) && header->sectionSize(i) < header->fontMetrics().horizontalAdvance(text) + margins)
                cut.append(text);
        }
    }
    return cut;
}

} // namespace pelvora::test
