#pragma once

#include "app/shell/home/home_services.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class PelveraButton;
class PelveraCard;
class PelveraSpinner;

// The parts of the home page. Each is drawn from the values it is given; the screen makes them
// anew whenever its state changes.

// One tile of the services grid: the icon in a tinted rounded square, the badge on its corner and
// the title under it, centred, at most two lines.
class HomeServiceTile : public QAbstractButton {
    Q_OBJECT

public:
    HomeServiceTile(HomeServiceItem item, bool compact, QWidget* parent = nullptr);
    const HomeServiceItem& item() const { return value; }
    // The title as shown: compacted, then cut with an ellipsis past two lines.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HomeServiceItem value;
    bool compact;
};

// The grid of tiles: columns and tile height follow its own width (spacing 10); it does not
// scroll by itself.
class HomeServicesGrid : public QWidget {
    Q_OBJECT

public:
    HomeServicesGrid(QList<HomeServiceItem> items, std::function<void(const HomeServiceItem&)> onTap,
                     QWidget* parent = nullptr);
    QList<HomeServiceTile*> tiles() const { return tileWidgets; }
    ServiceGridLayout currentLayout() const { return serviceGridLayout(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, 104}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<HomeServiceItem> items;
    std::function<void(const HomeServiceItem&)> onTap;
    QList<HomeServiceTile*> tileWidgets;
    bool compactTiles = false;
};

// The card around the grid: "All Services", the role's label, then the grid or, without tiles,
// "Choose your service." in a box.
QWidget* buildHomeServicesSection(const QString& roleLabel, QList<HomeServiceItem> items,
                                  std::function<void(const HomeServiceItem&)> onTap, const QWidget* context);

// The logo of the welcome card: the service's picture when there is one, else the application's.
class HomeLogoFrame : public QWidget {
    Q_OBJECT

public:
    HomeLogoFrame(std::optional<QImage> image, bool compact, QWidget* parent = nullptr);
    bool showsServiceLogo() const { return image.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image;
    int logoSize;
};

// The first card of the page, on the role's gradient.
struct HomeWelcomeData {
    QString greeting;
    QString name;
    std::optional<QImage> logo;
    QColor gradientStart;
    QColor gradientEnd;
    QString balanceLabel;
    QString amount;        // the amount, or "******" while masked
    bool negative = false; // shown in light red
    bool balanceVisible = true;
    QString eyeTooltip;
    std::optional<QString> syncLine;
    std::function<void()> onToggleBalance;
};
class HomeWelcomeCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int compactBelow = 520;
    explicit HomeWelcomeCard(HomeWelcomeData data, QWidget* parent = nullptr);
    bool isCompact() const { return compact; }
    QAbstractButton* eyeButton() const { return eye; }
    QString amountText() const;
    QWidget* logoFrame() const { return logo; }
    QWidget* nameBlock() const { return nameColumn; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange();

    HomeWelcomeData data;
    bool compact = false;
    bool arranged = false;
    QBoxLayout* headerRow = nullptr;
    QWidget* logo = nullptr;
    QWidget* nameColumn = nullptr;
    QLabel* amount = nullptr;
    QAbstractButton* eye = nullptr;
};

// The reminder under the welcome card while the account is not verified.
QWidget* buildVerificationReminder(bool underReview, std::function<void()> onOpen, const QWidget* context);

// The camera scan card, with the quick-card button for users who may issue cards.
class HomeQuickScanCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int stackedBelow = 560;
    // `context` gives the language.
    HomeQuickScanCard(bool canIssueCards, std::function<void()> onScan, std::function<void()> onQuickCard,
                      const QWidget* context, QWidget* parent = nullptr);
    bool isStacked() const { return stacked; }
    PelveraButton* scanButton() const { return scan; }
    PelveraButton* quickCardButton() const { return quick; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    bool stacked = false;
    bool arranged = false;
    PelveraCard* card = nullptr;
    QWidget* textBlock = nullptr;
    QWidget* iconBox = nullptr;
    PelveraButton* scan = nullptr;
    PelveraButton* quick = nullptr;
};

// The whole page while the session is kept but the permissions could not be restored.
QWidget* buildSessionRecoveryView(std::function<void()> onRetry, const QWidget* context);

// The top bar's sync button: a spinner while syncing, else a check mark; amber while syncing,
// pending or with a part that cannot be read now, green otherwise; on a red badge the pending
// count, or "!" while a part's count is not known.
class HomeSyncStatusButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HomeSyncStatusButton(QWidget* parent = nullptr);
    void setState(bool syncing, std::int64_t pendingCount, bool partUnavailable, const QString& tooltip);
    bool isSyncingShown() const { return syncingValue; }
    QString badgeText() const; // empty without a badge

    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool syncingValue = false;
    std::int64_t pending = 0;
    bool unavailable = false;
    PelveraSpinner* spinner = nullptr;
};

// The full page over the home screen with the state of the offline work. A row whose part cannot
// be read now is marked, and the page then offers to read it again.
struct HomeSyncStatusRow {
    QString label;
    QString value;
    bool unavailable = false;
};
class HomeSyncStatusPage : public QWidget {
    Q_OBJECT

public:
    HomeSyncStatusPage(QList<HomeSyncStatusRow> rows, bool updateEnabled, std::function<void()> onUpdate,
                       std::function<void()> onRetry, QWidget* parent = nullptr);
    QList<HomeSyncStatusRow> rows() const { return rowValues; }
    PelveraButton* updateButton() const { return update; }
    // Shown while a row is marked unavailable; none otherwise.
    PelveraButton* retryButton() const { return retry; }
    void setUpdateEnabled(bool enabled);
    // Draws the card again with these rows.
    void setContent(QList<HomeSyncStatusRow> rows, bool updateEnabled);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<HomeSyncStatusRow> rowValues;
    PelveraButton* update = nullptr;
    PelveraButton* retry = nullptr;
    std::function<void()> onUpdate;
    std::function<void()> onRetry;
    QVBoxLayout* bodyColumn = nullptr;
    PelveraCard* card = nullptr;
    QToolButton* back = nullptr;
    QLabel* title = nullptr;
};

} // namespace pelvora
