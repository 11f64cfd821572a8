/*
 * Builds and paints the pieces of the home page, from the service tiles and the welcome card with
 * the balance to the synchronisation button and its status page. Data comes in as values, and user
 * actions leave through callbacks or the closed signal. Widgets whose shape depends on their width
 * compare it with a threshold when resized and rebuild or regroup their parts only when the
 * outcome flips. The build functions return a widget without a parent, which the caller has to
 * place. Hand-painted parts read layoutDirection() themselves, because Qt mirrors layouts but not
 * painter coordinates.
 */
#include "app/shell/home/home_widgets.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/spinner.h"
#include "app/shell/app_top_actions.h"
#include "app/shell/home/home_notices.h"
#include "app/core/widgets/app_icons.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

// Amber stands for attention: a review in progress, waiting or unavailable synchronisation, a
// failed refresh. Green is the settled state of the synchronisation button, and red fills its
// badge.
const QColor kAmber(0xB4, 0x53, 0x09);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kRed(0xDC, 0x26, 0x26);

QLabel* wrappedLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// A rounded square tinted with `color`, holding an icon.
class IconSquare : public QWidget {
public:
    // The size is fixed because the widget has no layout or size hint of its own; corner radius
    // and icon inset are then derived from the width. At size 48 the inset is 12, which leaves a
    // 24 pixel icon.
    IconSquare(QString icon, QColor color, int size, QWidget* parent = nullptr, qreal tint = 0.12)
        : QWidget(parent), icon(icon), color(std::move(color)), tint(tint)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(color, tint));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.width() * 0.32, box.width() * 0.32);
        const qreal inset = box.width() * 0.25;
        icons().paint(painter, box.adjusted(inset, inset, -inset, -inset), icon, color, layoutDirection());
    }

private:
    QString icon;
    QColor color;
    qreal tint;
};

// Text laid out in at most `maxLines` lines of `width`, the last one cut with an ellipsis.
QStringList linesWithin(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    const QFontMetricsF metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size() && lines.size() < maxLines; ++p) {
        QTextLayout layout(paragraphs[p], font);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // On the last permitted line everything still unplaced is joined, including later
            // paragraphs, so the ellipsis shows that text was dropped. elidedText() leaves a rest
            // that fits as it is.
            if (lines.size() == maxLines - 1) {
                QString rest = paragraphs[p].mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                // The layout has to be closed on this early way out too, as beginLayout() and
                // endLayout() belong in pairs.
                layout.endLayout();
                return lines;
            }
            lines.append(paragraphs[p].mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

// ---- HomeServiceTile ----------------------------------------------------------------------------

HomeServiceTile::HomeServiceTile(HomeServiceItem item, bool compact, QWidget* parent)
    : QAbstractButton(parent), value(std::move(item)), compact(compact)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent() picks the
    // highlight from underMouse() and would otherwise show a stale state.
    setAttribute(Qt::WA_Hover);
    // The tile takes focus from the Tab key but not from a click, so a mouse click does not leave
    // the focus highlight behind.
    setFocusPolicy(Qt::TabFocus);
    // The text is not drawn by QAbstractButton; it serves as the button's text property, while
    // paintEvent() draws the shortened title.
    setText(value.title);
    setAccessibleName(value.title);
    setToolTip(value.title);
}

// Repeats the font, width and line limit of paintEvent() to give the title as it is drawn, with
// its breaks and ellipsis. A change to any of these has to be made in both places.
QString HomeServiceTile::shownTitle() const
{
    const QFont font = AppTheme::font(compact ? 12.5 : 14, 700);
    return linesWithin(compactServiceTitle(value.title), font, qMax(40, width() - 16), 2).join(QLatin1Char('\n'));
}

void HomeServiceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(layoutDirection());
    // Half a pixel of inset puts the centre of the one pixel border on pixel centres, which keeps
    // the line sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hot = underMouse() || hasFocus();
    painter.setPen(QPen(hot ? AppTheme::withAlpha(value.color, 0.45) : AppTheme::line, 1));
    painter.setBrush(hot ? AppTheme::withAlpha(value.color, 0.04) : QColor(Qt::white));
    painter.drawRoundedRect(box, 20, 20);

    const qreal square = compact ? 40 : 54;
    const QFont font = AppTheme::font(compact ? 12.5 : 14, 700);
    const QFontMetricsF metrics(font);
    // The 16 pixels are the 8 pixel margins on both sides used when drawing below. The floor of 40
    // keeps the line width positive while the tile is still very narrow.
    const QStringList lines = linesWithin(compactServiceTitle(value.title), font, qMax(40, width() - 16), 2);
    // At least one line is counted, so a tile with an empty title keeps its icon at the height of
    // its one-line neighbours.
    const qreal textHeight = metrics.lineSpacing() * qMax<qsizetype>(1, lines.size());
    const qreal gap = compact ? 8 : 12;
    // Icon, gap and text are centred as one block. With a square of 54, a gap of 12 and two lines
    // of 20 the block is 106 high, so in a tile of 150 it starts at 22.
    const qreal top = (height() - (square + gap + textHeight)) / 2;
    const QRectF squareRect((width() - square) / 2, top, square, square);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(value.color, 0.12));
    painter.drawRoundedRect(squareRect, square * 0.3, square * 0.3);
    const qreal inset = square * 0.24;
    icons().paint(painter, squareRect.adjusted(inset, inset, -inset, -inset), value.icon, value.color,
                   layoutDirection());

    if (value.badgeIcon) {
        const qreal badge = compact ? 18 : 22;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The badge sits on the upper trailing corner of the square, moved 2 pixels inwards. For a
        // left-to-right square from x 33 to 87 the centre is at 85, and a badge of 22 spans 74 to
        // 96.
        const QPointF centre(rtl ? squareRect.left() + 2 : squareRect.right() - 2, squareRect.top() + 2);
        const QRectF badgeRect(centre.x() - badge / 2, centre.y() - badge / 2, badge, badge);
        // The white outline separates the badge from the tinted square, which may have the same
        // colour when no badge colour is given.
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(value.badgeColor.value_or(value.color));
        painter.drawEllipse(badgeRect);
        icons().paint(painter, badgeRect.adjusted(badge * 0.22, badge * 0.22, -badge * 0.22, -badge * 0.22),
                       *value.badgeIcon, Qt::white, layoutDirection(), 2.6);
    }

    painter.setFont(font);
    painter.setPen(AppTheme::ink);
    qreal y = squareRect.bottom() + gap;
    for (const QString& line : lines) {
        painter.drawText(QRectF(8, y, width() - 16, metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

// ---- HomeServicesGrid ---------------------------------------------------------------------------

HomeServicesGrid::HomeServicesGrid(QList<HomeServiceItem> items, std::function<void(const HomeServiceItem&)> onTap,
                                   QWidget* parent)
    : QWidget(parent), items(std::move(items)), onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("homeServicesGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells a surrounding layout to ask heightForWidth(), since the number of rows depends on the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    place();
}

int HomeServicesGrid::heightForWidth(int width) const
{
    if (items.isEmpty())
        return 0;
    const ServiceGridLayout layout = serviceGridLayout(width);
    // Integer division rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps
    // between them. The empty case has returned above, so there is at least one row.
    const int rows = int((items.size() + layout.columns - 1) / layout.columns);
    return rows * layout.tileHeight + (rows - 1) * serviceGridSpacing;
}

QSize HomeServicesGrid::sizeHint() const
{
    // Before the first layout the width says little, so the hint assumes at least 600; the height
    // then follows from that same width.
    const int w = qMax(width(), 600);
    return {w, heightForWidth(w)};
}

void HomeServicesGrid::resizeEvent(QResizeEvent*) { place(); }

// Positions the tiles by hand, from the constructor and on each resize. The tiles themselves are
// recreated only if there are none yet or the compact form changes; otherwise they just get new
// geometry, which keeps their focus and hover state.
void HomeServicesGrid::place()
{
    const ServiceGridLayout layout = serviceGridLayout(width());
    // The form follows from the tile height that serviceGridLayout() gives for this width: 141 is
    // compact, 142 is not.
    const bool compact = layout.tileHeight < 142;
    if (tileWidgets.isEmpty() || compact != compactTiles) {
        qDeleteAll(tileWidgets);
        tileWidgets.clear();
        compactTiles = compact;
        for (const HomeServiceItem& item : items) {
            auto* tile = new HomeServiceTile(item, compact, this);
            // The name uses the route when the item has one and the number of its kind otherwise,
            // so tiles without a route can still be told apart by kind.
            tile->setObjectName(QStringLiteral("homeTile:") + (item.route.isEmpty() ? QString::number(int(item.kind))
                                                                                   : item.route));
            // The handler may capture the tile because the connection ends with its sender, when
            // the tile is deleted on a change of form.
            connect(tile, &QAbstractButton::clicked, this, [this, tile] {
                if (onTap)
                    onTap(tile->item());
            });
            // A child added to a parent that is already visible stays hidden until it is shown,
            // which matters for tiles recreated during a resize.
            tile->show();
            tileWidgets.append(tile);
        }
    }
    const int columns = layout.columns;
    // The width stays fractional until the geometry is set, so rounding does not add up across the
    // columns. With 3 columns, a width of 600 and a spacing of 10, each tile gets 580 / 3, about
    // 193.3.
    const qreal tileWidth = (width() - (columns - 1) * serviceGridSpacing) / qreal(columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < tileWidgets.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Right to left swaps the column, not the row. With 3 columns, item 3 is row 1, column 0,
        // and is drawn in slot 3 - 1 - 0 = 2, at the right edge.
        const qreal x = (rtl ? columns - 1 - column : column) * (tileWidth + serviceGridSpacing);
        tileWidgets[i]->setGeometry(qRound(x), row * (layout.tileHeight + serviceGridSpacing), qRound(tileWidth),
                                    layout.tileHeight);
    }
    // No layout manages the tiles, so the grid has to claim the room for its rows itself. Without
    // the minimum, a parent that ignores height for width could cut the last rows off.
    if (minimumHeight() != heightForWidth(width()))
        setMinimumHeight(heightForWidth(width()));
}

// Gives a card with title, role and either the grid or a dashed box with a note when there are no
// items. Items and callback are moved into the grid; the context serves the language lookup.
QWidget* buildHomeServicesSection(const QString& roleLabel, QList<HomeServiceItem> items,
                                  std::function<void(const HomeServiceItem&)> onTap, const QWidget* context)
{
    const AppLocalizer l = loc(context);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("homeServicesSection"));
    card->setPadding(QMargins(20, 20, 20, 20));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(4);
    auto* title = AppTheme::label(l.tr(QStringLiteral("screens_home_screen.004")), {19, 800, AppTheme::ink, 0});
    title->setObjectName(QStringLiteral("servicesTitle"));
    column->addWidget(title);
    auto* role = AppTheme::label(roleLabel, {13.5, 600, AppTheme::mutedText, 0});
    role->setObjectName(QStringLiteral("servicesRoleLabel"));
    column->addWidget(role);
    column->addSpacing(14);
    if (items.isEmpty()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("servicesEmpty"));
        // The rule names the box by its object name; a bare declaration would also be applied to
        // the label inside and draw a second dashed border.
        box->setStyleSheet(QStringLiteral("QWidget#servicesEmpty { background: #F8FAFC; border: 1px dashed #CBD5E1;"
                                          " border-radius: 16px; }"));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(18, 22, 18, 22);
        auto* text = AppTheme::label(l.tr(QStringLiteral("screens_home_screen.005")), AppTheme::mutedLabel(), box);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        inner->addWidget(text);
        column->addWidget(box);
    } else {
        column->addWidget(new HomeServicesGrid(std::move(items), std::move(onTap)));
    }
    return card;
}

// ---- HomeLogoFrame ------------------------------------------------------------------------------

HomeLogoFrame::HomeLogoFrame(std::optional<QImage> image, bool compact, QWidget* parent)
    : QWidget(parent), image(std::move(image)), logoSize(compact ? 38 : 44)
{
    setObjectName(QStringLiteral("homeLogo"));
    // The frame is larger than the picture it holds: 72 around 44 leaves a rim of 14, and the
    // compact 64 around 38 leaves 13.
    const int frame = compact ? 64 : 72;
    setFixedSize(frame, frame);
}

void HomeLogoFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.drawRoundedRect(frame, 22, 22);
    const QRectF inner((width() - logoSize) / 2.0, (height() - logoSize) / 2.0, logoSize, logoSize);
    QPainterPath clip;
    clip.addRoundedRect(inner, 12, 12);
    // From here on drawing is limited to the rounded inner square, so a picture with square
    // corners is cut to shape. The frame is drawn before, as the clip would hide it.
    painter.setClipPath(clip);
    if (image) {
        // The white ground shows through transparent pictures and fills the bands left by one that
        // is not square.
        painter.fillRect(inner, Qt::white);
        // Scales to device pixels and then draws at the logical size, so the logo stays sharp on
        // dense screens. At ratio 2 a 200 by 100 picture becomes 88 by 44 pixels and is drawn 44
        // by 22, centred in the square.
        const QImage scaled = image->scaled(inner.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation);
        QRectF target(QPointF(), QSizeF(scaled.size()) / devicePixelRatioF());
        target.moveCenter(inner.center());
        painter.drawImage(target, scaled);
    } else {
        painter.drawPixmap(inner.toRect(), QPixmap(PelveraLogo::imageResource()));
    }
}

// ---- HomeWelcomeCard ----------------------------------------------------------------------------

HomeWelcomeCard::HomeWelcomeCard(HomeWelcomeData values, QWidget* parent) : QWidget(parent), data(std::move(values))
{
    setObjectName(QStringLiteral("homeWelcomeCard"));
    setMinimumHeight(144);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The width is not settled before the card is laid out, so this is a first guess that
    // resizeEvent() corrects when it differs.
    compact = width() < compactBelow;
    arrange();
}

// Empty as long as no amount label exists; otherwise the text on screen, taken from the label that
// the latest arrange() created.
QString HomeWelcomeCard::amountText() const { return amount ? amount->text() : QString(); }

void HomeWelcomeCard::resizeEvent(QResizeEvent*)
{
    const bool shouldBeCompact = width() < compactBelow;
    // Rebuilding on each resize would replace the buttons and labels while the window is dragged;
    // only crossing compactBelow needs it.
    if (shouldBeCompact != compact) {
        compact = shouldBeCompact;
        arrange();
    }
}

// Creates the header and the balance panel from data and points the members at the new pieces.
// Pointers to the previous pieces must not be kept across a call, since each call replaces them.
void HomeWelcomeCard::arrange()
{
    // Rebuilt from the values, so the order of name and logo follows the width. The old pieces go
    // once Qt has left them: the eye button may be the one being handled.
    for (QWidget* piece : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        retirePage(piece);
    // A widget keeps its first layout until that is deleted, and a second one would not be
    // installed. Deleting a layout leaves the widgets in it alone, which is why they are retired
    // separately above.
    delete layout();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(compact ? 18 : 24, compact ? 18 : 22, compact ? 18 : 24, compact ? 18 : 22);
    column->setSpacing(compact ? 14 : 18);

    headerRow = new QHBoxLayout;
    headerRow->setSpacing(14);
    logo = new HomeLogoFrame(data.logo, compact, this);
    nameColumn = new QWidget(this);
    auto* names = new QVBoxLayout(nameColumn);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    auto* greeting = AppTheme::label(data.greeting, {14, 600, QColor(255, 255, 255, 200), 0}, nameColumn);
    greeting->setObjectName(QStringLiteral("welcomeGreeting"));
    names->addWidget(greeting);
    if (!data.name.isEmpty()) {
        auto* name = AppTheme::label(data.name, {compact ? 20.0 : 24.0, 800, Qt::white, 0}, nameColumn);
        name->setObjectName(QStringLiteral("welcomeName"));
        name->setWordWrap(true);
        names->addWidget(name);
    }
    // Narrow cards put the name first and the logo at the far end, wide ones the logo first. The
    // row follows the layout direction by itself, so no right-to-left case is needed.
    if (compact) {
        headerRow->addWidget(nameColumn, 1);
        headerRow->addWidget(logo, 0, Qt::AlignTop);
    } else {
        headerRow->addWidget(logo, 0, Qt::AlignVCenter);
        headerRow->addWidget(nameColumn, 1);
    }
    column->addLayout(headerRow);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("balancePanel"));
    // The second rule clears background and border on the labels inside the panel, so that they do
    // not cover its translucent fill.
    panel->setStyleSheet(QStringLiteral("QWidget#balancePanel { background: rgba(255,255,255,0.12);"
                                        " border: 1px solid rgba(255,255,255,0.20); border-radius: 20px; }"
                                        " QWidget#balancePanel QLabel { background: transparent; border: none; }"));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(18, 14, 14, 14);
    panelColumn->setSpacing(4);
    auto* topRow = new QHBoxLayout;
    auto* label = AppTheme::label(data.balanceLabel, {13.5, 700, QColor(255, 255, 255, 210), 0}, panel);
    topRow->addWidget(label, 1);
    auto* eyeButton = new QToolButton(panel);
    eyeButton->setObjectName(QStringLiteral("balanceEye"));
    // The icon shows what a press will do, not the present state: a visible balance gets the
    // crossed eye.
    eyeButton->setIcon(icons().icon(data.balanceVisible ? "eye-off"_icon : "eye"_icon, Qt::white));
    eyeButton->setIconSize(QSize(20, 20));
    eyeButton->setFixedSize(38, 38);
    eyeButton->setCursor(Qt::PointingHandCursor);
    eyeButton->setToolTip(data.eyeTooltip);
    eyeButton->setAccessibleName(data.eyeTooltip);
    eyeButton->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,0.16); border: none;"
                                            " border-radius: 19px; } QToolButton:hover { background:"
                                            " rgba(255,255,255,0.26); }"));
    // The press is only passed on. Neither balanceVisible nor the amount changes here; the new
    // state has to come with new data.
    connect(eyeButton, &QToolButton::clicked, this, [this] {
        if (data.onToggleBalance)
            data.onToggleBalance();
    });
    eye = eyeButton;
    topRow->addWidget(eyeButton, 0, Qt::AlignTop);
    panelColumn->addLayout(topRow);
    // The text is shown as given. Hiding the balance is up to whoever fills data.amount, and the
    // negative flag changes only the colour.
    amount = AppTheme::label(data.amount,
                             {compact ? 26.0 : 32.0, 800, data.negative ? QColor(0xFC, 0xA5, 0xA5) : QColor(Qt::white), 0},
                             panel);
    amount->setObjectName(QStringLiteral("balanceAmount"));
    panelColumn->addWidget(amount);
    if (data.syncLine) {
        auto* sync = wrappedLabel(*data.syncLine, {12.5, 600, QColor(255, 255, 255, 190), 0}, panel);
        sync->setObjectName(QStringLiteral("balanceSyncLine"));
        panelColumn->addWidget(sync);
    }
    column->addWidget(panel);
    arranged = true;
}

void HomeWelcomeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The gradient runs from the top right to the bottom left in both layout directions; only the
    // circles below are mirrored.
    QLinearGradient gradient(box.topRight(), box.bottomLeft());
    gradient.setColorAt(0, data.gradientStart);
    gradient.setColorAt(1, data.gradientEnd);
    QPainterPath shape;
    shape.addRoundedRect(box, 28, 28);
    painter.fillPath(shape, gradient);
    // Both circles reach beyond the card, and the clip cuts them along its rounded corners.
    painter.setClipPath(shape);
    // Two soft circles give the card depth without competing with the text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 18));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal far = rtl ? box.left() : box.right();
    painter.drawEllipse(QPointF(far, box.top()), 120, 120);
    painter.setBrush(QColor(255, 255, 255, 12));
    // The offset points back into the card from the trailing edge. At a width of 600, left to
    // right, the centres lie at x 600 and 530; right to left, at 0 and 70.
    painter.drawEllipse(QPointF(far + (rtl ? 70 : -70), box.bottom() + 20), 90, 90);
}

// ---- Verification reminder ----------------------------------------------------------------------

QWidget* buildVerificationReminder(bool underReview, std::function<void()> onOpen, const QWidget* context)
{
    Q_UNUSED(context);
    // These texts are Arabic in both languages.
    const QColor accent = underReview ? kAmber : AppTheme::primaryTeal;
    const QString title = underReview ? QStringLiteral("طلب توثيق الحساب قيد المراجعة") : QStringLiteral("حسابك غير موثق بعد");
    const QString text = underReview ? QStringLiteral("طلبك قيد المراجعة.")
                                     : QStringLiteral("وثق حسابك للاستفادة الكاملة من الخدمات.");
    const QString buttonText = underReview ? QStringLiteral("متابعة الطلب") : QStringLiteral("توثيق الحساب");

    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("verificationReminder"));
    card->setPadding(QMargins(18, 16, 18, 16));
    card->setBorderColor(AppTheme::withAlpha(accent, 0.28));
    card->setColor(QColor::fromRgbF(1, 1, 1));
    // Passed as a copy, since the button further down gets the same callback; moving it here would
    // leave that button with none.
    card->setOnTap(onOpen);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new IconSquare("verified-user"_icon, accent, 48), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLabel = wrappedLabel(title, {16, 800, AppTheme::ink, 0});
    titleLabel->setObjectName(QStringLiteral("verificationTitle"));
    texts->addWidget(titleLabel);
    texts->addWidget(wrappedLabel(text, {14, 500, AppTheme::mutedText, 0}));
    row->addLayout(texts, 1);
    auto* button = new PelveraButton(buttonText);
    button->setObjectName(QStringLiteral("verificationButton"));
    button->setColor(accent);
    button->setButtonHeight(44);
    button->setFontSize(14);
    button->setOnPressed(onOpen);
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The row and the widgets in it were made without a parent; adding it to the card's layout is
    // what gives them to the card.
    card->contentLayout()->addLayout(row);
    return card;
}

// ---- Quick scan card ----------------------------------------------------------------------------

HomeQuickScanCard::HomeQuickScanCard(bool canIssueCards, std::function<void()> onScan, std::function<void()> onQuickCard,
                                     const QWidget* context, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeQuickScan"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card = new PelveraCard(this);
    card->setPadding(QMargins(20, 18, 20, 18));
    outer->addWidget(card);
    const AppLocalizer l = loc(context);
    iconBox = new IconSquare("camera"_icon, AppTheme::primaryTeal, 52, card);
    textBlock = new QWidget(card);
    auto* texts = new QVBoxLayout(textBlock);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(wrappedLabel(l.text(QStringLiteral("فحص بطاقة بالكاميرا"), QStringLiteral("Scan card with camera")),
                                  {17, 800, AppTheme::ink, 0}, textBlock));
    texts->addWidget(wrappedLabel(
        l.text(QStringLiteral("افتح الكاميرا لقراءة الباركود فورًا أو أدخل البطاقة السريعة."),
               QStringLiteral("Open camera to scan barcode directly or create a quick card.")),
        {14, 500, AppTheme::mutedText, 1.4}, textBlock));
    // The buttons, icon and text block are created once and belong to the card. arrange() only
    // moves them between layouts, so their handlers and state last through a change of form.
    scan = new PelveraButton(l.text(QStringLiteral("فتح الكاميرا"), QStringLiteral("Open camera")), card);
    scan->setObjectName(QStringLiteral("openCameraButton"));
    scan->setButtonIcon("qr-scanner"_icon);
    scan->setButtonHeight(48);
    scan->setFontSize(15);
    scan->setOnPressed(std::move(onScan));
    // Without the right to issue cards, quick stays unset and its callback is dropped; arrange()
    // therefore tests the pointer before each use.
    if (canIssueCards) {
        quick = new PelveraButton(l.text(QStringLiteral("إنشاء بطاقة سريعة"), QStringLiteral("Quick card")), card);
        quick->setObjectName(QStringLiteral("quickCardButton"));
        quick->setOutlined(true);
        quick->setButtonHeight(48);
        quick->setFontSize(15);
        quick->setOnPressed(std::move(onQuickCard));
    }
    // Starts in the stacked form, and the first resize to stackedBelow or wider changes it.
    // Setting the flag before arrange() matters, as arrange() reads it.
    stacked = true;
    arrange();
}

void HomeQuickScanCard::resizeEvent(QResizeEvent*)
{
    const bool shouldStack = width() < stackedBelow;
    if (shouldStack != stacked) {
        stacked = shouldStack;
        arrange();
    }
}

void HomeQuickScanCard::arrange()
{
    QVBoxLayout* column = card->contentLayout();
    // Empties the column without touching the widgets: deleting a layout item does not delete the
    // widget it refers to. The head row is a layout of its own, so its items are taken out first
    // and the row is deleted after them.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0))
                delete child;
        }
        delete item;
    }
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(iconBox, 0, Qt::AlignTop);
    head->addWidget(textBlock, 1);
    if (stacked) {
        column->setSpacing(14);
        column->addLayout(head);
        // The width mode is set in both branches, because the same button moves between a line of
        // its own and the shared row and would keep the mode of the other form.
        scan->setButtonWidth(PelveraButton::fullWidth);
        column->addWidget(scan);
        if (quick) {
            quick->setButtonWidth(PelveraButton::fullWidth);
            column->addWidget(quick);
        }
    } else {
        scan->setButtonWidth(std::nullopt);
        if (quick)
            quick->setButtonWidth(std::nullopt);
        head->addSpacing(8);
        head->addWidget(scan, 0, Qt::AlignVCenter);
        if (quick)
            head->addWidget(quick, 0, Qt::AlignVCenter);
        column->addLayout(head);
    }
    arranged = true;
}

// ---- Session recovery ---------------------------------------------------------------------------

QWidget* buildSessionRecoveryView(std::function<void()> onRetry, const QWidget* context)
{
    const AppLocalizer l = loc(context);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("sessionRecovery"));
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(20, 32, 20, 32);
    // One part of the spare height goes above the card and two parts below, so it sits a little
    // above the middle: of 300 spare pixels, 100 are above and 200 below.
    outer->addStretch(1);
    auto* card = new PelveraCard;
    card->setMaximumWidth(680);
    card->setPadding(QMargins(28, 30, 28, 28));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(0);
    column->addWidget(new IconSquare("warning"_icon, kAmber, 64), 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* title = wrappedLabel(l.text(QStringLiteral("تعذر تحديث صلاحيات الحساب مؤقتًا"),
                                      QStringLiteral("Account permissions could not be refreshed")),
                               AppTheme::pageTitle());
    title->setObjectName(QStringLiteral("recoveryTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(10);
    auto* text = wrappedLabel(
        l.text(QStringLiteral("جلستك محفوظة ولم يتم تسجيل خروجك. أعد المحاولة عند استقرار الاتصال لاستعادة مساحة العمل بأمان."),
               QStringLiteral("Your session is saved and you were not signed out. Retry when the connection is stable to "
                              "restore your workspace safely.")),
        {15, 500, AppTheme::mutedText, 1.5});
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(22);
    auto* retry = new PelveraButton(l.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setButtonWidth(PelveraButton::fullWidth);
    retry->setOnPressed(std::move(onRetry));
    column->addWidget(retry);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return holder;
}

// ---- Sync status button -------------------------------------------------------------------------

HomeSyncStatusButton::HomeSyncStatusButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("syncStatusButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(44, 44);
    spinner = new PelveraSpinner(20, 2.4, this);
    spinner->setColor(kAmber);
    // Centres the spinner of 20 in the button of 44: (44 - 20) / 2 = 12. Both sizes are fixed, so
    // no resize handling is needed.
    spinner->move(12, 12);
    spinner->hide();
}

// Takes the whole state at once, so icon, badge, tooltip and spinner cannot show different
// moments. The tooltip doubles as the accessible name, since the button has no text.
void HomeSyncStatusButton::setState(bool syncing, std::int64_t pendingCount, bool partUnavailable,
                                    const QString& tooltip)
{
    syncingValue = syncing;
    pending = pendingCount;
    unavailable = partUnavailable;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    spinner->setVisible(syncing);
    update();
}

// A running synchronisation hides the badge, and an unavailable part outranks the count. With 3
// pending and a part unavailable the badge is "!"; once syncing starts it is empty.
QString HomeSyncStatusButton::badgeText() const
{
    if (syncingValue)
        return QString();
    if (unavailable)
        return QStringLiteral("!");
    return pending > 0 ? pendingBadgeText(pending) : QString();
}

void HomeSyncStatusButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Green requires all three: no run going, nothing pending and no part unavailable.
    const QColor color = syncingValue || pending > 0 || unavailable ? kAmber : kGreen;
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF box(4, 4, 36, 36);
    painter.setPen(QPen(AppTheme::withAlpha(color, 0.32), 1));
    painter.setBrush(AppTheme::withAlpha(color, underMouse() ? 0.16 : 0.10));
    painter.drawRoundedRect(box, 12, 12);
    // While syncing, the spinner takes the place of the check mark.
    if (!syncingValue)
        icons().paint(painter, box.adjusted(9, 9, -9, -9), "check"_icon, color, layoutDirection(), 2.4);
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        QFont font = AppTheme::font(10.5, 800);
        painter.setFont(font);
        // The badge grows with its text but is never narrower than its height of 18, so a single
        // character gets a circle. A text 14 wide gives 22; one 6 wide stays at 18.
        const qreal w = qMax<qreal>(18, QFontMetricsF(font).horizontalAdvance(badge) + 8);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The outer edge stays at the button's border and a longer text extends the badge inwards,
        // because anything outside the widget would not be painted.
        const QRectF badgeRect(rtl ? 0 : width() - w, 0, w, 18);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(kRed);
        painter.drawRoundedRect(badgeRect, 9, 9);
        painter.setPen(Qt::white);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
    }
}

// ---- Sync status page ---------------------------------------------------------------------------

HomeSyncStatusPage::HomeSyncStatusPage(QList<HomeSyncStatusRow> rows, bool updateEnabled, std::function<void()> onUpdate,
                                       std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), rowValues(std::move(rows)), onUpdate(std::move(onUpdate)), onRetry(std::move(onRetry))
{
    setObjectName(QStringLiteral("syncStatusPage"));
    // Lets the page hold the keyboard focus, which keyPressEvent() needs to receive Escape.
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(70);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("syncStatusBack"));
    back->setIconSize(QSize(22, 22));
    back->setFixedSize(44, 44);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // The page does not hide or delete itself; whoever shows it has to act on closed, which Escape
    // sends too.
    connect(back, &QToolButton::clicked, this, &HomeSyncStatusPage::closed);
    title = AppTheme::label(QString(), {19, 800, AppTheme::ink, 0}, bar);
    title->setObjectName(QStringLiteral("syncStatusTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* actions = new QWidget(bar);
    auto* actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(4);
    actionsRow->addWidget(new AppNotificationAction(actions));
    actionsRow->addWidget(new QuickLogoutAction(actions));
    // Both ends of the bar get the width of the wider one, so the title is centred on the page and
    // not just in the space left over. With actions 92 wide and a back button of 44, both sides
    // are 92.
    const int side = qMax(actions->sizeHint().width(), back->width());
    auto* leading = new QWidget(bar);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->addWidget(back);
    leadingRow->addStretch();
    leading->setFixedWidth(side);
    actions->setFixedWidth(side);
    barRow->addWidget(leading);
    barRow->addWidget(title, 1);
    barRow->addWidget(actions);
    root->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area and its body are transparent so that the background filled in paintEvent()
    // shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#syncStatusBody"
                                         " { background: transparent; }"));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("syncStatusBody"));
    bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 8, 20, 28);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    // Comes last because it fills the bar and the body column created above. The moved rows come
    // back through the parameter, which setContent() stores in rowValues again.
    setContent(std::move(rowValues), updateEnabled);
}

// Replaces the whole card for new rows, so label, value and button pointers from an earlier call
// are outdated afterwards. The bar, scroll area and callbacks stay.
void HomeSyncStatusPage::setContent(QList<HomeSyncStatusRow> rows, bool updateEnabled)
{
    rowValues = std::move(rows);
    // Drawn again after a change of language too: the bar follows it here.
    const AppLocalizer l = loc(this);
    back->setIcon(icons().icon("arrow-back"_icon, AppTheme::ink, l.textDirection()));
    back->setToolTip(l.tr(QStringLiteral("screens_home_screen.109")));
    title->setText(l.tr(QStringLiteral("screens_home_screen.089")));
    if (card) {
        bodyColumn->removeWidget(card);
        // Deleted later and not at once, as the call may come from the press of a button that
        // lives in this card.
        card->deleteLater();
    }
    // Removes the stretch added by the previous call; otherwise one more would collect with each
    // refresh.
    while (QLayoutItem* item = bodyColumn->takeAt(0))
        delete item;
    card = new PelveraCard;
    card->setObjectName(QStringLiteral("syncStatusCard"));
    card->setMaximumWidth(1200);
    card->setPadding(QMargins(22, 22, 22, 22));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IconSquare("cloud-sync"_icon, AppTheme::primaryTeal, 46, card), 0, Qt::AlignVCenter);
    head->addWidget(AppTheme::label(l.tr(QStringLiteral("screens_home_screen.089")), {19, 800, AppTheme::ink, 0}, card), 1);
    column->addLayout(head);
    column->addSpacing(14);
    for (const HomeSyncStatusRow& entry : rowValues) {
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("syncStatusRow"));
        row->setStyleSheet(QStringLiteral("QWidget#syncStatusRow { border-top: 1px solid #EEF2F6; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(2, 13, 2, 13);
        line->setSpacing(16);
        auto* label = AppTheme::label(entry.label, {14.5, 600, AppTheme::mutedText, 0}, row);
        auto* value = wrappedLabel(entry.value, {15, 700, entry.unavailable ? kAmber : AppTheme::ink, 0}, row);
        // The trailing side follows the layout direction, so values line up at the end of the row
        // in both languages.
        value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        line->addWidget(label, 0, Qt::AlignTop);
        line->addWidget(value, 1);
        column->addWidget(row);
    }
    column->addSpacing(18);
    // The old button goes with the old card, so the pointer is cleared before it is known whether
    // a new one is needed.
    retry = nullptr;
    const bool anyUnavailable =
        std::any_of(rowValues.cbegin(), rowValues.cend(), [](const HomeSyncStatusRow& row) { return row.unavailable; });
    // One unavailable row is enough for the retry button, provided there is a callback to run.
    if (anyUnavailable && onRetry) {
        retry = new PelveraButton(l.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")), card);
        retry->setObjectName(QStringLiteral("syncStatusRetry"));
        retry->setButtonWidth(PelveraButton::fullWidth);
        // The callback is copied, because the next setContent() needs it again.
        retry->setOnPressed(onRetry);
        column->addWidget(retry);
        column->addSpacing(10);
    }
    update = new PelveraButton(l.tr(QStringLiteral("screens_home_screen.107")), card);
    update->setObjectName(QStringLiteral("syncUpdateNow"));
    update->setButtonWidth(PelveraButton::fullWidth);
    // Must follow the creation of the button, as setUpdateEnabled() works on the member just
    // assigned.
    setUpdateEnabled(updateEnabled);
    column->addWidget(update);
    bodyColumn->addWidget(card, 0, Qt::AlignTop);
    bodyColumn->addStretch(1);
}

// Switches the button through its handler: the page keeps onUpdate and hands over a copy or an
// empty function, so it can be turned on again without rebuilding the card. The member update is
// the button here and hides QWidget::update() inside this class.
void HomeSyncStatusPage::setUpdateEnabled(bool enabled)
{
    if (enabled)
        update->setOnPressed(onUpdate);
    else
        update->setOnPressed({});
}

void HomeSyncStatusPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::pageBackground);
}

void HomeSyncStatusPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closed();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that they can reach the
    // parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace pelvora
