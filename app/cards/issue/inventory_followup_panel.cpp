/*
 * Turns one set of offline figures into a finished, static card widget: a heading, a row of
 * counter chips, a grid of detail chips and, where there is something to list, alerts and past
 * synchronisations. The figures are read only while the widgets are built, so newer figures need a
 * newly built panel. The chip and row helpers return widgets without a parent, and the layout each
 * one is added to takes it over. Choosing and shortening the entries happens earlier, in
 * inventory_rules::followup().
 */
#include "app/cards/issue/inventory_followup_panel.h"

#include "app/api/currency_formatter.h"
#include "app/cards/issue/inventory_card_rows.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_card.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace pelvora {

namespace {

// The result has the form #AARRGGBB, which Qt style sheets accept; a plain name() would drop the
// alpha and paint a solid background. Alpha runs from 0 to 1: #0F766E at 1.0 gives #ff0f766e.
QString tinted(const QColor& color, qreal alpha)
{
    QColor tint = color;
    tint.setAlphaF(float(alpha));
    return tint.name(QColor::HexArgb);
}

QWidget* overviewChip(const QString& label, std::int64_t value, const QColor& color)
{
    auto* chip = new QFrame;
    // The name ties the style rule below to this frame. A rule without a selector would also reach
    // the dot and the label inside it.
    chip->setObjectName(QStringLiteral("overviewChip"));
    chip->setStyleSheet(QStringLiteral("#overviewChip{background:%1; border-radius:12px;}").arg(tinted(color, 0.1)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto* dot = new QFrame(chip);
    dot->setFixedSize(8, 8);
    // A radius of half the side turns the 8 by 8 square into a circle.
    dot->setStyleSheet(QStringLiteral("background:%1; border-radius:4px;").arg(color.name()));
    row->addWidget(dot);
    row->addWidget(AppTheme::label(label + QStringLiteral(": ") + QString::number(value), {12, 700, color, 1.2}, chip));
    return chip;
}

// Takes the text before the title, while a FollowupLine is filled title first. Both are strings,
// so swapped arguments would still compile.
QWidget* followupRow(const QColor& color, const QString& icon, const QString& text, const QString& title)
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("followupRow"));
    box->setStyleSheet(QStringLiteral("#followupRow{background:%1; border-radius:12px;}").arg(tinted(color, 0.08)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    auto* picture = new QLabel(box);
    picture->setPixmap(icons().pixmap(icon, QSize(18, 18), color));
    // Top alignment keeps the icon beside the title when the text under it wraps to several lines.
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(AppTheme::label(isolate(title), {13, 700, AppTheme::ink, 1.2}, box));
    auto* body = AppTheme::label(text, AppTheme::caption(), box);
    body->setWordWrap(true);
    lines->addWidget(body);
    row->addLayout(lines, 1);
    return box;
}

// Places chips by index in a fixed grid, whatever the available width: with perRow 3, index 4
// lands in row 1, column 1. perRow is the divisor and must be above zero.
QWidget* flow(const QList<QWidget*>& chips, int perRow)
{
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < chips.size(); ++i)
        grid->addWidget(chips[i], i / perRow, i % perRow, Qt::AlignLeading);
    // Chips fill columns 0 to perRow - 1. The empty column after them takes the spare width, which
    // keeps the chips packed at the leading edge instead of spread out.
    grid->setColumnStretch(perRow, 1);
    return holder;
}

} // namespace

// The panel comes back without a parent, so the caller has to place it in a layout or give it one.
QWidget* buildInventoryFollowupPanel(const inventory_rules::Followup& figures, const AppLocalizer& texts)
{
    auto* panel = new PelveraCard;
    panel->setObjectName(QStringLiteral("offlineFollowupPanel"));
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* cloud = new QLabel(panel);
    cloud->setPixmap(icons().pixmap("cloud-sync"_icon, QSize(26, 26), AppTheme::amber));
    head->addWidget(cloud, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(AppTheme::label(texts.text(QStringLiteral("متابعة البطاقات الأوفلاين"), QStringLiteral("Offline card tracking")),
                                      AppTheme::sectionTitle(), panel));
    auto* line = AppTheme::label(
        texts.text(QStringLiteral("هذه اللوحة تظهر فقط للحسابات المصرح لها بمتابعة المسار الأوفلاين على هذا الجهاز."),
                   QStringLiteral("This panel is only visible to accounts authorized to monitor the offline workflow on this device.")),
        AppTheme::caption(), panel);
    line->setWordWrap(true);
    titles->addWidget(line);
    head->addLayout(titles, 1);
    column->addLayout(head);

    // All four counters are shown even at zero. A QColor made from such a number ignores the alpha
    // byte and is opaque, so the dots are solid and only the chip background is tinted.
    column->addWidget(flow({overviewChip(texts.text(QStringLiteral("المحفوظة"), QStringLiteral("Saved")), figures.saved, QColor(0x0F766E)),
                            overviewChip(texts.text(QStringLiteral("بانتظار المزامنة"), QStringLiteral("Awaiting sync")),
                                         figures.awaiting, QColor(0xB45309)),
                            overviewChip(texts.text(QStringLiteral("بطاقات عُرضت"), QStringLiteral("Cards revealed")),
                                         figures.revealed, QColor(0x0F172A)),
                            overviewChip(texts.text(QStringLiteral("بطاقات غير معروفة"), QStringLiteral("Unknown cards")),
                                         figures.unknown, QColor(0xDC2626))},
                           4));

    QList<QWidget*> info{
        inventoryInfoChip("wallet"_icon, texts.text(QStringLiteral("قيمة المعلّق"), QStringLiteral("Pending value")) +
                                             QLatin1Char(' ') + CurrencyFormatter::ils(figures.pendingAmount)),
        inventoryInfoChip("block"_icon, texts.text(QStringLiteral("حد المعلّق"), QStringLiteral("Pending limit")) +
                                            QLatin1Char(' ') + QString::number(figures.maxPendingCount) + QLatin1Char(' ') +
                                            texts.text(QStringLiteral("بطاقة"), QStringLiteral("card"))),
        inventoryInfoChip("hourglass"_icon, texts.text(QStringLiteral("كل"), QStringLiteral("Every")) + QLatin1Char(' ') +
                                                QString::number(figures.syncIntervalMinutes) + QLatin1Char(' ') +
                                                texts.text(QStringLiteral("دقيقة"), QStringLiteral("minutes")))};
    // An empty text means no synchronisation time is known and drops the chip. A text that cannot
    // be parsed as a time still gets one, reading "-".
    if (!figures.lastSyncAt.isEmpty())
        info.append(inventoryInfoChip("clock"_icon, texts.text(QStringLiteral("آخر مزامنة"), QStringLiteral("Last sync")) +
                                                        QLatin1Char(' ') + inventory_rules::localDateTime(figures.lastSyncAt)));
    if (!figures.lastSyncSource.isEmpty())
        info.append(inventoryInfoChip("info"_icon, texts.text(QStringLiteral("المصدر"), QStringLiteral("Source")) +
                                                       QStringLiteral(": ") + isolate(figures.lastSyncSource)));
    // Three to five chips arrive here; with three per row, the optional ones wrap to a second row.
    column->addWidget(flow(info, 3));

    // Leaving before the divider is added avoids a line with nothing under it.
    if (figures.alerts.isEmpty() && figures.history.isEmpty())
        return panel;
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::line.name()));
    column->addWidget(divider);
    if (!figures.alerts.isEmpty()) {
        column->addWidget(AppTheme::label(texts.text(QStringLiteral("تنبيهات تحتاج متابعة"), QStringLiteral("Alerts needing follow-up")),
                                          {14, 700, AppTheme::ink, 1.2}, panel));
        for (const inventory_rules::FollowupLine& alert : figures.alerts)
            column->addWidget(followupRow(AppTheme::danger, "priority-high"_icon, alert.text, alert.title));
    }
    // Tested apart from the alerts, so either list can appear alone without the other's heading.
    if (!figures.history.isEmpty()) {
        column->addWidget(AppTheme::label(texts.text(QStringLiteral("آخر نشاط مزامنة"), QStringLiteral("Last sync activity")),
                                          {14, 700, AppTheme::ink, 1.2}, panel));
        for (const inventory_rules::FollowupLine& entry : figures.history)
            column->addWidget(followupRow(AppTheme::success, "sync"_icon, entry.text, entry.title));
    }
    return panel;
}

} // namespace pelvora
