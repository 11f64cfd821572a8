/*
 * Builds the plain Qt pieces that settings pages share: a scroll area around a page, and a centred
 * card shown in place of an editor.
 */
#include "app/admin/settings/settings_widgets.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace pelvora {

// The scroll area takes ownership of the content; it has no parent itself, so the caller must
// place it.
QScrollArea* settingsScroll(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the content's background filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget* settingsLockCard(const QString& text) { return settingsNoticeCard("lock"_icon, text, QStringLiteral("lockCard"), QStringLiteral("lockText")); }

QWidget* settingsNoticeCard(const QString& icon, const QString& text, const QString& cardName, const QString& textName)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    // One part of stretch above and two below: with 300 spare pixels the card sits about 100 from
    // the top, a little above the middle.
    column->addStretch(1);
    auto* lock = new PelveraCard(holder);
    lock->setObjectName(cardName);
    lock->setCardWidth(460);
    lock->contentLayout()->setSpacing(14);
    lock->contentLayout()->addWidget(new IconBadge(icon, AppTheme::primaryTeal, AppTheme::selectedFill, 54, 18, lock),
                                     0, Qt::AlignHCenter);
    auto* label = AppTheme::label(text, AppTheme::sectionTitle(), lock);
    label->setObjectName(textName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    lock->contentLayout()->addWidget(label);
    column->addWidget(lock, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return holder;
}

} // namespace pelvora
