/*
 * Opens dialogs as awaitable calls above a dimming barrier and shows snack bars as child widgets
 * of a window. Both start from the asking widget and climb to its window, but just dialogs turn to
 * the fallback widget when there is none. Each snack bar request passes through showSnackBar,
 * which cleans the text, drops a quick repeat, replaces the bar on show and then reports to the
 * test hook. The fallback, the hook and the last message are statics shared by the whole process
 * and held without a lock, so calls belong on the GUI thread.
 */
#include "app/core/alert_host.h"

#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/box_shadow.h"
#include "app/platform/dialog_await.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace pelvora {

namespace {

// A QPointer turns null when the widget is destroyed, so a later dialog finds no fallback instead
// of a dangling pointer.
QPointer<QWidget>& fallbackSlot()
{
    static QPointer<QWidget> slot;
    return slot;
}

AlertHost::TestHook& testHook()
{
    static AlertHost::TestHook hook;
    return hook;
}

// The last message accepted, one record for all windows: the same text asked for in a second
// window counts as a repeat too.
struct SnackState {
    QString fingerprint;
    // Empty until the first message, which is therefore never held back.
    std::optional<MonotonicTime> shownAt;
};

SnackState& snackState()
{
    static SnackState state;
    return state;
}

// The floating snack bar: a white rounded box with a faint accent line, the kind's icon on the
// soft colour and the text in dark bold type.
class SnackBar : public QWidget {
public:
    // The bar is a child of `window`, which must not be null. `action` is read only during
    // construction; its label and function are copied, so the pointer may end with the call.
    SnackBar(QWidget* window, const QString& text, AppAlertType type, std::chrono::milliseconds duration,
             const AlertHost::SnackAction* action = nullptr)
        : QWidget(window), style(AlertHost::styleFor(type))
    {
        setObjectName(QStringLiteral("pelveraSnackBar"));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 18, 12);
        row->setSpacing(12);
        auto* badge = new QWidget(this);
        badge->setFixedSize(34, 34);
        // The badge is a plain widget without a paintEvent of its own; eventFilter below draws it.
        badge->installEventFilter(this);
        badgeWidget = badge;
        row->addWidget(badge, 0, Qt::AlignTop);
        label = AppTheme::label(text, {14, 700, AppTheme::ink, 0}, this);
        label->setObjectName(QStringLiteral("snackText"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        if (action) {
            auto* button = new QPushButton(action->label, this);
            button->setObjectName(QStringLiteral("snackAction"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-weight:700;border:none;padding:4px 8px;}")
                                      .arg(AppTheme::primaryTeal.name()));
            // Copied because the click comes long after the object behind `action` is gone.
            const std::function<void()> run = action->run;
            connect(button, &QPushButton::clicked, this, [this, run] {
                // The bar disappears before the action runs, so whatever the action opens does not
                // share the screen with it. Deletion is deferred because the clicked button is a
                // child of the bar and is still emitting its signal.
                hide();
                deleteLater();
                if (run)
                    run();
            });
            row->addWidget(button, 0, Qt::AlignVCenter);
            // With a zero duration no timer is started below, so this button is the way to dismiss
            // the bar without running the action.
            if (duration.count() == 0) {
                auto* close = new QPushButton(this);
                close->setObjectName(QStringLiteral("snackClose"));
                close->setFlat(true);
                close->setIcon(icons().icon("close"_icon, AppTheme::mutedText));
                close->setCursor(Qt::PointingHandCursor);
                connect(close, &QPushButton::clicked, this, [this] {
                    hide();
                    deleteLater();
                });
                row->addWidget(close, 0, Qt::AlignVCenter);
            }
        }
        // The bar is not in a layout of the window, so it has to watch the window's resizing to
        // keep its place.
        window->installEventFilter(this);
        // On the clock, so a test can let its time pass.
        if (duration.count() > 0)
            ClockTimer::singleShot(duration, this, [this] { deleteLater(); });
        // Comes last because the height depends on everything added to the row.
        place();
    }

    QString text() const { return label->text(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is not consumed, so the window still handles its own resize.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        if (watched == badgeWidget && event->type() == QEvent::Paint) {
            QPainter painter(badgeWidget);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.soft);
            painter.drawRoundedRect(QRectF(badgeWidget->rect()), 11, 11);
            // A 20 pixel icon centred in the 34 pixel badge: (34 - 20) / 2 = 7 on each side.
            icons().paint(painter, QRectF(7, 7, 20, 20), style.icon, style.accent, layoutDirection());
            return true;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The widget is larger than the visible box; the margin around it is where the shadow is
        // painted, since a child widget cannot draw outside its own rectangle.
        const QRectF box = QRectF(rect()).marginsRemoved(shadowRoom);
        paintBoxShadows(painter, box, 18, {{AppTheme::withAlpha(AppTheme::ink, 0.10), {0, 6}, 14}});
        painter.setPen(QPen(AppTheme::withAlpha(style.accent, 0.22), 1));
        painter.setBrush(Qt::white);
        // The half pixel inset keeps the one pixel outline wholly inside the box instead of
        // straddling its edge.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }

private:
    // Centres the bar at the bottom of the window. The widest bar is 560 + 26 + 26 = 612, so in a
    // window 1000 wide it starts at (1000 - 612) / 2 = 194 and the visible box at 220. In a window
    // 400 wide the bar takes all 400 and the box 348. The visible box ends 32 + 4 = 36 above the
    // window's bottom edge.
    void place()
    {
        QWidget* window = parentWidget();
        const QMargins inner(14, 12, 18, 12);
        // Replaces the constructor's margins: the content must clear the shadow room as well as
        // the inner padding, 26 + 14 = 40 on the left.
        layout()->setContentsMargins(shadowRoom + inner);
        const int width = qMin(560 + shadowRoom.left() + shadowRoom.right(), window->width());
        // The wrapped text gets taller as the bar gets narrower, so the height is asked for at the
        // chosen width.
        const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
        setGeometry((window->width() - width) / 2, window->height() - height - 4, width, height);
        raise();
    }

    // Room for the shadow inside the snack bar's own rectangle.
    static inline const QMargins shadowRoom{26, 20, 26, 32};
    AlertHost::Style style;
    QLabel* label = nullptr;
    QWidget* badgeWidget = nullptr;
};

// Null when neither the context nor the fallback exists; runDialog then opens the dialog without a
// barrier.
QWidget* hostWindowFor(QWidget* context)
{
    if (context)
        return context->window();
    if (QWidget* fallback = AlertHost::fallbackContext())
        return fallback->window();
    return nullptr;
}

} // namespace

void AlertHost::setFallbackContext(QWidget* widget) { fallbackSlot() = widget; }

QWidget* AlertHost::fallbackContext() { return fallbackSlot().data(); }

// ---- Looks ----

AlertHost::Style AlertHost::styleFor(AppAlertType type)
{
    // There is no default case: info, and a kind added later without its own case, gets the look
    // at the end.
    switch (type) {
    case AppAlertType::success:
        return {QColor(0x16, 0xA3, 0x4A), QColor(0xDC, 0xFC, 0xE7), "check-circle"_icon};
    case AppAlertType::error:
        return {QColor(0xDC, 0x26, 0x26), QColor(0xFE, 0xE2, 0xE2), "cancel-circle"_icon};
    case AppAlertType::info:
        break;
    }
    return {QColor(0x0F, 0x76, 0x6E), QColor(0xCC, 0xFB, 0xF1), "info"_icon};
}

// These names are part of the fingerprint in showSnackBar, so they must differ from each other or
// messages of two kinds would suppress one another.
QString AlertHost::typeName(AppAlertType type)
{
    switch (type) {
    case AppAlertType::success:
        return QStringLiteral("success");
    case AppAlertType::error:
        return QStringLiteral("error");
    case AppAlertType::info:
        break;
    }
    return QStringLiteral("info");
}
// ---- Dialogs ----

QCoro::Task<int> AlertHost::runDialog(QPointer<QWidget> context, QDialog* dialog, bool barrierDismissible)
{
    // The dialog can be deleted while it is being awaited; the guard tells whether it still exists
    // afterwards.
    QPointer<QDialog> guard(dialog);
    // Looked up before the first suspension; `context` is not used after the await, when its
    // widget may be gone.
    QWidget* window = hostWindowFor(context.data());
    QPointer<DialogBarrier> barrier;
    if (window) {
        barrier = new DialogBarrier(window, dialog, barrierDismissible);
        QObject::connect(dialog, &QDialog::finished, barrier.data(), &QWidget::hide);
        barrier->show();
        barrier->raise();
    }
    if (testHook().dialogOpened) {
        // From the event loop, once the dialog is open and its result is being awaited.
        QTimer::singleShot(0, dialog, [dialog] {
            // Checked again because the hook may have been cleared between scheduling and this
            // call. The dialog is the timer's context, so nothing runs if it is destroyed first.
            if (testHook().dialogOpened)
                testHook().dialogOpened(dialog);
        });
    }
    const int code = co_await platform::OpenDialog(dialog);
    // The barrier is null here when there was no window or when it was destroyed during the wait.
    // In both cases the dialog is deleted directly, if it still exists.
    if (barrier) {
        // Normally given back as the dialog hid; this covers a dialog deleted while open.
        barrier->release();
        barrier->deleteLater();
    } else if (guard) {
        guard->deleteLater();
    }
    co_return code;
}

// ---- Snack bars ----

void AlertHost::showSnack(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                          AppAlertType type)
{
    showSnackBar(context, message, duration, type, nullptr);
}

void AlertHost::showSnack(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                          AppAlertType type, SnackAction action)
{
    // `action` is this call's own copy, and showSnackBar is done with the pointer before it
    // returns.
    showSnackBar(context, message, duration, type, &action);
}

// Finds bars by the object name the SnackBar constructor sets, so the two must stay equal. A null
// context does nothing. The repeat record is kept: the same message within the suppression time
// stays hidden even after this call.
void AlertHost::hideSnack(QWidget* context)
{
    if (QWidget* window = context ? context->window() : nullptr)
        for (QWidget* old : window->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar"), Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
}

void AlertHost::showSnackBar(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                             AppAlertType type, const SnackAction* action)
{
    const QString text = ErrorMessageService::sanitize(ErrorValue(message));
    // The kind is included, so an error and an info with the same text are both shown.
    const QString fingerprint = typeName(type) + QLatin1Char('|') + text.trimmed();
    SnackState& state = snackState();
    const MonotonicTime now = Clock::monotonicNow();
    // A message shown at 10.0 s is dropped at 13.9 s and shown again at 14.0 s. A dropped repeat
    // returns before the time is renewed, so steady repeats still surface. Only the last message
    // is compared: A, B, A in quick succession shows all three.
    if (state.shownAt && fingerprint == state.fingerprint && now - *state.shownAt < snackSuppression)
        return;
    // Recorded even when there turns out to be no window, so such a call also holds back a repeat.
    state.fingerprint = fingerprint;
    state.shownAt = now;

    QWidget* window = context ? context->window() : nullptr;
    if (window) {
        // One snack bar at a time: the one showing goes at once.
        for (QWidget* old : window->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar"), Qt::FindDirectChildrenOnly)) {
            // Deletion waits for the event loop, so without hiding first the old bar would show
            // together with the new one.
            old->hide();
            old->deleteLater();
        }
        auto* snack = new SnackBar(window, text, type, duration, action);
        snack->setLayoutDirection(loc(context).textDirection());
        snack->show();
        snack->raise();
    }
    // Reported without a window as well, with `shown` false; suppressed repeats never get here.
    if (testHook().snackShown)
        testHook().snackShown({text, type, duration, window != nullptr, action ? action->label : QString()});
}

// ---- Tests ----

void AlertHost::setTestHook(TestHook hook) { testHook() = std::move(hook); }

void AlertHost::clearTestHook() { testHook() = {}; }

void AlertHost::resetForTesting() { snackState() = {}; }

} // namespace pelvora
