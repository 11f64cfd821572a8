/*
 * Lets the user choose a country calling code through a one-line field and a searchable sheet that
 * opens from it. A tap or key on the field starts pickCountry(), which awaits
 * showCountrySelectionSheet(). The sheet fills its list from the search text, stores the tapped
 * row in a shared value and accepts. The awaiting function reads that value after the sheet has
 * closed, and the field reports the dial code through changed() without storing it. While open,
 * the sheet keeps its height as a share of its parent's height, which dragging its top part
 * changes.
 */
#include "app/core/country_selector.h"

#include "app/core/alert_host.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/base/async.h"
#include "app/core/widgets/app_icons.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace pelvora {

namespace {

// The display role holds the name and these two hold the rest, so a row can be rebuilt from its
// index alone, both for painting and for the final choice. setSearch() must fill both.
constexpr int isoCodeRole = Qt::UserRole + 1;
constexpr int dialCodeRole = Qt::UserRole + 2;

CountryOption rowOf(const QModelIndex& index)
{
    return {index.data(Qt::DisplayRole).toString(), index.data(dialCodeRole).toString(),
            index.data(isoCodeRole).toString()};
}

// The caption above a form field, as the forms of the sign-in screens show it.
const TextStyle captionStyle{13.5, 700, AppTheme::ink, 0};

// A row: a round avatar with the ISO code, the name, and "+code" either at the trailing end or
// under the name; a one-pixel divider under every row but the last.
class CountryRowDelegate : public QStyledItemDelegate {
public:
    CountryRowDelegate(bool codeAsSubtitle, QObject* parent) : QStyledItemDelegate(parent), codeAsSubtitle(codeAsSubtitle) {}

    // The height depends on the look and never on the row, which the list relies on when it treats
    // all its items as equally high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), codeAsSubtitle ? 64 : 56};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CountryOption row = rowOf(index);
        const QRect r = option.rect;
        const bool rtl = option.direction == Qt::RightToLeft;
        // The code reads left to right in both languages.
        const QString code = isolate(QLatin1Char('+') + row.dialCode);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(r, AppTheme::softFill);

        const int avatar = 40;
        const int margin = 12;
        const QRect avatarRect(rtl ? r.right() - margin - avatar : r.left() + margin,
                               r.top() + (r.height() - avatar) / 2, avatar, avatar);
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::selectedFill);
        painter->drawEllipse(avatarRect);
        painter->setFont(AppTheme::font(11, 700));
        painter->setPen(AppTheme::primaryTeal);
        painter->drawText(avatarRect, Qt::AlignCenter, row.isoCode);

        const QFont titleFont = AppTheme::font(15, 700);
        const QFont codeFont = AppTheme::font(13, 500);
        // Zero in the subtitle look, so the name below gets the full width; otherwise a few spare
        // pixels keep the code from being cut at its edge.
        const int codeWidth = codeAsSubtitle ? 0 : QFontMetrics(codeFont).horizontalAdvance(code) + 4;
        if (!codeAsSubtitle) {
            const QRect codeRect(rtl ? r.left() + margin : r.right() - margin - codeWidth, r.top(), codeWidth, r.height());
            painter->setFont(codeFont);
            painter->setPen(AppTheme::mutedText);
            // AlignAbsolute stops Qt from mirroring left and right in a right-to-left layout. The
            // side has already been chosen by hand, so mirroring would undo it.
            painter->drawText(codeRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight), code);
        }

        const int textStart = margin + avatar + 14;
        // The name gets what the avatar, margins and code leave. In a 400 px row with a 40 px
        // code, 400 - 66 - 12 - 40 - 8 gives 274 px. Right to left, the code then covers 12 to 51
        // and the name 60 to 333, which leaves 66 px for the avatar's side. A very narrow row
        // gives zero instead of a negative width.
        const int textWidth = std::max(0, r.width() - textStart - margin - codeWidth - (codeWidth ? 8 : 0));
        const int textLeft = rtl ? r.right() - textStart - textWidth + 1 : r.left() + textStart;
        const Qt::Alignment side = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        const QFontMetrics titleMetrics(titleFont);
        const QString name = titleMetrics.elidedText(row.name, Qt::ElideRight, textWidth);
        painter->setFont(titleFont);
        painter->setPen(AppTheme::ink);
        if (codeAsSubtitle) {
            const int titleHeight = titleMetrics.height();
            const int codeHeight = QFontMetrics(codeFont).height();
            // Centres the two lines and the 2 px between them as one block: with line heights of
            // 20 and 16 in a 64 px row, the title starts 13 px down.
            const int top = r.top() + (r.height() - titleHeight - codeHeight - 2) / 2;
            painter->drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignVCenter | side, name);
            painter->setFont(codeFont);
            painter->setPen(AppTheme::mutedText);
            painter->drawText(QRect(textLeft, top + titleHeight + 2, textWidth, codeHeight), Qt::AlignVCenter | side,
                              code);
        } else {
            painter->drawText(QRect(textLeft, r.top(), textWidth, r.height()), Qt::AlignVCenter | side, name);
        }

        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(QPen(AppTheme::line, 1));
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        painter->restore();
    }

private:
    bool codeAsSubtitle;
};

} // namespace

// ---- CountrySelectorField ------------------------------------------------------------------

CountrySelectorField::CountrySelectorField(QString selectedDialCode, QString label, bool compact, QWidget* parent)
    : QWidget(parent)
    , dialCode(std::move(selectedDialCode))
    , labelText(std::move(label))
    , isCompact(compact)
{
    setObjectName(QStringLiteral("countrySelectorField"));
    setCursor(Qt::PointingHandCursor);

    caption = AppTheme::label(QString(), captionStyle, this);
    caption->setObjectName(QStringLiteral("countrySelectorLabel"));

    // A read-only entry, so the frame, corners, padding, font and focus colour are those of every
    // other input of the forms; typing does nothing, a tap or Enter opens the sheet.
    value = new QLineEdit(this);
    value->setObjectName(QStringLiteral("countrySelectorValue"));
    value->setReadOnly(true);
    value->setMinimumHeight(50);
    // It shortens its own text to the room between its icons, so it may be narrower than an entry
    // that is typed into asks: wide enough for its icons and a dial code.
    value->setMinimumWidth(120);
    value->setFont(AppTheme::font(15, 600));
    value->setContextMenuPolicy(Qt::NoContextMenu);
    value->setCursor(Qt::PointingHandCursor);
    // The entry is a child that receives its own mouse and key events, so the field has to
    // intercept them there to act as a button.
    value->installEventFilter(this);
    globe = value->addAction(icons().icon("globe"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    globe->setObjectName(QStringLiteral("countryGlobeIcon"));
    search = value->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::TrailingPosition);
    search->setObjectName(QStringLiteral("countrySearchIcon"));
    // The icons are buttons inside the entry and take their own clicks, which the event filter on
    // the entry does not see.
    for (QAction* action : {globe, search})
        connect(action, &QAction::triggered, this, [this] { pickCountry(); });
    setFocusProxy(value);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption);
    column->addWidget(value);
    // Comes last because refresh() uses the caption, the entry and both icon actions.
    refresh();
}

// Emits nothing, so the embedding screen can call it from its changed() handler without starting a
// loop.
void CountrySelectorField::setSelectedDialCode(const QString& selectedDialCode)
{
    dialCode = selectedDialCode;
    refresh();
}

void CountrySelectorField::setLabel(const QString& label)
{
    labelText = label;
    refresh();
}

void CountrySelectorField::setCompact(bool compact)
{
    isCompact = compact;
    refresh();
}

const CountryOption& CountrySelectorField::selectedCountry() const { return countryOptionForDialCode(dialCode); }

QString CountrySelectorField::displayText() const
{
    const auto& row = selectedCountry();
    return isCompact ? isolate(QLatin1Char('+') + row.dialCode) : row.label();
}

void CountrySelectorField::refresh()
{
    caption->setText(labelText);
    caption->setVisible(!labelText.isEmpty());
    const QString text = displayText();
    value->setToolTip(text);
    value->setAccessibleName(labelText);
    // The room between the two icons, once the entry has been laid out.
    const auto buttonOf = [](const QAction* action) -> QWidget* {
        for (QObject* object : action->associatedObjects())
            if (auto* button = qobject_cast<QToolButton*>(object))
                return button;
        return nullptr;
    };
    // Practically unlimited: until both icons are visible the text stays uncut, and the entry's
    // next resize measures again.
    int room = 10000;
    const QWidget* start = buttonOf(globe);
    const QWidget* end = buttonOf(search);
    if (value->width() > 0 && start && end && start->isVisible() && end->isVisible()) {
        const QRect a = start->geometry();
        const QRect b = end->geometry();
        // The icons swap sides with the direction, so the order of their left edges decides which
        // gap to measure. With one icon ending at 40 and the other starting at 260, the text gets
        // 260 - 40 - 10 = 210 px.
        room = (a.left() < b.left() ? b.left() - a.right() : a.left() - b.right()) - 10;
    }
    // The entry would take the direction of the Arabic name: a mark keeps it to the field's own,
    // and the isolated name keeps its order inside an English field.
    const QChar mark(layoutDirection() == Qt::RightToLeft ? 0x200F : 0x200E);
    value->setText(mark + isolate(value->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0))));
    // Setting the text leaves the cursor at its end, which could scroll a long text; position zero
    // shows its beginning.
    value->setCursorPosition(0);
}

void CountrySelectorField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Both the direction mark in the text and the places of the icons depend on the direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

bool CountrySelectorField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != value)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // The call is queued with this field as its context, so it is dropped if the field is
    // destroyed first. The event itself still reaches the entry. refresh() changes only texts and
    // the caption's visibility.
    case QEvent::Resize:
        // After the entry has placed its icons.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        break;
    // These events never reach the entry, so focus, which it would otherwise take on a press, is
    // given by hand.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // No selection and no cursor: the whole field is one tap target.
        if (event->type() == QEvent::MouseButtonPress)
            value->setFocus(Qt::MouseFocusReason);
        return true;
    // Opens on release and only inside the entry, so a press can be cancelled by sliding off
    // before letting go.
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && value->rect().contains(mouse->position().toPoint()))
            pickCountry();
        return true;
    }
    // Keys other than these three go on to the entry, so moving the focus with Tab keeps working.
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            pickCountry();
            return true;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Serves the caption and the gap around the entry. Releases over the entry are consumed by the
// event filter and do not arrive here a second time.
void CountrySelectorField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        pickCountry();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> CountrySelectorField::pickCountry()
{
    // One sheet at a time, however fast the taps come.
    if (picking)
        co_return;
    picking = true;
    // The field can be destroyed while the sheet is open. After the await, no member may be
    // touched until this guard has been checked.
    LiveGuard<CountrySelectorField> self(this);
    std::optional<CountryOption> row;
    try {
        // The look is passed by value, so setSheetLook() during the wait affects the next sheet
        // and not the open one. Exceptions are caught because leaving here early would keep
        // `picking` set and block every later tap.
        row = co_await showCountrySelectionSheet(this, sheetLook);
    } catch (const std::exception& error) {
        qWarning() << "country selection failed:" << error.what();
    } catch (...) {
        qWarning() << "country selection failed";
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a handler may open the sheet again. The field's own dial code
    // stays as it was until the handler sets it.
    picking = false;
    if (row)
        emit changed(row->dialCode);
}

// ---- CountrySelectionSheet -----------------------------------------------------------------

CountrySelectionSheet::CountrySelectionSheet(CountrySheetLook look, QWidget* parent)
    : PelveraDialog(true, parent), sheet(std::move(look)), share(sheet.height)
{
    setObjectName(QStringLiteral("countrySelectionSheet"));

    auto* handle = new DragHandle(QSize(42, 4), this);
    handle->setObjectName(QStringLiteral("countrySheetHandle"));

    // The theme's large title.
    auto* title = AppTheme::label(sheet.title, {22, 400, AppTheme::ink, 0}, this);
    title->setObjectName(QStringLiteral("countrySheetTitle"));

    QLabel* searchCaption = nullptr;
    if (!sheet.searchLabel.isEmpty()) {
        searchCaption = AppTheme::label(sheet.searchLabel, captionStyle, this);
        searchCaption->setObjectName(QStringLiteral("countrySearchLabel"));
    }
    searchField = new QLineEdit(this);
    searchField->setObjectName(QStringLiteral("countrySearch"));
    searchField->setPlaceholderText(sheet.searchHint);
    searchField->setAccessibleName(sheet.searchLabel.isEmpty() ? sheet.searchHint : sheet.searchLabel);
    searchField->setFont(AppTheme::font(15, 500));
    searchField->setMinimumHeight(48);
    searchField->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    connect(searchField, &QLineEdit::textChanged, this, &CountrySelectionSheet::setSearch);

    results = new QListWidget(this);
    results->setObjectName(QStringLiteral("countryList"));
    // The list is the delegate's parent and deletes it; setting a delegate does not transfer
    // ownership by itself.
    results->setItemDelegate(new CountryRowDelegate(sheet.dialCodeAsSubtitle, results));
    results->setUniformItemSizes(true);
    results->setFrameShape(QFrame::NoFrame);
    results->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    // The row is stored before accept(), because the awaiting caller reads it once the dialog has
    // finished. Closing in any other way leaves it empty.
    const auto pick = [this](QListWidgetItem* item) {
        *choice = rowOf(results->indexFromItem(item));
        accept();
    };
    // Clicks cover the pointer, and activation covers choosing the current row from the keyboard.
    connect(results, &QListWidget::itemClicked, this, pick);
    connect(results, &QListWidget::itemActivated, this, pick);

    emptyText = AppTheme::label(sheet.noMatchText, AppTheme::mutedLabel(), this);
    emptyText->setObjectName(QStringLiteral("countryNoMatch"));
    emptyText->setAlignment(Qt::AlignCenter);

    stack = new QStackedWidget(this);
    stack->addWidget(results);
    stack->addWidget(emptyText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    auto* searchBox = new QVBoxLayout;
    searchBox->setSpacing(6);
    if (searchCaption)
        searchBox->addWidget(searchCaption);
    searchBox->addWidget(searchField);
    layout->addLayout(searchBox);
    // Everything above this widget, that is the handle and the title, is the drag grip. With a
    // search caption the grip has to end there, not at the field below it.
    gripEnd = searchCaption ? static_cast<QWidget*>(searchCaption) : searchField;
    // The list takes all the spare height, so dragging the sheet resizes the list while the parts
    // above keep their size.
    layout->addWidget(stack, 1);

    // Fills the list for the first time, since textChanged has not fired yet. The list, the empty
    // text and the stack must exist by now.
    setSearch(QString());
}

// Rebuilds the whole list on each change of the text. clear() deletes the old items, so no item
// pointer may be kept across a search. Each new item adds itself to the list through its
// constructor, in the order of the matches.
void CountrySelectionSheet::setSearch(const QString& text)
{
    search = text;
    results->clear();
    const auto matches = searchCountryOptions(text);
    for (const auto& row : matches) {
        auto* item = new QListWidgetItem(row.name, results);
        item->setData(isoCodeRole, row.isoCode);
        item->setData(dialCodeRole, row.dialCode);
    }
    stack->setCurrentWidget(matches.empty() ? static_cast<QWidget*>(emptyText) : results);
}

std::optional<QRect> CountrySelectionSheet::placementIn(const QRect& area) const
{
    // Along the bottom edge, at most as wide as a sheet reads well; pulled down while dragged
    // below its smallest height.
    const int width = std::min(area.width(), 640);
    // In an 800 px high, 1000 px wide area at the origin, a share of 0.78 gives a height of 624, a
    // top of 176 and a left edge of 180. QRect::bottom() is the last row inside, hence the added
    // 1. Pulling down by 100 px moves the top to 276 and keeps the height, so the lower part
    // slides out of the area.
    const int height = static_cast<int>(area.height() * share);
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height + qRound(pulledDown), width,
                 height);
}

// Applies `share` and `pulledDown` after either has changed, through the same placementIn() that
// others can ask. Without a parent there is no area to measure against and nothing happens.
void CountrySelectionSheet::replace()
{
    if (QWidget* barrier = parentWidget()) {
        if (const std::optional<QRect> placed = placementIn(barrier->rect()))
            setGeometry(*placed);
        barrier->update();
    }
}

void CountrySelectionSheet::showEvent(QShowEvent* event)
{
    PelveraDialog::showEvent(event);
    // The search field takes the focus as the sheet appears, so typing filters at once.
    searchField->setFocus(Qt::PopupFocusReason);
}

void CountrySelectionSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = sheet.cornerRadius;
    const QRectF box(rect());
    QPainterPath path;
    // The outline runs clockwise from the bottom left: up the side, round the top left from 180 to
    // 90 degrees, along the top, and round the top right from 90 to 0. The bottom corners stay
    // square and lie one pixel outside the widget, so no smoothed edge shows along the window's
    // border.
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(box.right() - r, box.top());
    path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, Qt::white);
}

void CountrySelectionSheet::mousePressEvent(QMouseEvent* event)
{
    // The part above the search field is the sheet's grip.
    if (event->button() == Qt::LeftButton && event->position().y() < gripEnd->geometry().top()) {
        // Global coordinates, because the sheet moves under the pointer during the drag and local
        // ones would shift with it. A set value also tells the move and release handlers that a
        // drag is under way.
        dragStart = event->globalPosition();
        dragStartShare = share;
        pulledDown = 0;
        event->accept();
        return;
    }
    PelveraDialog::mousePressEvent(event);
}

void CountrySelectionSheet::mouseMoveEvent(QMouseEvent* event)
{
    const QWidget* barrier = parentWidget();
    if (!dragStart || !barrier || barrier->height() <= 0) {
        PelveraDialog::mouseMoveEvent(event);
        return;
    }
    const qreal areaHeight = barrier->height();
    // Computed from the drag's start and not from the last move, so rounding does not add up.
    // Moving up raises the share: 80 px in an 800 px parent is 0.1.
    const qreal wanted = dragStartShare - (event->globalPosition().y() - dragStart->y()) / areaHeight;
    // Needs minHeight to be no greater than maxHeight, as std::clamp requires.
    share = std::clamp(wanted, sheet.minHeight, sheet.maxHeight);
    // What the clamp cuts off at the lower end becomes a shift in pixels. With the fixed 0.78,
    // dragging down 80 px of 800 wants 0.68; the share stays 0.78 and the sheet slides down 80 px,
    // still following the pointer.
    pulledDown = std::max<qreal>(0, (sheet.minHeight - wanted) * areaHeight);
    replace();
    event->accept();
}

void CountrySelectionSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragStart) {
        PelveraDialog::mouseReleaseEvent(event);
        return;
    }
    // Ends the drag before either outcome, so later moves go to the base class again.
    dragStart.reset();
    event->accept();
    // Pulled down by more than a third of itself: closed without a choice; else it springs back.
    if (pulledDown > height() / 3.0) {
        // A sheet 624 px high closes once pulled by more than 208 px. The shift is kept here, so
        // the sheet does not jump back up before it closes.
        reject();
        return;
    }
    // Only the shift is undone. The share stays where the drag left it, which after a pull below
    // the range is minHeight.
    pulledDown = 0;
    replace();
}

// ---- showCountrySelectionSheet -------------------------------------------------------------

QCoro::Task<std::optional<CountryOption>> showCountrySelectionSheet(QWidget* context, CountrySheetLook look)
{
    auto* sheet = new CountrySelectionSheet(std::move(look));
    // The choice outlives the sheet, which the alert service deletes once it has closed.
    const std::shared_ptr<const std::optional<CountryOption>> choice = sheet->result();
    const int code = co_await AlertHost::runDialog(QPointer<QWidget>(context), sheet, true);
    // Anything but an accepted close answers none, whatever the shared value holds.
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *choice;
}

} // namespace pelvora
