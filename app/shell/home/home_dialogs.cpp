/*
 * Builds two dialogs entirely in their constructors: an announcement with an optional picture,
 * text and route button, and a suggestion to set up device security. Their buttons only end the
 * dialog with a result; remembering a dismissal or opening the route is left to the code that
 * reads it. The announcement starts without its picture: the label is created hidden at its final
 * size, and setImage later fills and reveals it. The AppLocalizer passed in supplies the fixed
 * texts and the layout direction.
 */
#include "app/shell/home/home_dialogs.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora {

namespace {

constexpr int kContentWidth = 420;
constexpr int kPictureHeight = 200;

// Scales the image until it covers the whole size, then cuts the overflow equally from both sides,
// so nothing is stretched. An 800x300 image for a 420x200 area becomes 533x200, and the crop
// starts at x = 56, y = 0. A null image leaves the result fully transparent.
QPixmap croppedRounded(const QImage& image, QSize size, qreal radius)
{
    const QImage filled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2, size.width(),
                     size.height());
    QPixmap out(size);
    // A new pixmap's content is undefined, so without this fill the corners outside the rounded
    // clip could show garbage.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), QSizeF(size)), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(), filled, crop);
    return out;
}

} // namespace

// The answer is the dialog's result code. Closed has the value of QDialog::Rejected, so a plain
// reject() reads as Closed too, and the other answers start at 2 to stay clear of
// QDialog::Accepted, which is 1.
HomeAnnouncementDialog::HomeAnnouncementDialog(const AppAnnouncement& announcement, const AppLocalizer& texts)
    : PelveraDialog(true)
{
    setObjectName(QStringLiteral("announcementDialog"));
    setLayoutDirection(texts.textDirection());
    // The 48 is the left and right margin of 24 each, which leaves exactly the 420 the picture
    // needs.
    setMaximumDialogWidth(kContentWidth + 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* title = AppTheme::label(
        announcement.title.isEmpty() ? texts.text(QStringLiteral("إعلان"), QStringLiteral("Announcement")) : announcement.title,
        AppTheme::pageTitle(), this);
    title->setObjectName(QStringLiteral("announcementTitle"));
    title->setWordWrap(true);
    head->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("announcementClose"));
    close->setIcon(icons().icon("close"_icon, AppTheme::mutedText));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(38, 38);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(texts.text(QStringLiteral("إغلاق"), QStringLiteral("Close")));
    connect(close, &QToolButton::clicked, this, [this] { done(Closed); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addSpacing(14);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("announcementImage"));
    // The fixed size also serves setImage, which reads the label's size to know how large to cut
    // the picture.
    picture->setFixedSize(kContentWidth, kPictureHeight);
    // A hidden widget takes no room in the layout, so an announcement without a picture, or whose
    // picture never arrives, shows no empty frame.
    picture->hide();
    column->addWidget(picture, 0, Qt::AlignHCenter);

    if (!announcement.description.isEmpty()) {
        auto* text = AppTheme::label(announcement.description, AppTheme::body(), this);
        text->setObjectName(QStringLiteral("announcementText"));
        text->setWordWrap(true);
        text->setMaximumWidth(kContentWidth);
        column->addSpacing(4);
        column->addWidget(text);
    }
    column->addSpacing(20);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* never = new QPushButton(texts.text(QStringLiteral("عدم الظهور مرة ثانية"), QStringLiteral("Don't show again")), this);
    never->setObjectName(QStringLiteral("announcementDontShow"));
    never->setProperty("role", QStringLiteral("text"));
    never->setCursor(Qt::PointingHandCursor);
    // Nothing is stored here: the version has to be passed to dismissAnnouncementForGood by
    // whoever receives this answer.
    connect(never, &QPushButton::clicked, this, [this] { done(DontShowAgain); });
    actions->addWidget(never);
    actions->addStretch(1);
    // Without a route there is no action button, so OpenRoute cannot be the answer and the action
    // label is ignored.
    if (!announcement.route.isEmpty()) {
        auto* open = new PelveraButton(announcement.actionLabel.isEmpty() ? texts.text(QStringLiteral("فتح"), QStringLiteral("Open"))
                                                                          : announcement.actionLabel,
                                       this);
        open->setObjectName(QStringLiteral("announcementAction"));
        open->setButtonHeight(46);
        open->setOnPressed([this] { done(OpenRoute); });
        actions->addWidget(open);
    }
    column->addLayout(actions);
}

// Can be called before or after the dialog is shown, and a second call replaces the first picture.
void HomeAnnouncementDialog::setImage(const QImage& image)
{
    picture->setPixmap(croppedRounded(image, picture->size(), 18));
    // Shown before adjustSize, because the layout counts only widgets that are not hidden; the
    // other way round the dialog would not grow by the picture's height.
    picture->show();
    adjustSize();
}

// Asks relative to the dialog, so it is already true after setImage even while the dialog itself
// is not on the screen.
bool HomeAnnouncementDialog::showsImage() const { return picture->isVisibleTo(this); }

// Uses the plain accept and reject results of QDialog instead of its own codes, so choosing
// "later" gives the same result as any other rejection of the dialog.
HomeSecuritySetupDialog::HomeSecuritySetupDialog(const AppLocalizer& texts) : PelveraDialog(true)
{
    setObjectName(QStringLiteral("homeSecuritySetup"));
    setLayoutDirection(texts.textDirection());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 22);
    column->setSpacing(0);
    column->addWidget(new IconBadge("lock-clock"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 64, 22, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = AppTheme::label(texts.tr(QStringLiteral("screens_security_settings_screen.072")), AppTheme::pageTitle(), this);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(10);
    auto* text = AppTheme::label(texts.tr(QStringLiteral("screens_security_settings_screen.073")), AppTheme::body(), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(22);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* later = new QPushButton(texts.tr(QStringLiteral("screens_login_screen.019")), this);
    later->setObjectName(QStringLiteral("securityLater"));
    later->setProperty("role", QStringLiteral("text"));
    later->setCursor(Qt::PointingHandCursor);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    auto* now = new PelveraButton(texts.tr(QStringLiteral("screens_login_screen.020")), this);
    now->setObjectName(QStringLiteral("securitySetUpNow"));
    now->setButtonHeight(48);
    now->setOnPressed([this] { accept(); });
    actions->addWidget(later);
    actions->addStretch(1);
    actions->addWidget(now);
    column->addLayout(actions);
}

} // namespace pelvora
