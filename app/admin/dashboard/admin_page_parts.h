#pragma once

#include "app/base/json.h"
#include "app/core/error_message_service.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLayout;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class PageRedraw;

class AppPermissions;
class FlowLayout;
class PageScaffold;

// The small builders the dashboard and the review queues make their pages with.
namespace admin_page {

// An icon button in the page's top bar, before the shell's own actions (bell, logout).
QToolButton* addAppBarButton(PageScaffold* page, const QString& icon, const QString& tooltip,
                             std::function<void()> action);
// The top-bar help button: an information dialog of the texts under `textKey` and `titleKey`, in
// the language `screen` has when it is pressed.
QToolButton* addHelpButton(PageScaffold* page, QWidget* screen, const QString& tooltip, const QString& titleKey,
                           const QString& textKey);
// A page body: one vertically scrolling column at most 1200 wide; `column` receives its layout.
QWidget* scrollingBody(QVBoxLayout** column, QScrollArea** scroll = nullptr);
// A card centred on the page with an icon over a line of text (no access, empty states).
QWidget* messageCard(const QString& icon, const QString& text, const QColor& iconColor, int iconSize = 54);
// `content` centred in a column at most `maxWidth` wide.
QWidget* centred(QWidget* content, int maxWidth = 620);
// A short text in a tinted rounded pill.
QWidget* pill(const QString& text, const QColor& color, const QString& icon = {});
// A box filled with `fill` and rounded by `radius`, drawn by its own style sheet under `objectName`.
QWidget* roundedBox(const QString& objectName, const QColor& fill, int radius);
// Opens `route` by name, unless it is already the route on top.
void openRoute(QWidget* context, const QString& route);
// A value of a service map as text: empty when absent or null; orDash gives "-" then.
QString textOf(const Json& record, std::string_view key);
QString orDash(const Json& record, std::string_view key);
// Removes and deletes (later) every widget of the layout.
void clearLayout(QLayout* layout);
// The outcome of an action: the success dialog, or the sanitised error under `errorTitle`.
QCoro::Task<void> showResult(QPointer<QWidget> context, std::exception_ptr failure, QString successTitle,
                             QString successMessage, QString errorTitle);

// The page of a queue's rows, named `name`: `title` over a scrolling column (`column` receives its
// layout) that starts with the load's `error` and its `retry`, when there is one.
PageScaffold* queuePage(const QString& name, const QString& title, const std::optional<ErrorValue>& error,
                        std::function<void()> retry, QVBoxLayout** column);
// The page of a queue that shows no rows: the load's `error` with `retry` when it failed, else a
// lock over `noAccessText` (the user may not open it).
PageScaffold* closedPage(const QString& title, const std::optional<ErrorValue>& error, std::function<void()> retry,
                         const QString& noAccessText);
// Where a review queue keeps what its load decides: the screen's own members. The error is kept as
// it came and worded where it is shown, in the language shown then.
struct QueueFields {
    bool* loading;
    bool* permitted;
    std::optional<ErrorValue>* error;
    QList<Json>* rows;
};
// One load of a review queue: the signed-in user's permissions first, then, when `allowed` lets
// them in, the rows from `fetch`. A reload of a filled list keeps showing it; a failure becomes the
// error. Each step writes `fields` and redraws only while `screen` is there.
QCoro::Task<void> loadQueue(QPointer<QWidget> screen, QueueFields fields, std::function<bool(const AppPermissions&)> allowed,
                            std::function<QCoro::Task<QList<Json>>()> fetch, QPointer<PageRedraw> redraw);
// Puts `page` in place of `current` in `stack` (the old page is deleted later).
void replacePage(QStackedLayout* stack, QPointer<QWidget>& current, QWidget* page);
// A card of the list: the card's own text and, when given, a muted line.
QWidget* noticeCard(const QString& text);
// F5 runs `action` while the keyboard is anywhere in `screen`: the desktop's pull-to-refresh.
void onRefreshKey(QWidget* screen, std::function<void()> action);

// A grid of equal tiles whose column count and tile height follow its own width.
class TileGrid : public QWidget {
    Q_OBJECT

public:
    using Rule = std::function<std::pair<int, int>(int width)>; // columns, tile height
    TileGrid(Rule rule, int gap, QWidget* parent = nullptr);
    void addTile(QWidget* tile);
    int columns() const { return rule(width()).first; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Rule rule;
    int gap;
    int columnCount = 1;
    int placedHeight = -1;
    QList<QWidget*> tiles;
};

// A row of widgets that wraps onto more lines when the width runs out, in the reading direction.
class FlowRow : public QWidget {
    Q_OBJECT

public:
    explicit FlowRow(int gap = 8, QWidget* parent = nullptr);
    void add(QWidget* item);
    int lineCount() const;

private:
    FlowLayout* flow;
};

} // namespace admin_page

} // namespace pelvora
