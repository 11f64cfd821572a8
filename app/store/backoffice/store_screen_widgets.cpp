/*
 * Builds the widgets the store screen's tabs and forms share, asks its short questions in dialogs,
 * and runs its full-page forms. The form builders append a labelled field to a column and report
 * the user's edits through callbacks, so the caller's state, not the widget, holds the values.
 * StoreFormPage relies on that: it can throw its body away and have the setup build it again from
 * that state. openFullScreenForm shows such a page and waits on an outcome it shares with the
 * page, so the answer can be read after the page is gone.
 */
#include "app/store/backoffice/store_screen_widgets.h"

#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/services/error_hooks.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/reading_order_focus.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/navigator.h"

#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_check_box.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora::store_screen {

QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // With no sideways scrolling the content is held to the width of the view, so long texts in it
    // have to wrap.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which switches the content's background filling on; set
    // earlier, it would be undone and the page background would be covered.
    content->setAutoFillBackground(false);
    return area;
}

QLabel* emptyState(const QString& text, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, {18, 700, AppTheme::ink, 0}, parent);
    label->setObjectName(QStringLiteral("emptyState"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(120);
    return label;
}

QWidget* lockedCard(const QString& title, const QString& text, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* outer = new QVBoxLayout(holder);
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setSpacing(10);
    auto* icon = new QLabel(inside);
    icon->setPixmap(icons().pixmap("lock"_icon, QSize(42, 42), AppTheme::primaryTeal));
    icon->setAlignment(Qt::AlignCenter);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), inside);
    heading->setObjectName(QStringLiteral("lockedTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    QLabel* body = AppTheme::label(text, AppTheme::mutedLabel(), inside);
    body->setObjectName(QStringLiteral("lockedText"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(icon);
    column->addWidget(heading);
    column->addWidget(body);
    auto* card = new PelveraCard(inside, holder);
    card->setObjectName(QStringLiteral("lockedCard"));
    card->setMaximumWidth(560);
    // One part of stretch above the card and two below place it a third of the way down the free
    // space, not in the middle.
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return holder;
}

QLabel* textLine(const QString& text, const TextStyle& style, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* notice(const QString& objectName, const QString& icon, const QString& text, const QColor& color, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    // A plain widget does not paint its palette's window colour unless it fills its background, so
    // without this the tint set below would not show.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, AppTheme::withAlpha(color, 0.12));
    box->setPalette(palette);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    auto* mark = new QLabel(box);
    mark->setPixmap(icons().pixmap(icon, QSize(20, 20), color));
    row->addWidget(mark);
    QLabel* label = textLine(text, {14, 600, color, 0}, box);
    label->setObjectName(objectName + QStringLiteral("Text"));
    row->addWidget(label, 1);
    return box;
}

QLabel* chip(const QString& text, const QColor& color, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, {12, 700, color, 0}, parent);
    label->setObjectName(QStringLiteral("stockHealthChip"));
    const QColor fill = AppTheme::withAlpha(color, 0.10);
    const QColor border = AppTheme::withAlpha(color, 0.24);
    // `arg` replaces every occurrence of the lowest marker left, so one chain of five values fills
    // the text, background and border colours, which share the same red, green and blue and differ
    // only in opacity.
    label->setStyleSheet(QStringLiteral("QLabel{color:rgb(%1,%2,%3);background:rgba(%1,%2,%3,%4);border:1px solid rgba(%1,%2,%3,%5);border-radius:11px;padding:2px 10px;}")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(fill.alphaF())
                             .arg(border.alphaF()));
    // Keeps the chip no wider than its text when the row around it has space to spare.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

// ---- Form fields ----

namespace {

void addNote(QVBoxLayout* column, const QString& note, QWidget* parent)
{
    if (!note.isEmpty())
        column->addWidget(textLine(note, AppTheme::caption(), parent));
}

// The column must already be installed on a widget, or be nested in a layout that is; otherwise
// this is null and the form fields are made without a parent.
QWidget* parentOf(QVBoxLayout* column) { return column->parentWidget(); }

} // namespace

// Makes a `changed` callback that writes into the caller's own text. The pointer is kept, so
// `target` has to outlive the field. `after` runs once the text is stored and may read the new
// value.
std::function<void(const QString&)> storeText(QString* target, std::function<void()> after)
{
    return [target, after](const QString& text) {
        *target = text;
        if (after)
            after();
    };
}

QLineEdit* formField(QVBoxLayout* column, const char* name, const QString& label, const QString& text,
                     std::function<void(const QString&)> changed, const QString& note, bool numeric)
{
    QWidget* parent = parentOf(column);
    column->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), parent));
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QLatin1String(name));
    field->setMinimumHeight(40);
    if (numeric) {
        // A hint to on-screen keyboards only. It does not check what is typed, so the callback can
        // still receive text that is no number.
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Keeps numbers running left to right when the form around them is laid out in Arabic.
        field->setLayoutDirection(Qt::LeftToRight);
    }
    // textEdited fires for the user's edits only, so text set by code does not come back through
    // the callback. With the parent as context, the connection ends when the form body is
    // destroyed.
    QObject::connect(field, &QLineEdit::textEdited, parent, [changed](const QString& value) {
        if (changed)
            changed(value);
    });
    column->addWidget(field);
    addNote(column, note, parent);
    return field;
}

QPlainTextEdit* formTextArea(QVBoxLayout* column, const char* name, const QString& label, const QString& text, int lines,
                             std::function<void(const QString&)> changed)
{
    QWidget* parent = parentOf(column);
    column->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), parent));
    auto* area = new QPlainTextEdit(text, parent);
    area->setObjectName(QLatin1String(name));
    // Tab moves on to the next field, as in the rest of the form, and does not insert a tab
    // character.
    area->setTabChangesFocus(true);
    // Room for the wanted number of lines plus 18 pixels for the frame and margins: 3 lines at a
    // spacing of 20 give 78.
    area->setFixedHeight(area->fontMetrics().lineSpacing() * lines + 18);
    // This signal also fires when code changes the text, unlike the one used in formField. The
    // starting text is not reported, since it was set before the connection was made.
    QObject::connect(area, &QPlainTextEdit::textChanged, parent, [area, changed] {
        if (changed)
            changed(area->toPlainText());
    });
    column->addWidget(area);
    return area;
}

QComboBox* formChoice(QVBoxLayout* column, const char* name, const QString& label, const QList<QPair<QString, QString>>& choices,
                      const QString& value, std::function<void(const QString&)> changed, const QString& note)
{
    QWidget* parent = parentOf(column);
    column->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), parent));
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumHeight(40);
    for (const auto& [text, data] : choices)
        box->addItem(text, data);
    // findData gives -1 for a value that is not among the choices; the first choice is then shown,
    // without a call to `changed`.
    box->setCurrentIndex(std::max(0, box->findData(value)));
    // `activated` comes from the user's choice only, so neither filling the box nor setting its
    // index above calls back.
    QObject::connect(box, &QComboBox::activated, parent, [box, changed](int) {
        if (changed)
            changed(box->currentData().toString());
    });
    column->addWidget(box);
    addNote(column, note, parent);
    return box;
}

QCheckBox* formSwitch(QVBoxLayout* column, const char* name, const QString& title, const QString& line, bool on,
                      std::function<void(bool)> changed, bool enabled)
{
    QWidget* parent = parentOf(column);
    auto* box = new PelveraCheckBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    box->setEnabled(enabled);
    // Connected after the starting state is set, so that building the form does not report a
    // change.
    QObject::connect(box, &QCheckBox::toggled, parent, [changed](bool value) {
        if (changed)
            changed(value);
    });
    column->addWidget(box);
    addNote(column, line, parent);
    return box;
}

// Puts `body` in a card under a header that shows or hides it. The body is only hidden, never
// destroyed, when the section closes, so what was typed in it stays. The card owns the body from
// here on.
QWidget* expandableSection(const char* name, const QString& icon, const QString& title, const QString& subtitle, bool expanded,
                           std::function<void(bool)> toggled, QWidget* body, QWidget* parent)
{
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QToolButton(inside);
    header->setObjectName(QLatin1String(name) + QStringLiteral("Header"));
    header->setCheckable(true);
    header->setChecked(expanded);
    header->setAutoRaise(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setToolButtonStyle(Qt::ToolButtonIconOnly);
    header->setIcon(icons().icon(expanded ? "chevron-up"_icon : "chevron-left"_icon, AppTheme::mutedText));
    auto* headRow = new QHBoxLayout;
    auto* mark = new QLabel(inside);
    mark->setPixmap(icons().pixmap(icon, QSize(22, 22), AppTheme::primaryTeal));
    headRow->addWidget(mark);
    auto* texts = new QVBoxLayout;
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    QLabel* heading = textLine(title, bold, inside);
    heading->setObjectName(QLatin1String(name) + QStringLiteral("Title"));
    texts->addWidget(heading);
    if (!subtitle.isEmpty())
        texts->addWidget(textLine(subtitle, AppTheme::caption(), inside));
    headRow->addLayout(texts, 1);
    headRow->addWidget(header);
    column->addLayout(headRow);
    // Given its new parent before setVisible, since a widget without a parent would open as a
    // window of its own.
    body->setParent(inside);
    body->setVisible(expanded);
    column->addWidget(body);
    QObject::connect(header, &QToolButton::toggled, inside, [body, header, toggled](bool open) {
        // The body is already shown or hidden when `toggled` is told.
        body->setVisible(open);
        header->setIcon(icons().icon(open ? "chevron-up"_icon : "chevron-left"_icon, AppTheme::mutedText));
        if (toggled)
            toggled(open);
    });
    auto* card = new PelveraCard(inside, parent);
    card->setObjectName(QLatin1String(name));
    return card;
}

// ---- Search field ----

StoreSearchField::StoreSearchField(const QString& objectName, const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName + QStringLiteral("Box"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* title = AppTheme::label(label, AppTheme::mutedLabel(), this);
    column->addWidget(title);
    edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(44);
    edit->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    clearButton = new QToolButton(this);
    clearButton->setObjectName(QStringLiteral("clearSearchButton"));
    clearButton->setIcon(icons().icon("close"_icon, AppTheme::mutedText));
    clearButton->setAutoRaise(true);
    clearButton->setCursor(Qt::PointingHandCursor);
    clearButton->setToolTip(AppLocalizer::of(parent).text(QStringLiteral("مسح البحث"), QStringLiteral("Clear search")));
    row->addWidget(edit, 1);
    row->addWidget(clearButton);
    column->addLayout(row);
    // `changed` and `cleared` are looked up when the signal comes, so the owner may set them after
    // building the field.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& value) {
        updateClear();
        if (changed)
            changed(value);
    });
    // The button does not empty the field itself. It only tells the owner, whose `cleared` has to
    // reset its query and call setText.
    connect(clearButton, &QToolButton::clicked, this, [this] {
        if (cleared)
            cleared();
    });
    updateClear();
}

QString StoreSearchField::text() const { return edit->text(); }

void StoreSearchField::setText(const QString& value)
{
    edit->setText(value);
    // Text set by code does not fire textEdited, so the clear button has to be brought up to date
    // by hand; for the same reason `changed` is not called.
    updateClear();
}

void StoreSearchField::updateClear()
{
    // A text of nothing but spaces counts as empty and shows no clear button.
    const bool show = !edit->text().trimmed().isEmpty();
    clearButton->setVisible(show);
}

// ---- Messages and questions ----

void showMessage(QPointer<QWidget> screen, const QString& text)
{
    if (screen)
        AlertHost::showSnack(screen, text);
}

namespace {

// A question dialog: its title, then what `fill` adds, then Cancel and the filled `actionLabel`
// button. Cancel closes with `cancelCode`; the action button calls `act`.
struct QuestionDialog {
    PelveraDialog* dialog = nullptr;
    PelveraButton* action = nullptr;
};

// `fill` is called before this returns and is not kept, so callers may let it capture their locals
// by reference. The action button does nothing until the caller sets what it calls.
QuestionDialog questionDialog(const AppLocalizer& texts, const char* name, const QString& title, const QString& actionLabel,
                              int cancelCode, const std::function<void(QVBoxLayout*, QDialog*)>& fill)
{
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(QLatin1String(name));
    dialog->setLayoutDirection(texts.textDirection());
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 22, 22, 18);
    column->setSpacing(14);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    fill(column, dialog);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new PelveraButton(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog, cancelCode] { dialog->done(cancelCode); });
    auto* action = new PelveraButton(actionLabel, dialog);
    action->setObjectName(QStringLiteral("confirmButton"));
    row->addWidget(cancel);
    row->addWidget(action);
    column->addLayout(row);
    return {dialog, action};
}

// Cancel in a confirmation, told apart from a dismissal (Rejected).
constexpr int kCancelled = QDialog::Rejected + 10;

} // namespace

// Three answers: true for the action button, false for the Cancel button, and none when the dialog
// was dismissed in some other way. The texts are taken by value so that they last while the
// coroutine waits.
QCoro::Task<std::optional<bool>> confirm(QPointer<QWidget> context, QString confirmLabel, QString message, QString title)
{
    const AppLocalizer texts = AppLocalizer::of(context);
    const QuestionDialog question =
        questionDialog(texts, "storeConfirmDialog", title, confirmLabel, kCancelled, [&message](QVBoxLayout* column, QDialog* dialog) {
            QLabel* body = AppTheme::label(message, AppTheme::body(), dialog);
            body->setObjectName(QStringLiteral("dialogText"));
            body->setWordWrap(true);
            column->addWidget(body);
        });
    QDialog* dialog = question.dialog;
    question.action->setOnPressed([dialog] { dialog->accept(); });
    // The confirming button has the keyboard when the dialog opens.
    question.dialog->setInitialFocus(question.action);
    const int answer = co_await AlertHost::runDialog(context, question.dialog, true);
    if (answer == QDialog::Accepted)
        co_return true;
    if (answer == kCancelled)
        co_return false;
    co_return std::nullopt;
}

// Gives the trimmed text on Save, and none on Cancel or a dismissal, which are not told apart
// here. Saving an empty field gives an empty text, not none.
QCoro::Task<std::optional<QString>> askText(QPointer<QWidget> context, QString title, QString label, QString text, int maxLength)
{
    const AppLocalizer texts = AppLocalizer::of(context);
    QLineEdit* field = nullptr;
    const QuestionDialog question = questionDialog(
        texts, "storeTextDialog", title, texts.text(QStringLiteral("حفظ"), QStringLiteral("Save")), QDialog::Rejected,
        [&](QVBoxLayout* column, QDialog* dialog) {
            column->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), dialog));
            field = new QLineEdit(text, dialog);
            field->setObjectName(QStringLiteral("dialogField"));
            field->setMaxLength(maxLength);
            field->setMinimumHeight(40);
            column->addWidget(field);
            QLabel* counter = AppTheme::label(QString(), AppTheme::caption(), dialog);
            counter->setObjectName(QStringLiteral("dialogCounter"));
            counter->setAlignment(Qt::AlignTrailing);
            // Counts in the same units as the field's length limit, so the first number cannot
            // pass the second: "abc" with a limit of 40 shows 3/40.
            const auto count = [counter, edit = field, maxLength] {
                counter->setText(QStringLiteral("%1/%2").arg(edit->text().size()).arg(maxLength));
            };
            // The starting text was set before the signal is connected, so the counter is filled
            // once by hand.
            count();
            QObject::connect(field, &QLineEdit::textChanged, counter, count);
            column->addWidget(counter);
        });
    // Filled when Save is pressed and owned jointly with the button's handler, so the text can be
    // read after the wait without touching the field, whose dialog may be gone by then.
    auto answer = std::make_shared<QString>();
    QDialog* dialog = question.dialog;
    question.action->setOnPressed([dialog, field, answer] {
        *answer = field->text().trimmed();
        dialog->accept();
    });
    question.dialog->setInitialFocus(field);
    const int result = co_await AlertHost::runDialog(context, question.dialog, true);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

// The entries whose name, phone or barcode contain the search, ignoring case; a blank search takes
// every entry. The order of the list is kept.
Json matchingStoreEntries(const Json& entries, const QString& search)
{
    const QString key = search.trimmed().toLower();
    Json matches = Json::array();
    for (const Json& entry : entries) {
        // Stops at the first 60 matches, which bounds both the walk and the list shown.
        if (matches.size() >= 60)
            break;
        // The three texts are joined by spaces into one, so a search may run across them: "store
        // 05" finds the name "Ali Store" with the phone 0599. A missing text counts as empty.
        const QString text = (json::qtext(json::find(entry, "name")).value_or(QString()) + QLatin1Char(' ') +
                              json::qtext(json::find(entry, "phone")).value_or(QString()) + QLatin1Char(' ') +
                              json::qtext(json::find(entry, "barcode")).value_or(QString()))
                                 .toLower();
        if (key.isEmpty() || text.contains(key))
            matches.push_back(entry);
    }
    return matches;
}

// ---- The form page ----

bool StoreFormPage::focusNextPrevChild(bool next) { return focusInReadingOrder(this, next) || QWidget::focusNextPrevChild(next); }

StoreFormPage::StoreFormPage(StoreFormSetup formSetup, QWidget* parent) : QWidget(parent), setup(std::move(formSetup))
{
    useOpenerLanguage(this, parent);
    setObjectName(QStringLiteral("storeFormPage"));
    // Lets the page itself hold the keyboard when no field does. The shortcuts below work only
    // while the focus is inside the page.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::pageBackground);
    setPalette(palette);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(64);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    closeButton = new QToolButton(header);
    closeButton->setObjectName(QStringLiteral("formCloseButton"));
    closeButton->setIcon(icons().icon("close"_icon, AppTheme::ink));
    closeButton->setIconSize(QSize(22, 22));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, [this] { close(false); });
    titleLabel = AppTheme::label(QString(), AppTheme::pageTitle(), header);
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    headerRow->addWidget(closeButton);
    headerRow->addWidget(titleLabel, 1);
    root->addWidget(header);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    // Stays for the life of the page; rebuild replaces only the body inside it, so the card and
    // the scroll area around it remain.
    bodyHolder = new QWidget(content);
    auto* holderLayout = new QVBoxLayout(bodyHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new PelveraCard(bodyHolder, content);
    card->setPadding(QMargins(16, 16, 16, 16));
    contentColumn->addWidget(card);
    contentColumn->addSpacing(96);
    contentColumn->addStretch(1);
    auto* container = new ResponsiveScaffoldContainer(scrolling(content, nullptr), 1200, QMargins(16, 16, 16, 16), false);
    root->addWidget(container, 1);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 14);
    barRow->setSpacing(12);
    cancel = new PelveraButton(QString(), bar);
    cancel->setObjectName(QStringLiteral("formCancelButton"));
    cancel->setOutlined(true);
    cancel->setButtonWidth(PelveraButton::fullWidth);
    cancel->setOnPressed([this] { close(false); });
    save = new PelveraButton(QString(), bar);
    save->setObjectName(QStringLiteral("formSaveButton"));
    save->setButtonWidth(PelveraButton::fullWidth);
    barRow->addWidget(cancel, 1);
    barRow->addWidget(save, 1);
    root->addWidget(bar);

    // Ties a key to an action for as long as the page lives. The shortcut takes the key even when
    // `action` is empty, which is how the calls further down swallow keys.
    const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        // Active only while the keyboard is in this page or a widget in it, so a page or window
        // elsewhere does not set it off.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [action] {
            if (action)
                action();
        });
    };
    bind(QKeySequence(Qt::Key_F6), [this] { submitForm(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { submitForm(); });
    // Qt tells the keypad's Enter from the main Return key, so both are bound.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { submitForm(); });
    bind(QKeySequence(Qt::Key_F2), [this] { if (setup.onF2) setup.onF2(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { if (setup.onF2) setup.onF2(); });
    bind(QKeySequence(Qt::Key_F4), [this] { if (setup.onF4) setup.onF4(); });
    // Taken here so that they never reach a shortcut of the store screen.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F7),
                                    QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F9)})
        bind(keys, {});
    for (int digit = 1; digit <= 6; ++digit)
        bind(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + digit)), {});
    // Pushed without a route while its opener awaits it: a change of language sets the texts again
    // in place, what was typed and chosen and the keyboard staying where they were.
    redraw = new PageRedraw(this, [this] { redrawPage(); });
    retranslate();
    // Comes after `redraw` is made, because the body built here is handed a callback that leads to
    // requestRebuild, which uses it.
    rebuild();
}

// Runs both for a change of language and after requestRebuild; `bodyChanged` tells them apart. If
// both fall together, the full rebuild covers the language too.
void StoreFormPage::redrawPage()
{
    retranslate();
    if (bodyChanged)
        rebuild();
    else
        retranslateBody();
}

void StoreFormPage::retranslate()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    closeButton->setToolTip(texts.text(QStringLiteral("إغلاق"), QStringLiteral("Close")));
    // The title and the save label are called without a check, unlike the optional callbacks, so a
    // setup has to supply both.
    titleLabel->setText(setup.title(texts));
    cancel->setLabel(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")));
    save->setLabel(setup.saveLabel(texts));
}

namespace {

// The texts of `shown` set to those of `again`, a widget of the same kind built in the new language.
void takeTexts(QWidget* shown, const QWidget* again)
{
    if (shown->toolTip() != again->toolTip())
        shown->setToolTip(again->toolTip());
    if (shown->accessibleName() != again->accessibleName())
        shown->setAccessibleName(again->accessibleName());
    if (auto* label = qobject_cast<QLabel*>(shown)) {
        // This cast, like those below, relies on the caller having checked that both widgets are
        // of the same class, as retranslateBody does.
        const QString text = static_cast<const QLabel*>(again)->text();
        if (label->text() != text)
            label->setText(text);
    } else if (auto* button = qobject_cast<PelveraButton*>(shown)) {
        // Tested ahead of the general button branch, because this button's text is set through its
        // label.
        button->setLabel(static_cast<const PelveraButton*>(again)->label());
    } else if (auto* other = qobject_cast<QAbstractButton*>(shown)) {
        other->setText(static_cast<const QAbstractButton*>(again)->text());
    } else if (auto* line = qobject_cast<QLineEdit*>(shown)) {
        // Only the placeholder is taken over. The typed text is the user's and must not be
        // replaced by that of the fresh copy; the same holds for the text area below.
        line->setPlaceholderText(static_cast<const QLineEdit*>(again)->placeholderText());
    } else if (auto* block = qobject_cast<QPlainTextEdit*>(shown)) {
        block->setPlaceholderText(static_cast<const QPlainTextEdit*>(again)->placeholderText());
    } else if (auto* choice = qobject_cast<QComboBox*>(shown)) {
        const auto* fresh = static_cast<const QComboBox*>(again);
        // An item is renamed only where both lists hold the same data at that place, and the
        // current index is not touched, so the user's choice stays.
        for (int i = 0; i < choice->count() && i < fresh->count(); ++i)
            if (choice->itemData(i) == fresh->itemData(i))
                choice->setItemText(i, fresh->itemText(i));
    }
}

// The widgets of a body that hold texts, in order; the parts Qt makes inside a field (its buttons,
// its list, its scroll bars) are left out, as they come and go with use.
void collectTextHolders(QWidget* widget, QList<QWidget*>& holders)
{
    // A parent comes before its children and children in their own order, so two bodies built the
    // same way give lists that can be compared place by place.
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QComboBox*>(widget))
        holders.append(widget);
    // Fields are not searched any deeper. A QScrollArea is the exception: the walk goes straight
    // to the widget it holds and passes over its viewport and scroll bars.
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractScrollArea*>(widget)) {
        if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->widget())
            collectTextHolders(area->widget(), holders);
        return;
    }
    // Children that are windows, such as dialogs or popups, do not belong to the body's layout and
    // are left out.
    for (QObject* child : widget->children())
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            collectTextHolders(static_cast<QWidget*>(child), holders);
}

} // namespace

// Changes the body's language without replacing its widgets: a second body is built in the new
// language, its texts are copied over one by one, and it is thrown away. When the two do not line
// up, the body is rebuilt instead.
void StoreFormPage::retranslateBody()
{
    // Without a shown body or a builder there is nothing to compare, and a setup whose body keeps
    // its widgets gets no second copy; all three cases go to rebuild.
    if (!bodyWidget || !setup.body || setup.bodyKeepsWidgets) {
        rebuild();
        return;
    }
    // Built from the state the fields keep, only to be read: its choices ask for nothing.
    const std::unique_ptr<QWidget> again(setup.body(this, [] {}));
    // The copy is a child of this page, so it is kept hidden while it is read. It is deleted when
    // the function returns.
    again->hide();
    QList<QWidget*> shown;
    QList<QWidget*> fresh;
    collectTextHolders(bodyWidget, shown);
    collectTextHolders(again.get(), fresh);
    bool sameShape = shown.size() == fresh.size();
    // Stops at the first difference. `sameShape` in the loop condition also keeps the index inside
    // `fresh` when the counts differ: 7 shown against 6 fresh never enters the loop.
    for (qsizetype i = 0; sameShape && i < shown.size(); ++i)
        sameShape = shown[i]->metaObject() == fresh[i]->metaObject();
    if (!sameShape) {
        rebuild();
        return;
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        takeTexts(shown[i], fresh[i]);
}

// A page destroyed without close() has to wake its caller as well, or openFullScreenForm would
// wait for ever.
StoreFormPage::~StoreFormPage() { result->closed.fire(); }

void StoreFormPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // `firstFocusGiven` is not set here, because whoever shows the page may still give the
    // keyboard to the page afterwards; focusInEvent then passes it on to the field once more. With
    // no field to go to, the page takes the keyboard itself so that its shortcuts work.
    if (!focusFirstField())
        setFocus(Qt::OtherFocusReason);
}

void StoreFormPage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Whoever gives the page the keyboard first (the navigator does, once it shows the page)
    // sends it on to the field.
    if (!firstFocusGiven && focusFirstField())
        firstFocusGiven = true;
}

bool StoreFormPage::focusFirstField()
{
    // False as well once the first focus has been given, so that a later focus on the page leaves
    // the keyboard where the user put it.
    if (firstFocusGiven || setup.focusField.isEmpty() || !bodyWidget)
        return false;
    QWidget* field = bodyWidget->findChild<QWidget*>(setup.focusField);
    if (!field)
        return false;
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

void StoreFormPage::requestRebuild()
{
    // Set before the request, so that redrawPage rebuilds the body and does not just change its
    // texts. Several calls before the redraw lead to the same single flag.
    bodyChanged = true;
    redraw->request();
}

// Replaces the body with a new one from the setup. Values survive only through the state that the
// callbacks stored; the keyboard and the cursor are carried over here, by object name.
void StoreFormPage::rebuild()
{
    // Cleared before the body is built, so that a rebuild asked for during the building is not
    // lost.
    bodyChanged = false;
    QWidget* old = bodyWidget;
    // Only a focus inside the old body is carried over; a focus on the header or the buttons is
    // not disturbed. A focused widget without an object name cannot be found again, and its focus
    // is not restored.
    QWidget* focused = old && old->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    const QString focusedName = focused ? focused->objectName() : QString();
    auto* focusedEdit = qobject_cast<QLineEdit*>(focused);
    auto* focusedText = qobject_cast<QPlainTextEdit*>(focused);
    const int cursor = focusedEdit ? focusedEdit->cursorPosition() : focusedText ? focusedText->textCursor().position() : -1;
    // The body's own widgets call this from their signals: the new body is built after them.
    bodyWidget = setup.body ? setup.body(this, [self = QPointer<StoreFormPage>(this)] {
        if (self)
            self->requestRebuild();
    }) : new QWidget;
    bodyHolder->layout()->addWidget(bodyWidget);
    retirePage(old);
    if (!focusedName.isEmpty())
        if (auto* again = bodyWidget->findChild<QWidget*>(focusedName)) {
            again->setFocus();
            // The new text may be shorter than the old one: a cursor at 9 in a text now 4 long
            // goes to 4.
            if (auto* edit = qobject_cast<QLineEdit*>(again); edit && cursor >= 0)
                edit->setCursorPosition(std::min(cursor, int(edit->text().size())));
            if (auto* text = qobject_cast<QPlainTextEdit*>(again); text && cursor >= 0) {
                QTextCursor at = text->textCursor();
                // The character count includes the closing paragraph mark, so the last valid
                // position is one less: "abc" counts 4, and its end is position 3.
                at.setPosition(std::min(cursor, text->document()->characterCount() - 1));
                text->setTextCursor(at);
            }
        }
    // The new body may come with changed state, so whether the form can be saved is judged again.
    refreshSubmit();
}

// Body callbacks have to call this after a change that affects `canSubmit`, as nothing here
// watches the fields. Without a `canSubmit` the form can always be saved. The shortcuts do not go
// through the button, which is why submitForm makes the same test again.
void StoreFormPage::refreshSubmit()
{
    const bool ok = !setup.canSubmit || setup.canSubmit();
    save->setOnPressed(ok ? std::function<void()>([this] { submitForm(); }) : std::function<void()>());
}

// A callback for form bodies, fit to be the `after` of storeText. It does nothing if `page` is not
// a StoreFormPage or is already gone.
std::function<void()> submitRefresher(QWidget* page)
{
    return [form = QPointer<StoreFormPage>(qobject_cast<StoreFormPage*>(page))] {
        if (form)
            form->refreshSubmit();
    };
}

void StoreFormPage::submitForm()
{
    // `submitting` stops a second save from F6 or Ctrl+Enter while the first is still running.
    if (submitting || (setup.canSubmit && !setup.canSubmit()))
        return;
    // Without a submit step the form only collects values, so pressing save closes it as saved at
    // once.
    if (setup.submit)
        ErrorHooks::detach(runSubmit());
    else
        close(true);
}

QCoro::Task<void> StoreFormPage::runSubmit()
{
    // The page may be destroyed while the save is awaited, so its members are touched afterwards
    // only if this pointer still holds.
    QPointer<StoreFormPage> self(this);
    submitting = true;
    save->setLoading(true);
    bool saved = false;
    // Kept and thrown again at the end, so that a failed save first gives the form back its button
    // and then reaches the error handling.
    std::exception_ptr failure;
    try {
        saved = co_await setup.submit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Must be cleared before close(), which refuses to run while a save is in progress.
        submitting = false;
        save->setLoading(false);
        // A save that gives false or fails leaves the form open with everything in it, ready for
        // another try.
        if (saved)
            close(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void StoreFormPage::close(bool saved)
{
    // A save in progress decides whether the form closes.
    if (closing || submitting)
        return;
    // Makes a second call do nothing, for example a second press of Cancel before the page is
    // gone.
    closing = true;
    // Set before `closed` fires, because the waiting caller reads it as soon as it resumes.
    result->saved = saved;
    // Off the stack first, so that the form's caller resumes over the store screen.
    leaveFullScreenPage(this);
    result->closed.fire();
}

// Takes over the page. With a navigator the page is pushed; without one it is laid over the window
// of `context`; with neither it is deleted and the answer is false, after which the caller must
// not touch it.
bool showFullScreenPage(QPointer<QWidget> context, QWidget* page)
{
    if (Navigator* navigator = AppAlertService::navigator()) {
        navigator->pushPage(page);
        return true;
    }
    if (!context) {
        delete page;
        return false;
    }
    // Without a navigator (a screen shown on its own), the page covers the screen's window.
    QWidget* window = context->window();
    page->setParent(window);
    page->setGeometry(window->rect());
    page->show();
    page->raise();
    page->setFocus();
    return true;
}

void leaveFullScreenPage(QWidget* page)
{
    Navigator* navigator = AppAlertService::navigator();
    // Pops only when this page is the current one, since a pop would otherwise remove somebody
    // else's page. In the other case deletion is put off, because this is usually reached from a
    // handler of one of the page's own buttons.
    if (navigator && navigator->currentPage() == page)
        navigator->pop();
    else
        page->deleteLater();
}

// Gives none only when the form could not be shown; otherwise whether it was saved.
QCoro::Task<std::optional<bool>> openFullScreenForm(QPointer<QWidget> context, StoreFormSetup setup)
{
    // Built under the opener, because the constructor takes its language from the parent, and
    // detached straight away so that showFullScreenPage can place it.
    auto* page = new StoreFormPage(std::move(setup), context);
    page->setParent(nullptr);
    if (!context)
        page->setLayoutDirection(Qt::RightToLeft);
    // Fetched before the page is shown, since the page may be deleted by showFullScreenPage or at
    // any time during the wait. This shared copy keeps the outcome alive.
    const std::shared_ptr<StoreFormPage::Outcome> outcome = page->outcome();
    if (!showFullScreenPage(context, page))
        co_return std::nullopt;
    co_await outcome->closed.wait();
    co_return outcome->saved;
}

} // namespace pelvora::store_screen
