/*
 * Shows the offline state in three forms: a tinted banner, a compact status card and a full page.
 * Banner and card are pushed their state through a setter, which each constructor also calls so
 * that text and colour are set before the first paint. The page pulls its state instead: refresh()
 * asks the callbacks of its Source, for instance after the update button is pressed or the
 * language changes.
 */
#include "app/cards/scan/offline_status_views.h"

#include "app/cards/scan/scan_card_presentation.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// Completes a short id to the full translation key: "154" becomes "screens_scan_card_screen.154".
QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new Kind here. NotUpdated breaks out to the final return.
QString badgeMark(OfflineStatusCardState::Kind kind)
{
    switch (kind) {
    case OfflineStatusCardState::Kind::SyncRequired:
        return "error"_icon;
    case OfflineStatusCardState::Kind::Syncing:
        return "sync"_icon;
    case OfflineStatusCardState::Kind::Ready:
        return "check"_icon;
    case OfflineStatusCardState::Kind::NotUpdated:
        break;
    }
    return "sync-problem"_icon;
}

// Call this from the widget's own paintEvent only, since Qt allows a QPainter on a widget just
// while that widget is being painted.
void paintTintedBox(QWidget* widget, const QColor& color, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::withAlpha(color, 0.28), 1));
    painter.setBrush(AppTheme::withAlpha(color, 0.08));
    // The 1-pixel pen is centred on the outline, so half a pixel is taken off each side to keep
    // the border from being clipped: a 100 x 40 widget gets a 99 x 39 box starting at (0.5, 0.5).
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// ---- Banner ----

OfflineModeBanner::OfflineModeBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    icon = new ScanIconBadge("cloud-off"_icon, ScanCardPresentation::amber, 32, true, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    label = AppTheme::label(QString(), {14, 700, ScanCardPresentation::amber, 0}, this);
    label->setObjectName(QStringLiteral("offlineBannerText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    // Must come after icon and label are created, as the setter uses both without a check.
    setSyncRequired(false);
}

void OfflineModeBanner::setSyncRequired(bool required)
{
    colorValue = required ? ScanCardPresentation::red : ScanCardPresentation::amber;
    label->setText(required ? QStringLiteral("أنت في وضع الأوفلاين. يلزم تحديث البيانات قبل المتابعة.")
                            : QStringLiteral("أنت الآن في وضع الأوفلاين."));
    AppTheme::styleLabel(label, {14, 700, colorValue, 0});
    icon->setIcon("cloud-off"_icon, colorValue);
    // The box behind the children is painted by this widget from colorValue, so it needs its own
    // repaint request when the colour changes.
    update();
}

QString OfflineModeBanner::text() const { return label->text(); }

void OfflineModeBanner::paintEvent(QPaintEvent*) { paintTintedBox(this, colorValue, 14); }

// ---- Status card ----

OfflineStatusCard::OfflineStatusCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineStatusCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    badge = new ScanIconBadge("inventory"_icon, ScanCardPresentation::amber, 44, false, this);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    titleLabel = AppTheme::label(QString(), {15, 800, AppTheme::ink, 0}, this);
    titleLabel->setObjectName(QStringLiteral("offlineStatusTitle"));
    syncLabel = AppTheme::label(QString(), {13, 500, AppTheme::mutedText, 0}, this);
    syncLabel->setObjectName(QStringLiteral("offlineStatusLastSync"));
    column->addWidget(titleLabel);
    column->addWidget(syncLabel);
    row->addLayout(column, 1);
    setStatus({}, false);
}

// The snapshot and the run flag are reduced to one kind, label and colour. The result stays in
// current because paintEvent needs the same colour later, when the snapshot is gone.
void OfflineStatusCard::setStatus(const OfflineStatusSnapshot& snapshot, bool syncRunning)
{
    current = OfflineStatusCardState::from(snapshot, syncRunning);
    badge->setIcon("inventory"_icon, current.color);
    badge->setCornerMark(badgeMark(current.kind));
    // Arabic in both languages.
    titleLabel->setText(QStringLiteral("الأوفلاين: ") + current.label);
    AppTheme::styleLabel(titleLabel, {15, 800, current.color, 0});
    syncLabel->setText(QStringLiteral("آخر تحديث: ") + offlineLastSyncText(snapshot, this));
    update();
}

QString OfflineStatusCard::title() const { return titleLabel->text(); }

QString OfflineStatusCard::lastSyncLine() const { return syncLabel->text(); }

void OfflineStatusCard::paintEvent(QPaintEvent*) { paintTintedBox(this, current.color, 16); }

// Without a sync time the answer is a translated text in the language of context; with one,
// context is not used.
QString offlineLastSyncText(const OfflineStatusSnapshot& snapshot, const QWidget* context)
{
    if (!snapshot.lastSyncAt)
        return loc(context).tr(scanKey("122"));
    // Isolated, so date and time keep their order inside Arabic text.
    return isolate(ScanCardPresentation::formatLocalDate(snapshot.lastSyncAt));
}

// ---- Status page ----

OfflineStatusPage::OfflineStatusPage(Source pageSource, const OfflineStatusSnapshot& openingSnapshot, QWidget* parent)
    : QWidget(parent), source(std::move(pageSource)), opening(openingSnapshot)
{
    setObjectName(QStringLiteral("offlineStatusPage"));
    // Shown over its opener, inside it: it reads in the opener's language and follows its changes.
    auto* texts = new LanguageTexts(this);
    // The returned function keeps only the pointer, not a copy of the id, and may run again at a
    // later language change. Pass string literals, which live as long as the program; a temporary
    // buffer would leave the pointer dangling.
    const auto key = [](const char* id) { return [id](const AppLocalizer& t) { return t.tr(scanKey(id)); }; };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    texts->set(page, &PageScaffold::setTitle, key("154"));
    // The button only emits closed(); hiding or deleting the page is left to whoever listens.
    texts->set(addScanBackButton(page, QString(), [this] { emit closed(); }), &QWidget::setToolTip,
               [](const AppLocalizer& t) { return t.tr(QStringLiteral("shared.back")); });
    outer->addWidget(page);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    auto* card = new PelveraCard(content);
    card->setObjectName(QStringLiteral("offlineStatusSheetCard"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);
    auto* heading = texts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), card), key("154"));
    column->addWidget(heading);
    // The order here fixes the indexes that refresh() and rowValue() use: 155 is values[0], 156 is
    // values[1], 157 is values[2] and 159 is values[3]. The ids 158, 160 and 161 are absent
    // because refresh() uses them as value texts. A row added in the middle shifts the indexes
    // after it.
    for (const char* labelKey : {"155", "156", "157", "159"}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* label = texts->text(AppTheme::label(QString(), {14, 600, AppTheme::mutedText, 0}, card), key(labelKey));
        // Values keep to the end of the row.
        auto* value = new QLabel(card);
        value->setTextFormat(Qt::PlainText);
        AppTheme::styleLabel(value, {15, 800, AppTheme::ink, 0});
        value->setObjectName(QStringLiteral("statusValue"));
        value->setWordWrap(true);
        texts->add(value, [value](const AppLocalizer& t) {
            // AlignAbsolute stops Qt from swapping left and right in a right-to-left layout. The
            // side is already chosen by language here, so a second swap would move Arabic values
            // back to the start of the row.
            value->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute | (t.isArabic() ? Qt::AlignLeft : Qt::AlignRight));
        });
        row->addWidget(label, 0);
        row->addWidget(value, 1);
        column->addLayout(row);
        values.append(value);
    }
    column->addSpacing(6);
    updateNowButton = texts->set(new ScanButton(QString(), "cloud-sync"_icon, card), &ScanButton::setLabel, key("162"));
    updateNowButton->setObjectName(QStringLiteral("updateNowButton"));
    updateNowButton->setFullWidth(true);
    updateNowButton->setButtonHeight(50);
    // refresh() follows at once, so a run that already reports itself through syncRunning makes
    // the button busy without delay. The handler does not wait for the run to end; that shows at a
    // later refresh().
    updateNowButton->setOnPressed([this] {
        if (source.updateNow)
            source.updateNow();
        refresh();
    });
    column->addWidget(updateNowButton);
    contentColumn->addWidget(card);
    contentColumn->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of content here, which is why content could be created
    // without a parent.
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 720, AppTheme::pagePadding(parent ? parent : this, 18), true);
    container->setPaddingInsideScrollArea(true);
    page->setBody(container);
    // Registered after the value labels and the button exist, because refresh() uses them
    // unchecked. The values mix translated text with live state, so a language change has to
    // rebuild them as a whole.
    texts->alsoOnChange([this](const AppLocalizer&) { refresh(); });
}

void OfflineStatusPage::refresh()
{
    const AppLocalizer texts = loc(this);
    const OfflineStatusSnapshot snapshot = source.snapshot ? source.snapshot() : OfflineStatusSnapshot{};
    values[0]->setText(QString::number(snapshot.availableCount));
    // Taken from the snapshot given to the constructor, so this row keeps the time known when the
    // page opened, while the other rows follow source.snapshot().
    values[1]->setText(offlineLastSyncText(opening, this));
    values[2]->setText(texts.tr(scanKey("158"), {{QStringLiteral("minutes"), isolate(QString::number(snapshot.syncIntervalMinutes))}}));
    values[3]->setText(texts.tr(scanKey(snapshot.syncRequired ? "160" : "161")));
    AppTheme::styleLabel(values[3], {15, 800, snapshot.syncRequired ? ScanCardPresentation::red : ScanCardPresentation::green, 0});
    // The two optional callbacks default in opposite directions: a missing syncRunning counts as
    // idle, a missing online as connected. A Source with neither therefore leaves the button
    // enabled.
    const bool running = source.syncRunning && source.syncRunning();
    const bool online = !source.online || source.online();
    // A run disables the button and shows it busy; being offline with no run disables it without
    // the busy look.
    updateNowButton->setEnabled(!running && online);
    updateNowButton->setBusy(running);
}

// QList::value gives a null pointer for an index out of range, so -1 or 4 yields an empty string.
QString OfflineStatusPage::rowValue(int index) const { return values.value(index) ? values.value(index)->text() : QString(); }

} // namespace pelvora
