#include "app/core/widgets/language_texts.h"

#include "app/core/widgets/page_redraw.h"

#include <QEvent>

namespace pelvora {

LanguageTexts::LanguageTexts(QWidget* screen)
    : QObject(screen), owner(screen), redraw(new PageRedraw(screen, [this] { apply(); }))
{
    screen->installEventFilter(this);
}

bool LanguageTexts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == owner && event->type() == QEvent::LocaleChange)
        redraw->request();
    return QObject::eventFilter(watched, event);
}

namespace {

// Entries of gone widgets are dropped whenever the list reaches a multiple of this size: often
// enough that it stays near what is shown, seldom enough that the scan costs next to nothing
// per addition.
constexpr qsizetype kPruneEvery = 64;

} // namespace

void LanguageTexts::add(QObject* widget, std::function<void(const AppLocalizer&)> apply)
{
    // Parts of a screen drawn again and again add entries each time: drop those of gone widgets, so
    // the list grows with what is shown, not with how often it was drawn.
    if (entries.size() >= kPruneEvery && entries.size() % kPruneEvery == 0)
        entries.removeIf([](const Entry& entry) { return entry.tied && !entry.owner; });
    apply(loc(owner));
    entries.append({widget, widget != nullptr, std::move(apply)});
}

void LanguageTexts::apply()
{
    entries.removeIf([](const Entry& entry) { return entry.tied && !entry.owner; });
    const AppLocalizer texts = loc(owner);
    // An entry may add entries (a part drawn again in the new language): go over a copy.
    const QList<Entry> current = entries;
    for (const Entry& entry : current)
        if (!entry.tied || entry.owner)
            entry.apply(texts);
}

} // namespace pelvora
