#pragma once

#include "app/base/async.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QScrollArea;
class QToolButton;

namespace pelvora {

class AppLocalizer;
class PageRedraw;
class PelveraButton;
struct TextStyle;

namespace store_screen {

// ---- Building blocks of every tab and form of the store screen ----

// `content` in a vertical scroll area without a frame.
QScrollArea* scrolling(QWidget* content, QWidget* parent);
// The empty state of a list: the text centred, bold and large.
QLabel* emptyState(const QString& text, QWidget* parent);
// A centred card with a lock, a title and a line: what a user without a right sees.
QWidget* lockedCard(const QString& title, const QString& text, QWidget* parent);
// One report row: the title at the start, the value bold at the end.
QWidget* reportTile(const QString& title, const QString& value, QWidget* parent);

// A one-line search field with a label, a hint and a search icon; the clear button at its end
// shows while the trimmed text is not empty. Every edit calls `changed`; the clear button calls
// `cleared`.
class StoreSearchField : public QWidget {
    Q_OBJECT

public:
    StoreSearchField(const QString& objectName, const QString& label, const QString& hint, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit; }
    QString text() const;
    void setText(const QString& text);
    std::function<void(const QString&)> changed;
    std::function<void()> cleared;

private:
    void updateClear();

    QLineEdit* edit = nullptr;
    QToolButton* clearButton = nullptr;
};

// A word-wrapped label in the style.
QLabel* textLine(const QString& text, const TextStyle& style, QWidget* parent);
// A bar tinted with `color`: an icon and a bold line in the colour.
QWidget* notice(const QString& objectName, const QString& icon, const QString& text, const QColor& color, QWidget* parent);
// A pill with the text in bold in the colour, on a light tint of it with a border of it.
QLabel* chip(const QString& text, const QColor& color, QWidget* parent);

// ---- Fields of the store forms: each adds its label, the control and its note to `column` ----

// A field's change callback: keeps the text in `target`, then calls `after` when given.
std::function<void(const QString&)> storeText(QString* target, std::function<void()> after = {});
// A one-line field starting with `text`; every edit stores the text and calls `changed`.
QLineEdit* formField(QVBoxLayout* column, const char* name, const QString& label, const QString& text,
                     std::function<void(const QString&)> changed, const QString& note = {}, bool numeric = false);
// A text of several lines.
QPlainTextEdit* formTextArea(QVBoxLayout* column, const char* name, const QString& label, const QString& text,
                             int lines, std::function<void(const QString&)> changed);
// A list of (label, value) choices with `value` chosen; choosing one calls `changed` with its value.
QComboBox* formChoice(QVBoxLayout* column, const char* name, const QString& label,
                      const QList<QPair<QString, QString>>& choices, const QString& value,
                      std::function<void(const QString&)> changed, const QString& note = {});
// A switch with its title and line; `enabled` false shows it without letting it change.
QCheckBox* formSwitch(QVBoxLayout* column, const char* name, const QString& title, const QString& line, bool on,
                      std::function<void(bool)> changed, bool enabled = true);

// A section whose body shows while it is expanded; the header toggles it and calls `toggled`.
QWidget* expandableSection(const char* name, const QString& icon, const QString& title, const QString& subtitle,
                           bool expanded, std::function<void(bool)> toggled, QWidget* body, QWidget* parent);

// A short message bar at the bottom of the screen's window; nothing once the screen is gone.
void showMessage(QPointer<QWidget> screen, const QString& text);

// A modal question: the title, the message, "Cancel" and a filled confirm button. True only for
// the confirm button; false for Cancel; none when dismissed outside the buttons.
QCoro::Task<std::optional<bool>> confirm(QPointer<QWidget> context, QString confirmLabel, QString message,
                                         QString title);

// A dialog with one text field starting with `text`, focused and limited to `maxLength` with a
// counter: the trimmed text for Save, none for Cancel or a dismissal.
QCoro::Task<std::optional<QString>> askText(QPointer<QWidget> context, QString title, QString label, QString text, int maxLength);
// The entries the picker lists for a search, in order.
Json matchingStoreEntries(const Json& entries, const QString& search);

// ---- The full-screen form page ----

// Every store form opens as a page over the store screen: a header with a close button, the body
// in a card, and a bottom bar with Cancel and the save button, which follows the submit condition
// of the last rebuild. F6 and Ctrl+Enter save when the condition holds; F2 and Ctrl+F run onF2,
// F4 onF4; the store screen's other keys do nothing here.
// A text of the form page, made again in the page's language after each change of language: from
// the text tables, or a finished text that is the same in every language.
class FormText {
public:
    FormText() = default;
    FormText(QString fixed) : make([fixed](const AppLocalizer&) { return fixed; }) {}
    template <typename Make, typename = std::enable_if_t<std::is_invocable_r_v<QString, Make, const AppLocalizer&>>>
    FormText(Make text) : make(std::move(text))
    {
    }
    QString operator()(const AppLocalizer& texts) const { return make ? make(texts) : QString(); }

private:
    std::function<QString(const AppLocalizer&)> make;
};

struct StoreFormSetup {
    FormText title;
    FormText saveLabel;
    // Builds the body; `rebuild` asks for the body to be built again after the current event (forms
    // call it when a choice changes what is shown). A typed field updates what depends on it in place.
    // The body takes its texts from the page (`AppLocalizer::of(page)`): after a change of language
    // it is built again in the new one, from the state the fields keep.
    std::function<QWidget*(QWidget* page, std::function<void()> rebuild)> body;
    // The body keeps widgets of its own in the form's state (a field it focuses later): on a change
    // of language it is then built anew, never built a second time only to read its texts.
    bool bodyKeepsWidgets = false;
    std::function<bool()> canSubmit;
    // Runs on saving while the form stays open, its save button busy and leaving it refused: the
    // form closes as saved when it gives true, and stays as it is, with what was typed, when it
    // gives false (a save that was refused and said so). None: saving closes the form at once.
    std::function<QCoro::Task<bool>()> submit;
    std::function<void()> onF2;
    std::function<void()> onF4;
    // The field that has the keyboard when the page opens (by object name); none: the page.
    QString focusField;
};

class StoreFormPage : public QWidget {
    Q_OBJECT

public:
    struct Outcome {
        detail::Event closed;
        std::optional<bool> saved; // none: left by other means
    };

    explicit StoreFormPage(StoreFormSetup setup, QWidget* parent = nullptr);
    ~StoreFormPage() override;

    std::shared_ptr<Outcome> outcome() const { return result; }
    // Builds the body again at once; from a handler of one of its widgets, `requestRebuild()`.
    void rebuild();
    void requestRebuild();
    // Evaluates the submit condition again without rebuilding the body (for typing in a field).
    void refreshSubmit();
    // Closes with true when the submit condition holds; nothing otherwise.
    void submitForm();
    void close(bool saved);
    PelveraButton* saveButton() const { return save; }

protected:
    void showEvent(QShowEvent* event) override;
    // The first time the page takes the keyboard it hands it to the setup's focus field.
    void focusInEvent(QFocusEvent* event) override;
    // Tab goes through the form in reading order, its buttons last, and stays in it.
    bool focusNextPrevChild(bool next) override;

private:
    bool focusFirstField();
    // The header's and the bar's texts, in the page's language.
    void retranslate();
    // The body's texts set again in place from a body built once more in the page's language; the
    // body is built anew instead when the two differ in shape.
    void retranslateBody();
    void redrawPage();
    QCoro::Task<void> runSubmit();

    StoreFormSetup setup;
    QLabel* titleLabel = nullptr;
    QToolButton* closeButton = nullptr;
    PelveraButton* cancel = nullptr;
    bool firstFocusGiven = false;
    std::shared_ptr<Outcome> result = std::make_shared<Outcome>();
    QWidget* bodyHolder = nullptr;
    QWidget* bodyWidget = nullptr;
    PelveraButton* save = nullptr;
    PageRedraw* redraw = nullptr;
    // A redraw asked for by the body (a choice that changes what is shown), not only by a change
    // of language.
    bool bodyChanged = false;
    bool closing = false;
    bool submitting = false;
};

// A full-screen page of the store over `context`: pushed on the application's navigator, else laid
// over the context's window. False when there is neither (the page is then deleted).
bool showFullScreenPage(QPointer<QWidget> context, QWidget* page);
// Takes such a page away: off the navigator's stack when it is on top, else deleted later.
void leaveFullScreenPage(QWidget* page);

// Opens the page over `context` (on the application's navigator) and completes when it closes:
// true saved, false closed or cancelled, none left by other means. Callers act only on true.
// What a body calls after a change that only the submit condition depends on.
std::function<void()> submitRefresher(QWidget* page);

QCoro::Task<std::optional<bool>> openFullScreenForm(QPointer<QWidget> context, StoreFormSetup setup);

} // namespace store_screen

} // namespace pelvora
