#pragma once

#include "app/cards/scan/scan_offline_rules.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace pelvora {

class PageScaffold;
class ScanButton;
class ScanIconBadge;

// The line in the offline scan panel: ready, or a sync is required first. Arabic in both
// languages.
class OfflineModeBanner : public QWidget {
    Q_OBJECT

public:
    explicit OfflineModeBanner(QWidget* parent = nullptr);
    void setSyncRequired(bool required);
    QString text() const;
    QColor color() const { return colorValue; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label = nullptr;
    ScanIconBadge* icon = nullptr;
    QColor colorValue;
};

// The offline status card under the scan options.
class OfflineStatusCard : public QWidget {
    Q_OBJECT

public:
    explicit OfflineStatusCard(QWidget* parent = nullptr);
    void setStatus(const OfflineStatusSnapshot& snapshot, bool syncRunning);
    const OfflineStatusCardState& state() const { return current; }
    QString title() const;
    QString lastSyncLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OfflineStatusCardState current;
    ScanIconBadge* badge = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* syncLabel = nullptr;
};

// "Last update" of the offline status: the scan screen's date form, or "Not synced yet".
QString offlineLastSyncText(const OfflineStatusSnapshot& snapshot, const QWidget* context);

// The full offline status page opened over the scan screen: synced cards, last update (fixed when
// the page opens), allowed period and status, and "Update now", which starts a synchronisation.
class OfflineStatusPage : public QWidget {
    Q_OBJECT

public:
    struct Source {
        std::function<OfflineStatusSnapshot()> snapshot;
        std::function<bool()> syncRunning;
        std::function<bool()> online;
        std::function<void()> updateNow;
    };

    OfflineStatusPage(Source source, const OfflineStatusSnapshot& opening, QWidget* parent = nullptr);

    // Reads the values again (the last-update text stays as it was at opening).
    void refresh();
    ScanButton* updateButton() const { return updateNowButton; }
    QString rowValue(int index) const;

signals:
    void closed();

private:
    Source source;
    // The snapshot at opening, of which the last-update text is made (in the language shown).
    OfflineStatusSnapshot opening;
    PageScaffold* page = nullptr;
    QList<QLabel*> values;
    ScanButton* updateNowButton = nullptr;
};

} // namespace pelvora
