/*
 * Builds the widgets and small helpers that forms and dialogs are put together from, using
 * AppTheme for text styles and the shared icon set for icons. A field creates its optional parts
 * on first use, and later calls update them in place; whether its entry is hidden is read from the
 * echo mode alone. The button row picks its direction when it is resized, then rebuilds its layout
 * from its own list. The switch sends a press out as a signal and changes only when its owner
 * answers through the setter.
 */
#include "app/core/widgets/auth_form_widgets.h"

#include "app/core/app_theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QToolButton>

namespace pelvora {

// ---- IconTile ----

IconTile::IconTile(QString icon, int size, QColor color, QWidget* parent)
    : QWidget(parent), icon(std::move(icon)), color(color)
{
    setFixedSize(size, size);
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(color, 0.1));
    const QRectF box(rect());
    painter.drawRoundedRect(box, box.width() * 0.3, box.height() * 0.3);
    // Everything scales with the tile: a 64 tile gets a corner radius of 19.2 and a 32 square for
    // the icon, a 44 tile gets 13.2 and 22.
    const qreal side = box.width() * 0.5;
    icons().paint(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), icon, color,
                  layoutDirection());
}

// ---- FormField ----

FormField::FormField(const QString& caption, const QString& icon, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    captionText = AppTheme::label(caption, {13.5, 700, AppTheme::ink, 0}, this);
    captionText->setObjectName(QStringLiteral("fieldCaption"));
    column->addWidget(captionText);
    edit = new QLineEdit(this);
    edit->setMinimumHeight(50);
    edit->setFont(AppTheme::font(15, 600));
    edit->addAction(icons().icon(icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    edit->setAccessibleName(caption);
    column->addWidget(edit);
}

QString FormField::text() const { return edit->text(); }

void FormField::setCaption(const QString& caption)
{
    captionText->setText(caption);
    edit->setAccessibleName(caption);
}

void FormField::setText(const QString& text) { edit->setText(text); }

void FormField::setHelperText(const QString& text)
{
    // The label is made on the first call, even for an empty text, and lands under the entry
    // because it is appended to the column. Empty text hides it, so it takes no height in the
    // column.
    if (!helper) {
        helper = AppTheme::label(QString(), AppTheme::caption(), this);
        helper->setObjectName(QStringLiteral("fieldHelper"));
        helper->setWordWrap(true);
        layout()->addWidget(helper);
    }
    helper->setText(text);
    helper->setVisible(!text.isEmpty());
}

// May be called again: the echo mode and both tips are replaced, while the eye action, its
// connection and its event filter are made once. The eye is created even when `concealed` is
// false, so the entry can start readable and be hidden later.
void FormField::setConcealable(bool concealed, const QString& showTip, const QString& hideTip)
{
    showTipText = showTip;
    hideTipText = hideTip;
    edit->setEchoMode(concealed ? QLineEdit::Password : QLineEdit::Normal);
    addEntryStyle(QStringLiteral("lineedit-password-character: 8226;"));
    if (!eye) {
        eye = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        eye->setObjectName(QStringLiteral("eyeAction"));
        connect(eye, &QAction::triggered, this, [this] {
            // The new mode is set before refreshEye(), which reads the mode back to choose icon
            // and tip.
            edit->setEchoMode(isConcealed() ? QLineEdit::Normal : QLineEdit::Password);
            refreshEye();
        });
        // The entry's button for the eye takes no keyboard of its own: it does here, after the
        // entry, with Space pressing it and a ring while it has the keyboard.
        for (QObject* object : eye->associatedObjects())
            if (auto* button = qobject_cast<QToolButton*>(object)) {
                eyeWidget = button;
                button->setObjectName(QStringLiteral("eyeButton"));
                button->setFocusPolicy(Qt::TabFocus);
                button->installEventFilter(this);
            }
    }
    refreshEye();
}

bool FormField::eventFilter(QObject* watched, QEvent* event)
{
    // The ring is drawn only in the paint branch below, so gaining or losing focus must ask for a
    // repaint. The focus event itself still goes on to the button.
    if (watched == eyeWidget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        eyeWidget->update();
    if (watched == eyeWidget && event->type() == QEvent::Paint && eyeWidget->hasFocus()) {
        // The button draws itself first, then the ring over it.
        eyeWidget->removeEventFilter(this);
        // The filter is off during this call; otherwise the resent paint event would come straight
        // back here and recurse without end.
        QCoreApplication::sendEvent(eyeWidget, event);
        eyeWidget->installEventFilter(this);
        QPainter painter(eyeWidget);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::withAlpha(AppTheme::primaryTeal, 0.7), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen reaches 1 to each side of its path, so an inset of 1 keeps the whole ring
        // inside the button.
        painter.drawRoundedRect(QRectF(eyeWidget->rect()).adjusted(1, 1, -1, -1), 6, 6);
        // The button has already painted; letting the event through would paint it again over the
        // ring.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool FormField::isConcealed() const { return edit->echoMode() == QLineEdit::Password; }

// Brings icon, tip and accessible name in line with the echo mode. A hidden entry shows "eye" with
// the show tip, a readable one "eye-off" with the hide tip. Any code that changes the echo mode
// has to call this afterwards.
void FormField::refreshEye()
{
    if (!eye)
        return;
    eye->setIcon(icons().icon(isConcealed() ? "eye"_icon : "eye-off"_icon, AppTheme::mutedText));
    eye->setToolTip(isConcealed() ? showTipText : hideTipText);
    if (eyeWidget)
        eyeWidget->setAccessibleName(eye->toolTip());
}

// The prefix is a label laid over the entry, not part of its content, so text() never includes it.
// The left text margin moves the typed text clear of it.
void FormField::setPrefixText(const QString& text)
{
    if (!prefix) {
        prefix = AppTheme::label(QString(), {15, 700, AppTheme::mutedText, 0}, edit);
        prefix->setObjectName(QStringLiteral("fieldPrefix"));
        auto* row = new QHBoxLayout(edit);
        // Past the leading icon.
        row->setContentsMargins(40, 0, 0, 0);
        row->addWidget(prefix);
        row->addStretch(1);
    }
    prefix->setText(text);
    // Measured in the label's own font, since the entry's weight differs and would give another
    // width. A prefix 44 wide gives a left margin of 44, and each call replaces the margin of the
    // previous one.
    edit->setTextMargins(QFontMetrics(prefix->font()).horizontalAdvance(text), 0, 0, 0);
}

// Setting a style sheet replaces the previous one, so declarations are collected and the whole
// sheet is written again. They are joined without a separator, so each must end in a semicolon.
// One already present is skipped, which keeps repeated setConcealable() calls from growing the
// sheet.
void FormField::addEntryStyle(const QString& declaration)
{
    if (entryStyle.contains(declaration))
        return;
    entryStyle += declaration;
    edit->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(entryStyle));
}

void FormField::setCodeStyle(int pixelSize, QColor color)
{
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(AppTheme::font(pixelSize, 800));
    // Height follows the digits: a pixel size of 28 gives at least 62.
    edit->setMinimumHeight(pixelSize + 34);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
    addEntryStyle(QStringLiteral("color: %1;").arg(color.name()));
}

// ---- NoticeBox ----

NoticeBox::NoticeBox(const QString& text, QColor accent, std::optional<QString> icon, QWidget* parent)
    : QFrame(parent), accent(accent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    if (icon) {
        auto* badge = new QLabel(this);
        badge->setPixmap(icons().pixmap(*icon, {22, 22}, accent));
        badge->setFixedSize(22, 22);
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    // darker(135) divides the colour's brightness by 1.35, so a value of 200 becomes 148 and the
    // text stands out from the pale tint of the same accent.
    textLabel = AppTheme::label(text, {14, 700, accent.darker(135), 1.4}, this);
    textLabel->setObjectName(QStringLiteral("noticeText"));
    textLabel->setWordWrap(true);
    textLabel->setAlignment(icon ? Qt::AlignLeading | Qt::AlignVCenter : Qt::AlignCenter);
    row->addWidget(textLabel, 1);
}

void NoticeBox::setText(const QString& text) { textLabel->setText(text); }

QString NoticeBox::text() const { return textLabel->text(); }

void NoticeBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::withAlpha(accent, 0.28), 1));
    painter.setBrush(AppTheme::withAlpha(accent, 0.09));
    // Half a pixel of inset centres the 1 wide border on the edge pixels: in a box 200 wide the
    // path runs from 0.5 to 199.5 and the line covers 0 to 200.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- WrappingButtonRow ----

WrappingButtonRow::WrappingButtonRow(Qt::Alignment alignment, int spacing, QWidget* parent)
    : QWidget(parent), alignment(alignment), spacingValue(spacing)
{
    box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    arrange();
}

void WrappingButtonRow::addButton(QWidget* button)
{
    button->setParent(this);
    buttons.append(button);
    arrange();
}

// The width is that of the widest button, not of the row, so a parent layout can make the widget
// narrow enough to wrap. Wrapped, three buttons 40 high with spacing 12 give 3 * 52 - 12 = 144;
// qMax keeps an empty column at 0 instead of -12.
QSize WrappingButtonRow::minimumSizeHint() const
{
    int width = 0;
    int height = 0;
    for (QWidget* button : buttons) {
        width = qMax(width, button->minimumSizeHint().width());
        height += button->sizeHint().height() + spacingValue;
    }
    return {width, wrapped ? qMax(0, height - spacingValue) : QWidget::minimumSizeHint().height()};
}

void WrappingButtonRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    int needed = 0;
    for (QWidget* button : buttons)
        needed += button->sizeHint().width();
    needed += spacingValue * qMax(0, int(buttons.size()) - 1);
    // Three buttons 100 wide with spacing 12 need 324: a width of 324 keeps the row, 323 wraps it.
    // The test ignores height, so the taller column that follows does not flip the decision back.
    const bool shouldWrap = event->size().width() < needed;
    if (shouldWrap != wrapped) {
        wrapped = shouldWrap;
        arrange();
    }
}

void WrappingButtonRow::arrange()
{
    // takeAt() hands over the layout item, which must be deleted here. The buttons survive, as
    // they belong to this widget and stay in `buttons`.
    while (box->count() > 0)
        delete box->takeAt(0);
    box->setDirection(wrapped ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Free space goes before the buttons for trailing, after them for leading, and on both sides
    // for centred. A column gets no stretch, and its buttons no alignment, so they may fill the
    // width.
    if (!wrapped && (alignment & (Qt::AlignTrailing | Qt::AlignHCenter)))
        box->addStretch(1);
    for (QWidget* button : buttons)
        box->addWidget(button, 0, wrapped ? Qt::Alignment() : Qt::AlignVCenter);
    if (!wrapped && (alignment & (Qt::AlignLeading | Qt::AlignHCenter)))
        box->addStretch(1);
    // The minimum height depends on `wrapped`, so the parent layout has to ask for it again.
    updateGeometry();
}

// ---- ToggleSwitch ----

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // `on` is left alone here: pressing a switch that is off emits true, and it keeps showing off
    // until setValue(true) is called.
    connect(this, &QAbstractButton::clicked, this, [this] { emit changeRequested(!on); });
}

// Emits nothing, so an owner can call it from its changeRequested() handler without starting a
// loop.
void ToggleSwitch::setValue(bool value)
{
    if (on == value)
        return;
    on = value;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor fill = on ? AppTheme::primaryTeal : QColor(0xCB, 0xD5, 0xE1);
    if (!isEnabled())
        fill = AppTheme::withAlpha(fill, 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 6;
    // The "on" end is the trailing one, as the reading direction puts it.
    const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
    // At 52 x 30 the track is 50 x 24 and the knob 18, which puts the knob at x = 30 on the right
    // or 4 on the left. Right to left swaps the ends, so "on" is then at 4.
    const qreal x = atRight ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

// ---- Helpers ----

QWidget* centeredScrollPage(QWidget* column, int maxWidth, QWidget* parent, QMargins padding, bool atTop)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget;
    auto* rows = new QVBoxLayout(canvas);
    rows->setContentsMargins(padding);
    if (!atTop)
        rows->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Replaces any maximum width and size policy the caller gave the column.
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A stretch of 100 against 1 and 1 gives the column nearly all the width until it reaches its
    // maximum; the sides then share the rest. With 960 available and a maximum of 480, each side
    // gets about 240.
    row->addWidget(column, 100);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);
    // The canvas has its layout by now, as QScrollArea expects, and the scroll area becomes its
    // owner.
    scroll->setWidget(canvas);
    return scroll;
}

QPushButton* textButton(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    // A style sheet can select on this property; setting it before the button is first shown means
    // the style needs no refresh.
    button->setProperty("role", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* wrappedLabel(const QString& text, const TextStyle& style, Qt::Alignment alignment, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    QLabel* title = wrappedLabel(text, AppTheme::pageTitle(), Qt::AlignLeading | Qt::AlignVCenter, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    return title;
}

QLabel* dialogText(const QString& text, QWidget* parent)
{
    QLabel* label = wrappedLabel(text, {15, 500, AppTheme::mutedText, 1.5}, Qt::AlignLeading | Qt::AlignVCenter, parent);
    label->setObjectName(QStringLiteral("dialogText"));
    return label;
}

// The tile and title belong to `parent`, but the returned layout has no parent yet: the caller
// must add it to a layout of that widget.
QHBoxLayout* dialogHeader(const QString& icon, const QColor& color, const QString& title, QWidget* parent)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconTile(icon, 44, color, parent));
    header->addWidget(dialogTitle(title, parent), 1);
    return header;
}

} // namespace pelvora
