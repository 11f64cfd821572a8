/*
 * Builds the small widgets and helpers that support pages are put together from: a segmented
 * choice, a labelled field, an icon button with a spinner, the country field, a scrolling page
 * body and a loading notice. The widgets keep their own display state and redraw from it through
 * one private method, so a setter, a click and an event end in the same look. The discard helpers
 * take widgets out of a layout while one of them may still be handling a click. The coroutine at
 * the end lets a caller wait until a page has left the navigator.
 */
#include "app/support/support_widgets.h"

#include "app/base/async.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/country_selector.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>

namespace pelvora::support {

namespace {

// The support screen's own country sheet: its texts, the code under each name and a height the
// user drags between 45 % and 94 % of the window.
CountrySheetLook supportCountrySheet(const AppLocalizer& texts)
{
    CountrySheetLook look;
    look.title = texts.text(QStringLiteral("اختر الدولة"), QStringLiteral("Choose Country"));
    look.searchLabel = texts.text(QStringLiteral("ابحث باسم الدولة أو كود الاتصال"),
                                  QStringLiteral("Search by country name or calling code"));
    look.searchHint = QString();
    look.noMatchText = texts.text(QStringLiteral("لا توجد دولة بهذا البحث"), QStringLiteral("No country matches this search"));
    look.dialCodeAsSubtitle = true;
    // The sheet opens at 78 % of the height and is dragged from there, so this value has to stay
    // between the two limits below. With 1000 pixels that is 780, inside 450 to 940.
    look.height = 0.78;
    look.minHeight = 0.45;
    look.maxHeight = 0.94;
    return look;
}

} // namespace

// The texts are set by the same function that a change of language calls, so a new field and a
// translated one can't differ.
CountrySelectorField* supportCountryField(const QString& dialCode, QWidget* parent)
{
    auto* field = new CountrySelectorField(dialCode, QString(), false, parent);
    retranslateSupportCountryField(field);
    return field;
}

// The language is read from the field itself at the time of the call. The sheet look is replaced
// as a whole, because its title, search label and no-match text are fixed strings once made.
void retranslateSupportCountryField(CountrySelectorField* field)
{
    const AppLocalizer texts = loc(field);
    field->setLabel(texts.text(QStringLiteral("الدولة"), QStringLiteral("Country")));
    field->setSheetLook(supportCountrySheet(texts));
}


// ---- SegmentedChoice ----

SegmentedChoice::SegmentedChoice(QList<Segment> segmentList, QString selectedValue, QWidget* parent)
    : QWidget(parent), segments(std::move(segmentList)), current(std::move(selectedValue))
{
    // The buttons are appended in the order of the segments, and button() and restyle() rely on
    // that: index i in one list is index i in the other.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    setObjectName(QStringLiteral("segmentedChoice"));
    // A plain QWidget subclass doesn't paint a style sheet background without this attribute, and
    // the rounded track behind the segments would be missing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#segmentedChoice{background:%1;border-radius:16px;}").arg(AppTheme::softFill.name()));
    for (const Segment& segment : segments) {
        auto* button = new QPushButton(segment.label, this);
        button->setObjectName(QStringLiteral("segment:") + segment.value);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        const QString value = segment.value;
        // clicked comes from a press, not from setChecked(), so restyle() can't set off chosen. A
        // press on the segment already selected does emit chosen again.
        connect(button, &QPushButton::clicked, this, [this, value] {
            // Selected before the signal goes out, so a receiver that reads selected() gets the
            // new value.
            setSelected(value);
            emit chosen(value);
        });
        row->addWidget(button, 1);
        buttons.append(button);
    }
    restyle();
}

// Changes the selection without emitting chosen, so a screen can write its own state back without
// hearing an echo. A value that no segment has leaves every button unchecked.
void SegmentedChoice::setSelected(const QString& value)
{
    current = value;
    restyle();
}

// Finds the first segment with this value; null when there is none, so the caller has to check.
QAbstractButton* SegmentedChoice::button(const QString& value) const
{
    for (qsizetype i = 0; i < segments.size(); ++i)
        if (segments[i].value == value)
            return buttons[i];
    return nullptr;
}

void SegmentedChoice::restyle()
{
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const bool on = segments[i].value == current;
        // A checkable button toggles itself when pressed, so pressing the selected one would
        // uncheck it. Setting the state again from the current value undoes that.
        buttons[i]->setChecked(on);
        buttons[i]->setStyleSheet(
            QStringLiteral("QPushButton{border:none;border-radius:12px;padding:6px 12px;font-weight:700;"
                           "background:%1;color:%2;}")
                .arg(on ? AppTheme::primaryTeal.name() : QStringLiteral("transparent"),
                     on ? QStringLiteral("white") : AppTheme::ink.name()));
    }
}

// ---- SupportField ----

SupportField::SupportField(const QString& label, const QString& icon, int lines, bool phone, QWidget* parent)
    : QWidget(parent)
{
    // Makes either the single-line editor or the block editor, and the other pointer stays null.
    // text() and setText() choose by whether line is set, so exactly one of them must exist once
    // this constructor is done.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    caption = AppTheme::label(label, {14, 700, AppTheme::ink, 0}, this);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    column->addWidget(caption);
    const QString frame = QStringLiteral("border:1px solid %1;border-radius:14px;background:%2;padding:8px 10px;")
                              .arg(AppTheme::line.name(), AppTheme::inputFill.name());
    // A count of zero or less also gives the single-line form.
    if (lines <= 1) {
        line = new QLineEdit(this);
        line->setMinimumHeight(48);
        line->setStyleSheet(QStringLiteral("QLineEdit{") + frame + QLatin1Char('}'));
        line->addAction(icons().icon(icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
        if (phone)
            line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        connect(line, &QLineEdit::textChanged, this, &SupportField::textChanged);
        column->addWidget(line);
    } else {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* badge = new QLabel(box);
        badge->setPixmap(icons().pixmap(icon, QSize(20, 20), AppTheme::mutedText));
        badge->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        badge->setContentsMargins(0, 12, 0, 0);
        block = new QPlainTextEdit(box);
        // Tab goes on to the next field, as from a line.
        block->setTabChangesFocus(true);
        QTextOption option = block->document()->defaultTextOption();
        option.setTextDirection(parent ? parent->layoutDirection() : layoutDirection());
        block->document()->setDefaultTextOption(option);
        block->setStyleSheet(QStringLiteral("QPlainTextEdit{") + frame + QLatin1Char('}'));
        if (phone)
            block->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        // The line count is both the least and the most the field shows.
        const int height = QFontMetrics(block->font()).lineSpacing() * lines + 28;
        // With a line spacing of 20 and 4 lines this gives 20 * 4 + 28 = 108 pixels; longer text
        // scrolls inside the field.
        block->setFixedHeight(height);
        // QPlainTextEdit's signal carries no text, unlike that of QLineEdit, so the text is read
        // here to give both forms the same signal.
        connect(block, &QPlainTextEdit::textChanged, this, [this] { emit textChanged(block->toPlainText()); });
        row->addWidget(badge);
        row->addWidget(block, 1);
        column->addWidget(box);
    }
}

QString SupportField::text() const { return line ? line->text() : block->toPlainText(); }

void SupportField::setText(const QString& text)
{
    // Writing equal text again would move the cursor, and in the block form also clear the undo
    // history. The check also ends the loop when a receiver of textChanged writes the same text
    // back.
    if (this->text() == text)
        return;
    if (line)
        line->setText(text);
    else
        block->setPlainText(text);
}

void SupportField::setLabel(const QString& label) { caption->setText(label); }

// ---- IconActionButton ----

IconActionButton::IconActionButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), iconName(icon)
{
    setTip(tooltip);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(42, 42);
    setIconSize(QSize(22, 22));
    repaintIcon();
}

void IconActionButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void IconActionButton::setIconName(const QString& icon)
{
    iconName = icon;
    repaintIcon();
}

// The spinner is made on the first use and then shown or hidden, so a button that never spins has
// none. A repeated call with the same value does nothing.
void IconActionButton::setSpinning(bool value)
{
    if (spinning == value)
        return;
    spinning = value;
    if (spinning && !spinner) {
        spinner = new PelveraSpinner(20, 2.5, this);
        spinner->setColor(AppTheme::primaryTeal);
        // Placed by hand because the button has no layout. In a button 42 wide, a spinner 20 wide
        // starts at (42 - 20) / 2 = 11; resizeEvent() works it out again for another size.
        spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
    }
    if (spinner)
        spinner->setVisible(spinning);
    repaintIcon();
}

// The icon's colour depends on whether the button is enabled, so it has to be made again when that
// changes.
void IconActionButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        repaintIcon();
}

void IconActionButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    if (spinner)
        spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
}

void IconActionButton::repaintIcon()
{
    // The icon is emptied while spinning, so that it doesn't show behind the spinner.
    setIcon(spinning ? QIcon() : icons().icon(iconName, isEnabled() ? AppTheme::primaryTeal : AppTheme::hint));
}

void discardLater(QWidget* widget)
{
    if (!widget)
        return;
    // Hidden before it loses its parent, since a widget without a parent counts as a window of its
    // own. The deletion waits for the event loop, so a click handler of this widget can still
    // return into it.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void discardItems(QLayout* layout)
{
    // takeAt() hands over the layout item, which is deleted here; deleting it doesn't delete the
    // widget it held. An item without a widget, such as a stretch, gives null, which
    // discardLater() ignores.
    while (QLayoutItem* item = layout->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
}

QWidget* supportScrollPage(QWidget* content, int maxWidth)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this flag on for the widget it is given. Otherwise
    // the content would cover the page's background.
    content->setAutoFillBackground(false);
    auto* container = new ResponsiveScaffoldContainer(scroll, maxWidth, {}, true);
    container->setPaddingInsideScrollArea(true);
    return container;
}

QWidget* loadingText(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* spinner = new PelveraSpinner(28, 3, box);
    spinner->setColor(AppTheme::primaryTeal);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = AppTheme::label(text, {15, 600, AppTheme::mutedText, 0}, box);
    label->setObjectName(QStringLiteral("timelineNotice"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return box;
}

// Both arguments are guarded pointers, because the page or the navigator may be deleted during the
// wait.
QCoro::Task<void> waitUntilPageLeaves(QPointer<Navigator> navigator, QPointer<QWidget> page)
{
    if (!navigator || !page || !navigator->pages().contains(page.data()))
        co_return;
    // Shared by the coroutine and both connections, so it exists for whichever of them runs last.
    auto left = std::make_shared<detail::Event>();
    // A child of the navigator, so it is destroyed along with it. It is also the context of the
    // connection below, which therefore ends when the watch is deleted.
    QObject* watch = new QObject(navigator.data());
    QObject::connect(navigator.data(), &Navigator::routeChanged, watch, [navigator, page, left, watch] {
        // A route change that leaves the page somewhere in the stack, such as another page opening
        // above it, keeps the wait going.
        if (!page || !navigator->pages().contains(page.data())) {
            watch->deleteLater();
            left->fire();
        }
    });
    // A navigator that goes away takes the page with it.
    QObject::connect(watch, &QObject::destroyed, watch, [left] { left->fire(); });
    co_await left->wait();
}

} // namespace pelvora::support
