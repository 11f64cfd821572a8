#pragma once

#include "app/core/app_localizer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace pelvora {

class PageRedraw;

// The program's own texts of a screen, each set from a function of the language: set at once, and
// set again in place whenever the language changes, so the screen stays the same object with what was
// typed, chosen and scrolled to. A text that came from the service is set plainly and stays as it came.
// Entries of widgets that are gone are dropped. The redraw runs after the change has reached every
// widget (a PageRedraw), and `alsoOnChange` runs after the texts, for what is not one text (a
// combo box's items, a table's headings, an error shown in the screen's own words).
class LanguageTexts : public QObject {
    Q_OBJECT

public:
    using Text = std::function<QString(const AppLocalizer&)>;

    explicit LanguageTexts(QWidget* screen);

    // Any widget and any setter of one text (setText, setPlaceholderText, setToolTip, setTitle...).
    template <typename W, typename Setter>
    W* set(W* widget, Setter setter, Text text)
    {
        QPointer<W> guarded(widget);
        add(widget, [guarded, setter, text = std::move(text)](const AppLocalizer& texts) {
            if (guarded)
                (guarded.data()->*setter)(text(texts));
        });
        return widget;
    }
    // setText, the usual case (a label, a button).
    template <typename W>
    W* text(W* widget, Text text)
    {
        return set(widget, static_cast<void (W::*)(const QString&)>(&W::setText), std::move(text));
    }
    // Anything else that follows the language, tied to a widget's life (null: the screen's).
    void add(QObject* owner, std::function<void(const AppLocalizer&)> apply);
    void alsoOnChange(std::function<void(const AppLocalizer&)> apply) { add(nullptr, std::move(apply)); }

    // Sets every text again now (the language change asks for it by itself).
    void apply();
    QWidget* screen() const { return owner; }

protected:
    // A locale given to the screen itself (a page taking its opener's language) is a change too.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QObject> owner;
        bool tied;
        std::function<void(const AppLocalizer&)> apply;
    };

    QWidget* owner;
    PageRedraw* redraw;
    QList<Entry> entries;
};

} // namespace pelvora
