/*
 * Shows the introductory slides with a pager, page dots and the skip and next buttons, and runs a
 * callback when the user finishes or skips. OnboardingController holds the current page and
 * whether finishing is under way, and announces changes by signals; pager, dots and buttons do not
 * know each other. A step by the next button goes from goNext to the pager through animateTo, then
 * to dots and buttons through pageChanged. A swipe starts in the pager, which moves itself and
 * then tells the controller.
 */
#include "app/information/onboarding_screen.h"

#include "app/core/widgets/language_texts.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

namespace pelvora {

namespace {

QString onboardingKey(const char* number) { return QStringLiteral("screens_onboarding_screen.") + QLatin1String(number); }

// The slide's emblem: a large tinted circle holding a rounded square in the slide's colour with
// the icon in white.
class SlideEmblem : public QWidget {
public:
    SlideEmblem(QString icon, QColor color, QWidget* parent) : QWidget(parent), icon(icon), color(color)
    {
        setFixedSize(200, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(color, 0.10));
        painter.drawEllipse(rect());
        painter.setBrush(AppTheme::withAlpha(color, 0.08));
        painter.drawEllipse(QRectF(rect()).adjusted(22, 22, -22, -22));
        const QRectF square(rect().center().x() - 47, rect().center().y() - 47, 94, 94);
        painter.setBrush(color);
        painter.drawRoundedRect(square, 30, 30);
        icons().paint(painter, square.adjusted(25, 25, -25, -25), icon, Qt::white, layoutDirection());
    }

private:
    QString icon;
    QColor color;
};

QWidget* slideWidget(const OnboardingController::Slide& slide, LanguageTexts* texts, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("slide_") + slide.key);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new SlideEmblem(slide.icon, slide.color, page), 0, Qt::AlignHCenter);
    column->addSpacing(34);
    const QString headingKey = slide.headingKey;
    const QString textKey = slide.textKey;
    auto* heading = texts->text(AppTheme::label(QString(), {26, 800, AppTheme::ink, 0}, page),
                                [headingKey](const AppLocalizer& t) { return t.tr(headingKey); });
    heading->setObjectName(QStringLiteral("slideHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(14);
    auto* text = texts->text(AppTheme::label(QString(), {16, 500, AppTheme::mutedText, 1.5}, page),
                             [textKey](const AppLocalizer& t) { return t.tr(textKey); });
    text->setObjectName(QStringLiteral("slideText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(520);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred by stretches: an alignment would size the wrapped text to a guess of its width.
    auto* textRow = new QHBoxLayout;
    // The text takes the width up to its maximum and the two stretches share the rest: on a page
    // 720 wide, 696 remain inside the margins, the text gets 520 and each side 88.
    textRow->addStretch(0);
    textRow->addWidget(text, 1);
    textRow->addStretch(0);
    column->addLayout(textRow);
    column->addStretch(1);
    return page;
}

// The three pages side by side, moved by `position` (a page index, fractional while moving);
// a horizontal drag of a fifth of the width pages on.
class SlidePager : public QWidget {
public:
    // Takes the pages over as children, so they are positioned in its coordinates and clipped to
    // it. this->pages is needed because the parameter of the same name has been moved from.
    SlidePager(OnboardingController* controller, QList<QWidget*> pages, QWidget* parent)
        : QWidget(parent), controller(controller), pages(std::move(pages))
    {
        setObjectName(QStringLiteral("onboardingPager"));
        for (QWidget* page : this->pages)
            page->setParent(this);
        animation.setDuration(260);
        animation.setEasingCurve(QEasingCurve::OutCubic);
        connect(&animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            position = value.toReal();
            place();
        });
        connect(controller, &OnboardingController::animateTo, this, &SlidePager::animateTo);
    }

    // Starts from where the pages stand now, so a step made during a move carries on without a
    // jump: at 0.6 on the way to page 1, a further step runs from 0.6 to 2. The end is cast
    // because both ends must have the same type to be interpolated.
    void animateTo(int page)
    {
        animation.stop();
        animation.setStartValue(position);
        animation.setEndValue(qreal(page));
        animation.start();
    }

    // The largest page sets the size for all, so the controls below keep their place from slide to
    // slide.
    QSize sizeHint() const override
    {
        QSize hint(0, 0);
        for (QWidget* page : pages)
            hint = hint.expandedTo(page->sizeHint());
        return hint;
    }
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        dragStart = event->position().x();
        dragging = true;
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!dragging)
            return;
        dragging = false;
        qreal delta = event->position().x() - dragStart;
        // Swiping towards the reading direction's end shows the next page.
        if (layoutDirection() == Qt::RightToLeft)
            delta = -delta;
        // At a width of 600 a drag needs at least 120. After the flip above, a negative delta
        // means onwards in both directions of reading: 150 to the left in English and 150 to the
        // right in Arabic both give -150.
        if (qAbs(delta) < width() / 5.0)
            return;
        // Clamping makes a swipe past either end yield the current page, which is then left alone.
        const int target = qBound(0, controller->currentPage() + (delta < 0 ? 1 : -1), OnboardingController::lastPage);
        if (target == controller->currentPage())
            return;
        animateTo(target);
        controller->setCurrentPage(target);
    }

private:
    // No layout manages the pages; this places them on each step of the animation and each resize.
    // At width 600 and position 0.25, page 0 stands at -150 and page 1 at 450, mirrored to 150 and
    // -450 from right to left.
    void place()
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < pages.size(); ++i) {
            const qreal offset = (i - position) * width();
            const int x = qRound(rtl ? -offset : offset);
            pages[i]->setGeometry(x, 0, width(), height());
        }
    }

    OnboardingController* controller;
    QList<QWidget*> pages;
    // A child, so whoever waits for the window to stand still sees the pages moving.
    QVariantAnimation animation{this};
    // In pages, not pixels, so it stays valid across a resize; during a move it trails the
    // controller's current page.
    qreal position = 0;
    qreal dragStart = 0;
    bool dragging = false;
};

// The page dots: the current one 28 wide in its slide's colour, the others 10 wide in light grey,
// both changing over 220 ms.
class PageDots : public QWidget {
public:
    PageDots(OnboardingController* controller, QWidget* parent) : QWidget(parent), controller(controller)
    {
        setObjectName(QStringLiteral("pageDots"));
        // One wide dot, two narrow ones and two gaps make 64. The sum holds during a change as
        // well, since one dot loses the width the other gains; a different number of slides needs
        // a different sum.
        setFixedSize(28 + 2 * 10 + 2 * 8, 10);
        animation.setDuration(220);
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        connect(&animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(controller, &OnboardingController::pageChanged, this, [this](int page) {
            // The old page is kept before it is overwritten, as painting blends between the two.
            // Stopping first matters because start() does nothing on a running animation.
            previous = shown;
            shown = page;
            animation.stop();
            animation.start();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // At rest the change counts as complete. Halfway through it, t = 0.5, the old and the new
        // dot both weigh 0.5 and are 10 + 9 = 19 wide.
        const qreal t = animation.state() == QAbstractAnimation::Running ? animation.currentValue().toReal() : 1.0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const auto& slides = OnboardingController::slides();
        qreal x = 0;
        for (int i = 0; i < slides.size(); ++i) {
            const qreal from = i == previous ? 1.0 : 0.0;
            const qreal to = i == shown ? 1.0 : 0.0;
            const qreal weight = from + (to - from) * t;
            const qreal dotWidth = 10 + 18 * weight;
            QColor color;
            const QColor grey(0xE2, 0xE8, 0xF0);
            color.setRgbF(grey.redF() + (slides[i].color.redF() - grey.redF()) * weight,
                          grey.greenF() + (slides[i].color.greenF() - grey.greenF()) * weight,
                          grey.blueF() + (slides[i].color.blueF() - grey.blueF()) * weight);
            // x counts from the reading start; from right to left a current first dot lands at 64
            // - 0 - 28 = 36.
            const qreal left = rtl ? width() - x - dotWidth : x;
            painter.setBrush(color);
            painter.drawRoundedRect(QRectF(left, 0, dotWidth, 10), 5, 5);
            x += dotWidth + 8;
        }
    }

private:
    OnboardingController* controller;
    QVariantAnimation animation{this}; // a child, as the pager's
    int shown = 0;
    int previous = 0;
};

} // namespace

// ---- Controller ----

const QList<OnboardingController::Slide>& OnboardingController::slides()
{
    // List order is page order. setCurrentPage bounds the page by lastPage, so that constant has
    // to change along with the number of entries.
    static const QList<Slide> list = {
        {QStringLiteral("wallet"), "wallet"_icon, QColor(0x0F, 0x76, 0x6E), onboardingKey("004"), onboardingKey("007")},
        {QStringLiteral("speed"), "qr-scanner"_icon, QColor(0x0F, 0x76, 0x6E), onboardingKey("005"), onboardingKey("008")},
        {QStringLiteral("security"), "verified-user"_icon, QColor(0xF9, 0x73, 0x16), onboardingKey("006"),
         onboardingKey("009")},
    };
    return list;
}

// An unknown key is no error: it gets a copy of the last slide carrying the key asked for.
OnboardingController::Slide OnboardingController::slideFor(const QString& key)
{
    for (const Slide& slide : slides())
        if (slide.key == key)
            return slide;
    Slide other = slides().last();
    other.key = key;
    return other;
}

OnboardingController::OnboardingController(FinishCallback finish, QObject* parent)
    : QObject(parent), callback(std::move(finish))
{
}

// Clamps before comparing, so a value out of range that lands on the current page emits nothing.
void OnboardingController::setCurrentPage(int value)
{
    value = qBound(0, value, lastPage);
    if (value == page)
        return;
    page = value;
    emit pageChanged(page);
}

void OnboardingController::setFinishing(bool value)
{
    if (value == finishing)
        return;
    finishing = value;
    emit finishingChanged(value);
}

// Before the last page this only moves on: the pager is told first, then the state changes. On the
// last page it finishes, and a press while that is running is ignored.
QCoro::Task<void> OnboardingController::goNext()
{
    if (page < lastPage) {
        const int target = page + 1;
        emit animateTo(target);
        setCurrentPage(target);
        co_return;
    }
    if (finishing)
        co_return;
    co_await finish();
}

QCoro::Task<void> OnboardingController::skip()
{
    if (finishing)
        co_return;
    co_await finish();
}

QCoro::Task<void> OnboardingController::finish()
{
    // The callback may destroy this controller while it is awaited, so afterwards members are
    // reached only through self. A failure lowers the flag again, which lets the user retry, and
    // goes on to the caller.
    QPointer<OnboardingController> self(this);
    setFinishing(true);
    // Copied: the callback normally replaces this screen.
    const FinishCallback run = callback;
    try {
        if (run)
            co_await run();
    } catch (...) {
        if (self)
            self->setFinishing(false);
        throw;
    }
    if (self)
        self->setFinishing(false);
}

// ---- Screen ----

OnboardingScreen::OnboardingScreen(OnboardingController::FinishCallback finish, QWidget* parent)
    : QWidget(parent), controllerValue(new OnboardingController(std::move(finish), this))
{
    // Its texts follow a change of language in place, keeping the slide shown.
    auto* texts = new LanguageTexts(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 28);
    auto* body = new QWidget(this);
    body->setMaximumWidth(720);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // In a window 1000 wide, 960 remain inside the margins: the body takes its 720 and each
    // stretch 120.
    outer->addStretch(0);
    outer->addWidget(body, 1);
    outer->addStretch(0);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addWidget(new PelveraLogo(56, Qt::white, AppTheme::line, body));
    top->addStretch(1);
    auto* skip = texts->text(new QPushButton(body), [](const AppLocalizer& t) { return t.tr(onboardingKey("001")); });
    skip->setObjectName(QStringLiteral("skipButton"));
    skip->setProperty("role", QStringLiteral("text"));
    skip->setCursor(Qt::PointingHandCursor);
    connect(skip, &QPushButton::clicked, this, [this] { ErrorHooks::detach(controllerValue->skip()); });
    skipWidget = skip;
    top->addWidget(skip);
    column->addLayout(top);

    QList<QWidget*> pages;
    for (const auto& slide : OnboardingController::slides())
        pages.append(slideWidget(slide, texts, body));
    pagerWidget = new SlidePager(controllerValue, pages, body);
    column->addWidget(pagerWidget, 1);
    column->addSpacing(18);
    dots = new PageDots(controllerValue, body);
    column->addWidget(dots, 0, Qt::AlignHCenter);
    column->addSpacing(26);

    next = new PelveraButton(QString(), body);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setButtonHeight(54);
    next->setButtonWidth(PelveraButton::fullWidth);
    next->setIconAfterLabel(true);
    next->setOnPressed([this] { ErrorHooks::detach(controllerValue->goNext()); });
    column->addWidget(next);

    // Connected last: updateControls uses next, skipWidget and dots unchecked, so they must all
    // exist.
    connect(controllerValue, &OnboardingController::pageChanged, this, &OnboardingScreen::updateControls);
    connect(controllerValue, &OnboardingController::finishingChanged, this, &OnboardingScreen::updateControls);
    // The next button's label depends on the page as well as the language, so it is set there and
    // not registered as a text of its own.
    texts->alsoOnChange([this](const AppLocalizer&) { updateControls(); });
}

void OnboardingScreen::updateControls()
{
    const AppLocalizer texts = loc(this);
    const bool last = controllerValue->onLastPage();
    // The same icons in both interface languages.
    next->setLabel(texts.tr(onboardingKey(last ? "002" : "003")));
    next->setButtonIcon(last ? "arrow-forward"_icon : "chevron-forward"_icon);
    // One flag drives both buttons; goNext and skip check it too, so the callback is not started
    // twice.
    next->setLoading(controllerValue->isFinishing());
    skipWidget->setEnabled(!controllerValue->isFinishing());
    dots->update();
}

void OnboardingScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(0xEC, 0xFD, 0xF5));
    painter.fillRect(rect(), gradient);
}

} // namespace pelvora
