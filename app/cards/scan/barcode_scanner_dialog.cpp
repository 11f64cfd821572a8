/*
 * Takes a scan from the live camera to an answer. The first show queues startScanner, which
 * creates the controller; its codes arrive in handleDetect, which either closes the dialog with
 * the code or passes it to the resolver and shows the result. Methods change the state fields,
 * call rebuildResultView when the result changed, and then refresh, which derives the visible
 * page, labels and buttons from those fields. codeHandled admits one code until resetScanner
 * clears it. Coroutines that go on using the dialog after an await check a LiveGuard first, since
 * it may be gone by then.
 */
#include "app/cards/scan/barcode_scanner_dialog.h"

#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace pelvora {

namespace {

const QColor kErrorRed(0xDC, 0x26, 0x26);

QString dialogKey(const char* id) { return QLatin1String("widgets_barcode_scanner_dialog.") + QLatin1String(id); }

// The camera's own area: the preview filling it with rounded corners, the aiming frame in the
// middle (it takes no touches), the torch button in the top-left corner and, while the camera is in
// error, the error view over everything.
class CameraArea : public QWidget {
public:
    // The height is fixed by the caller while the width follows the dialog, so the children are
    // placed again at each resize.
    CameraArea(int height, QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(height);
        setAttribute(Qt::WA_StyledBackground, false);
    }

    // 452 is the dialog's 500 pixels less the card's padding of 24 on both sides. The minimum
    // height equals the fixed height set in the constructor.
    QSize sizeHint() const override { return {452, minimumHeight()}; }

    // These stay null until buildCameraArea fills them in, which is why resizeEvent tests each
    // one. They are children of the area, so Qt deletes them with it.
    QWidget* previewHost = nullptr;
    QWidget* frame = nullptr;
    QWidget* torch = nullptr;
    QWidget* error = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (previewHost)
            previewHost->setGeometry(rect());
        // Centres the 220 pixel frame: in an area of 452 by 300 it starts at x 116 and y 40.
        if (frame)
            frame->setGeometry((width() - 220) / 2, (height() - 220) / 2, 220, 220);
        if (torch) {
            // No layout manages the button, so it has to be brought to the size of its label by
            // hand.
            torch->adjustSize();
            torch->move(14, 14);
        }
        if (error)
            error->setGeometry(rect());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        // The dark backing is what shows until a preview covers it, and it stays when the
        // controller supplies none.
        painter.fillPath(path, QColor(0x0F, 0x17, 0x2A));
    }
};

class AimingFrame : public QWidget {
public:
    explicit AimingFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::withAlpha(Qt::white, 0.92), 2.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's width of 2.5, so the stroke is not cut off at the widget's
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 24, 24);
    }
};

// The camera error view: rounded like the camera area, light so its text reads well.
class CameraErrorView : public QWidget {
public:
    explicit CameraErrorView(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(path, QColor(0xF8, 0xFA, 0xFC));
        painter.setPen(QPen(AppTheme::line, 1));
        painter.drawPath(path);
    }
};

// The result panel: tinted with the result's colour from 22 % to 7 %, border at 28 %.
class ResultPanel : public QWidget {
public:
    ResultPanel(QColor color, QWidget* parent) : QWidget(parent), color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, AppTheme::withAlpha(color, 0.22));
        gradient.setColorAt(1, AppTheme::withAlpha(color, 0.07));
        // Half a pixel of inset centres the one pixel border on the pixel grid, so it stays sharp
        // and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(AppTheme::withAlpha(color, 0.28), 1));
        // White goes down first because the tint is mostly transparent; without it the colour
        // behind the panel would show through the gradient.
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 20, 20);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, 20, 20);
    }

private:
    QColor color;
};

class ResultTile : public QWidget {
public:
    ResultTile(const BarcodeScannerDialogResultItem& item, QColor color, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("resultItem"));
        // A fixed width lets the flow layout set the tiles in even columns, while the wrapped
        // label and value make a tile taller.
        setFixedWidth(180);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        row->addWidget(new ScanIconBadge(item.icon, color, 36, false, this), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* label = AppTheme::label(item.label, {12, 600, AppTheme::mutedText, 0}, this);
        label->setObjectName(QStringLiteral("itemLabel"));
        label->setWordWrap(true);
        auto* value = AppTheme::label(item.value, {14, 800, AppTheme::ink, 0}, this);
        value->setObjectName(QStringLiteral("itemValue"));
        value->setWordWrap(true);
        column->addWidget(label);
        column->addWidget(value);
        row->addLayout(column, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::line, 1));
        painter.setBrush(AppTheme::withAlpha(Qt::white, 0.86));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// Asks for the height of what it shows, so the dialog grows with its content up to its limit and
// scrolls beyond it.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        auto* stack = qobject_cast<QStackedWidget*>(widget());
        // Only the page on show is measured; asking the stack itself could let a taller hidden
        // page set the height.
        QWidget* page = stack ? stack->currentWidget() : widget();
        if (!page)
            return QScrollArea::sizeHint();
        // The viewport may have no usable width before the first layout, so the inner width of a
        // full-size dialog stands in for it.
        const int width = viewport()->width() > 0 ? viewport()->width() : 452;
        int height = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
        // The camera and loading pages have a fixed height, so both bounds are equal and win over
        // the hint: with a height of 300 and a hint of 180 the answer is 300. A result page has
        // just the lower bound and may grow past it.
        height = qMin(qMax(height, page->minimumHeight()), page->maximumHeight());
        return {width, height};
    }
    // Lets the dialog shrink until 120 pixels of content are left, with scrolling for the rest,
    // rather than forcing it to the content's full height.
    QSize minimumSizeHint() const override { return {0, 120}; }
};

} // namespace

BarcodeScannerDialog::BarcodeScannerDialog(BarcodeScannerDialogOptions dialogOptions, QWidget* parent)
    : PelveraDialog(true, parent), options(std::move(dialogOptions))
{
    setObjectName(QStringLiteral("barcodeScannerDialog"));
    const AppLocalizer texts = loc(parent);
    // Locale and direction are taken from the parent and set here, before the children are made,
    // so that they inherit them.
    setLocale(texts.locale());
    setLayoutDirection(texts.textDirection());
    if (!options.embedded)
        setMaximumDialogWidth(500);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // An embedded scanner sits in a host's own frame: it gets plain margins here, while the card,
    // the width limit, the height cap and the painted background are left to the dialog form.
    if (options.embedded) {
        column = new QVBoxLayout;
        column->setContentsMargins(16, 16, 16, 16);
        outer->addLayout(column);
    } else {
        auto* card = new PelveraCard(this);
        card->setObjectName(QStringLiteral("scannerCard"));
        card->setPadding(QMargins(24, 24, 24, 24));
        card->setBorderRadius(18);
        card->setShadowLevel(PelveraShadowLevel::none);
        outer->addWidget(card);
        column = card->contentLayout();
    }
    column->setSpacing(0);

    header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    titleLabel = AppTheme::label(options.title, {18, 800, AppTheme::ink, 0}, header);
    titleLabel->setObjectName(QStringLiteral("scannerTitle"));
    againButton = new ScanButton(texts.tr(dialogKey("004")), "scanner"_icon, header);
    againButton->setObjectName(QStringLiteral("scanAgainButton"));
    againButton->setStyle(ScanButton::Style::Outlined);
    againButton->setButtonHeight(42);
    // A button callback cannot await, so the coroutine is started detached. The other buttons that
    // start a coroutine do the same.
    againButton->setOnPressed([this] { ErrorHooks::detach(resetScanner()); });
    closeButton = new ScanButton(QString(), "close"_icon, header);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setStyle(ScanButton::Style::Tonal);
    closeButton->setAccent(AppTheme::mutedText);
    closeButton->setButtonHeight(40);
    closeButton->setFixedWidth(40);
    // Rejecting leaves the scanned code unset, which tells a caller that nothing was picked.
    closeButton->setOnPressed([this] { done(QDialog::Rejected); });
    headerRow->addWidget(titleLabel, 1);
    headerRow->addWidget(againButton, 0);
    headerRow->addStretch(0);
    headerRow->addWidget(closeButton, 0, Qt::AlignTop);
    column->addWidget(header);

    // A widget rather than layout spacing, so that refresh can change the gap's height when the
    // hint is hidden.
    hintGap = new QWidget(this);
    hintGap->setFixedHeight(10);
    column->addWidget(hintGap);
    hintLabel = AppTheme::label(options.hint, {14, 500, AppTheme::mutedText, 0}, this);
    hintLabel->setObjectName(QStringLiteral("hintLabel"));
    hintLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setWordWrap(true);
    column->addWidget(hintLabel);
    column->addSpacing(14);

    scroll = new FittingScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body = new QStackedWidget;
    body->setObjectName(QStringLiteral("scannerBody"));
    // The camera page is added first and so is the stack's initial page. The result page is not
    // built here; rebuildResultView adds it once there is a result.
    cameraArea = buildCameraArea();
    body->addWidget(cameraArea);
    loadingView = buildLoadingView();
    body->addWidget(loadingView);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    primaryButton = new ScanButton(QString(), "check"_icon, this);
    primaryButton->setObjectName(QStringLiteral("primaryActionButton"));
    primaryButton->setFullWidth(true);
    primaryButton->setButtonHeight(50);
    primaryButton->setOnPressed([this] { ErrorHooks::detach(runPrimaryAction()); });
    column->addSpacing(14);
    column->addWidget(primaryButton);

    // With the dialog as receiver, Qt drops the connection when the dialog is destroyed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &BarcodeScannerDialog::handleApplicationState);
    // Has to come last, since it touches the header, body and button widgets created above.
    refresh();
}

BarcodeScannerDialog::~BarcodeScannerDialog()
{
    // Set before the controller is taken down, so that a callback arriving during the teardown
    // finds the dialog closed and leaves it alone.
    disposed = true;
    if (controllerValue) {
        // The handlers are removed before dispose, which might otherwise report a last state
        // change to a dialog being destroyed. Dispose is called outright because a suspended
        // coroutine may still hold a reference to the controller, so dropping this one need not
        // end it.
        controllerValue->setStateChangedHandler({});
        controllerValue->setDetectionHandler({});
        controllerValue->dispose();
    }
}

QCoro::Task<std::optional<QString>> BarcodeScannerDialog::open(QPointer<QWidget> context,
                                                               BarcodeScannerDialogOptions options)
{
    // The dialog can be destroyed along with its context while it is being awaited; the QPointer
    // then turns null and the caller gets an empty answer.
    QPointer<BarcodeScannerDialog> dialog = new BarcodeScannerDialog(std::move(options), context.data());
    co_await AlertHost::runDialog(context, dialog.data(), true);
    // The dialog is deleted later, so its answer can still be read here.
    if (!dialog)
        co_return std::nullopt;
    co_return dialog->scannedCode();
}

// Children made later lie on top, so the order here is part of the design: preview, aiming frame,
// torch button and finally the error view, which covers them all.
QWidget* BarcodeScannerDialog::buildCameraArea()
{
    const AppLocalizer texts = loc(this);
    // Created without a parent; adding it to the stack gives it its owner.
    auto* area = new CameraArea(options.scannerHeight, nullptr);
    area->setObjectName(QStringLiteral("cameraArea"));
    previewHost = new QWidget(area);
    previewHost->setObjectName(QStringLiteral("previewHost"));
    area->previewHost = previewHost;
    area->frame = new AimingFrame(area);
    area->frame->setObjectName(QStringLiteral("aimingFrame"));

    torchButton = new ScanButton(texts.tr(dialogKey("006")), "flash-on"_icon, area);
    torchButton->setObjectName(QStringLiteral("torchButton"));
    torchButton->setStyle(ScanButton::Style::Tonal);
    torchButton->setAccent(Qt::white);
    torchButton->setButtonHeight(40);
    torchButton->setOnPressed([this] { ErrorHooks::detach(toggleTorch()); });
    area->torch = torchButton;

    auto* error = new CameraErrorView(area);
    error->setObjectName(QStringLiteral("cameraErrorView"));
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(10);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new ScanIconBadge("camera"_icon, AppTheme::mutedText, 64, true, error), 0, Qt::AlignHCenter);
    auto* errorTitle = AppTheme::label(texts.tr(dialogKey("009")), {16, 800, AppTheme::ink, 0}, error);
    errorTitle->setObjectName(QStringLiteral("cameraErrorTitle"));
    errorTitle->setAlignment(Qt::AlignCenter);
    errorTitle->setWordWrap(true);
    errorColumn->addWidget(errorTitle);
    errorMessageLabel = AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 1.4}, error);
    errorMessageLabel->setObjectName(QStringLiteral("cameraErrorMessage"));
    errorMessageLabel->setAlignment(Qt::AlignCenter);
    errorMessageLabel->setWordWrap(true);
    errorColumn->addWidget(errorMessageLabel);
    errorColumn->addStretch(1);
    // Hidden until refresh finds an error to show.
    error->hide();
    errorView = error;
    area->error = error;
    return area;
}

QWidget* BarcodeScannerDialog::buildLoadingView()
{
    const AppLocalizer texts = loc(this);
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("loadingView"));
    // The same height as the camera page, so the dialog does not jump when a code is read.
    view->setFixedHeight(options.scannerHeight);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new PelveraSpinner(36, 3, view), 0, Qt::AlignHCenter);
    auto* title = AppTheme::label(texts.tr(dialogKey("007")), {16, 800, AppTheme::ink, 0}, view);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* detail = AppTheme::label(texts.tr(dialogKey("008")), {14, 500, AppTheme::mutedText, 0}, view);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addStretch(1);
    return view;
}

// Brings the result page in line with the current result. Call it after each change of the result
// and before refresh, which picks the page through resultView; without a result it just removes
// the old page.
void BarcodeScannerDialog::rebuildResultView()
{
    if (resultView) {
        body->removeWidget(resultView);
        // Taking a page out of the stack does not delete it. Deletion waits for the event loop, so
        // a rebuild started by a control inside the page does not destroy that control during its
        // own handler.
        resultView->deleteLater();
        resultView = nullptr;
    }
    if (!result)
        return;
    const BarcodeScannerDialogResult& shown = *result;
    auto* panel = new ResultPanel(shown.color, nullptr);
    panel->setObjectName(QStringLiteral("resultView"));
    panel->setMinimumHeight(options.scannerHeight);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 22, 20, 22);
    column->setSpacing(12);
    column->addStretch(1);
    // Custom content takes the place of the icon and title; the message and the item tiles are
    // shown either way.
    if (!shown.content) {
        auto* badge = new ScanIconBadge(shown.icon, shown.color, 74, false, panel);
        badge->setObjectName(QStringLiteral("resultIcon"));
        column->addWidget(badge, 0, Qt::AlignHCenter);
        auto* title = AppTheme::label(shown.title, {19, 800, shown.color, 0}, panel);
        title->setObjectName(QStringLiteral("resultTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        column->addWidget(title);
    }
    if (!shown.message.trimmed().isEmpty()) {
        auto* message = AppTheme::label(shown.message, {14, 500, AppTheme::ink, 1.4}, panel);
        message->setObjectName(QStringLiteral("resultMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        column->addWidget(message);
    }
    if (shown.content) {
        // The factory gets the panel as parent and may return null, in which case no widget is
        // added.
        if (QWidget* content = shown.content(panel)) {
            // A name the content already carries is kept, so the caller can still find it by that
            // name.
            content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("resultContent") : content->objectName());
            column->addWidget(content);
        }
    }
    if (!shown.items.isEmpty()) {
        auto* tiles = new QWidget(panel);
        tiles->setObjectName(QStringLiteral("resultItems"));
        auto* flow = new FlowLayout(tiles, 10, 10);
        for (const BarcodeScannerDialogResultItem& item : shown.items)
            flow->addWidget(new ResultTile(item, shown.color, tiles));
        column->addWidget(tiles);
    }
    column->addStretch(1);
    resultView = panel;
    body->addWidget(panel);
}

// Sets the visible state from the fields and does not depend on what was shown before, so it can
// be called after any change. It ends by emitting stateChanged, even when nothing looks different.
void BarcodeScannerDialog::refresh()
{
    const AppLocalizer texts = loc(this);
    const bool showingResult = result.has_value();
    titleLabel->setVisible(!showingResult);
    againButton->setVisible(showingResult);

    // A result can drop the hint line altogether. Otherwise its message, when not blank, stands in
    // for the usual hint, and the usual hint returns when the result is cleared.
    const bool hideHint = showingResult && result->hideHint;
    hintLabel->setVisible(!hideHint);
    hintGap->setFixedHeight(hideHint ? 6 : 10);
    if (showingResult && !result->message.trimmed().isEmpty())
        hintLabel->setText(result->message);
    else
        hintLabel->setText(options.hint);

    // A result wins over the loading page, and the loading page over the camera. That is why
    // resolveScan clears the old result before it shows that it is busy.
    if (showingResult && resultView)
        body->setCurrentWidget(resultView);
    else if (resolving)
        body->setCurrentWidget(loadingView);
    else
        body->setCurrentWidget(cameraArea);
    // The body is as tall as the page it shows.
    for (int i = 0; i < body->count(); ++i) {
        // A page with the Ignored policy adds nothing to the stack's size, so the hidden pages
        // cannot keep the body taller than the one on show.
        QWidget* page = body->widget(i);
        page->setSizePolicy(QSizePolicy::Preferred, page == body->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // Must follow the policy change above: the body is measured again, then the scroll area asks
    // its layout for the new height.
    body->adjustSize();
    scroll->updateGeometry();

    // Before a controller exists, a default state stands in, so the code below needs no further
    // null checks.
    const platform::CameraScannerState state = controllerValue ? controllerValue->state() : platform::CameraScannerState{};
    // Once there is a controller, its own state decides whether the error view shows; the stored
    // start error decides only while no controller could be created.
    const bool inError = controllerValue ? state.error.has_value() : startErrorText.has_value();
    errorView->setVisible(inError);
    errorMessageLabel->setText(cameraErrorMessage());
    torchButton->setVisible(!inError);
    torchButton->setEnabled(state.running && state.torch != platform::TorchState::Unavailable);
    // Text and icon name what a press will do, not the present state: while the torch is on, the
    // icon is the one for switching it off.
    torchButton->setLabel(texts.tr(dialogKey(torchOn ? "005" : "006")));
    torchButton->setIcon(torchOn ? "flash-off"_icon : "flash-on"_icon);
    if (auto* area = static_cast<CameraArea*>(cameraArea))
        area->torch->adjustSize();

    const bool withAction = showingResult && result->primaryActionLabel.has_value();
    primaryButton->setVisible(withAction);
    if (withAction) {
        primaryButton->setLabel(*result->primaryActionLabel);
        primaryButton->setIcon(result->primaryActionIcon.value_or("check"_icon));
        // A result without a valid colour gets the application's teal, so the button always has a
        // usable accent.
        primaryButton->setAccent(result->color.isValid() ? result->color : AppTheme::primaryTeal);
        // A label without an action still shows the button, but disabled.
        primaryButton->setEnabled(static_cast<bool>(result->onPrimaryAction));
        primaryButton->setBusy(actionBusy);
    }
    updateGeometry();
    emit stateChanged();
}

QString BarcodeScannerDialog::cameraErrorMessage() const
{
    QString text;
    // The start error takes precedence over an error held in the controller's state. With neither,
    // the text is empty and turns into the general message, which stays unseen while the error
    // view is hidden.
    if (startErrorText)
        text = *startErrorText;
    else if (controllerValue) {
        if (const auto error = controllerValue->state().error)
            text = error->details;
    }
    return friendlyMessage(text, loc(this));
}

// Sorts a raw camera error into no camera, no permission or a general message. The missing camera
// is tested first, so a text that fits both groups is reported as a missing camera.
QString BarcodeScannerDialog::friendlyMessage(const QString& errorText, const AppLocalizer& texts)
{
    const QString lower = errorText.toLower();
    QString letters;
    for (const QChar c : lower)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            letters.append(c);
    if (letters.contains(QLatin1String("notfound")) || lower.contains(QLatin1String("device not found")))
        return texts.text(QStringLiteral("لم يتم العثور على كاميرا. يمكنك إغلاق النافذة وإدخال رقم البطاقة يدوياً."),
                          QStringLiteral("No camera was found. Close this window and enter the card number manually."));
    if (lower.contains(QLatin1String("notallowed")) || lower.contains(QLatin1String("permission"))
        || lower.contains(QLatin1String("denied")))
        return texts.text(QStringLiteral("اسمح للموقع باستخدام الكاميرا من إعدادات المتصفح، ثم افتح الماسح مجدداً."),
                          QStringLiteral("Allow camera access in your browser settings, then open the scanner again."));
    return texts.tr(dialogKey("010"));
}

// Puts a failure in the same form as a resolver's answer, so one result page serves both. It sets
// no primary action, which leaves scanning again or closing as the ways on.
BarcodeScannerDialogResult BarcodeScannerDialog::builtInErrorResult(const QString& message, const AppLocalizer& texts)
{
    BarcodeScannerDialogResult error;
    error.title = texts.tr(dialogKey("002"));
    error.message = message;
    error.color = kErrorRed;
    error.icon = "error"_icon;
    return error;
}

// ---- Camera ----

void BarcodeScannerDialog::ensureController()
{
    // The controller is made at the first start and reused by later ones, so the handlers and the
    // preview are set up once.
    if (controllerValue)
        return;
    controllerValue = std::shared_ptr<platform::CameraScannerController>(
        platform::Platform::cameraScanner().createController());
    // The controller may outlive the dialog, so its callbacks hold a guarded pointer. That pointer
    // is still set while the destructor's body runs, which is why disposed is tested as well.
    const QPointer<BarcodeScannerDialog> self(this);
    controllerValue->setStateChangedHandler(ErrorHooks::platformCallback<>([self] {
        if (self && !self->disposed)
            self->refresh();
    }));
    controllerValue->setDetectionHandler(ErrorHooks::platformCallback<const QStringList&>([self](const QStringList& codes) {
        if (self && !self->disposed)
            self->handleDetect(codes);
    }));
    // The preview may be null; then previewHost stays empty and the dark camera area remains
    // visible.
    preview = controllerValue->createPreview(previewHost);
    if (preview) {
        preview->setObjectName(QStringLiteral("cameraPreview"));
        auto* fill = new QVBoxLayout(previewHost);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(preview);
    }
}

QCoro::Task<void> BarcodeScannerDialog::startScanner()
{
    // A start already under way is not doubled, and a handled code keeps the camera off, for
    // example when the application returns to the front while a result is shown.
    if (disposed || starting || codeHandled)
        co_return;
    starting = true;
    try {
        ensureController();
    } catch (const std::exception& error) {
        // The flag has to be cleared on this early way out too, or later starts would return at
        // once.
        starting = false;
        startErrorText = QString::fromUtf8(error.what());
        refresh();
        co_return;
    }
    // The local reference keeps the controller alive across the await, even if the dialog is
    // destroyed meanwhile.
    const std::shared_ptr<platform::CameraScannerController> controller = controllerValue;
    LiveGuard self(this);
    std::optional<QString> failure;
    try {
        co_await controller->start();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = ErrorValue(std::current_exception()).text();
    }
    // If the dialog is gone, no member may be touched, not even to clear the starting flag.
    if (!self)
        co_return;
    // On success the failure is empty, so this also wipes the error of an earlier attempt.
    startErrorText = failure;
    starting = false;
    refresh();
}

QCoro::Task<void> BarcodeScannerDialog::stopScanner()
{
    // Works on a local reference and touches no member after the await, so it needs no LiveGuard.
    // Without a controller there is nothing to stop.
    const std::shared_ptr<platform::CameraScannerController> controller = controllerValue;
    if (!controller)
        co_return;
    try {
        co_await controller->stop();
    } catch (...) {
        // A camera that cannot stop is no reason to stop the dialog.
    }
}

QCoro::Task<void> BarcodeScannerDialog::toggleTorch()
{
    const std::shared_ptr<platform::CameraScannerController> controller = controllerValue;
    if (!controller)
        co_return;
    LiveGuard self(this);
    std::optional<QString> failure;
    try {
        co_await controller->toggleTorch();
    } catch (const std::exception& error) {
        failure = ErrorMessageService::sanitize(error);
    }
    if (!self)
        co_return;
    if (failure) {
        AlertHost::showSnack(this, *failure, std::chrono::seconds(3), AppAlertType::error);
        co_return;
    }
    // The flag flips only after the controller has finished without an error; a failed switch
    // shows a short notice and leaves the button as it was.
    torchOn = !torchOn;
    refresh();
}

void BarcodeScannerDialog::handleApplicationState(Qt::ApplicationState state)
{
    if (disposed || !controllerValue)
        return;
    const platform::CameraScannerState current = controllerValue->state();
    // A camera that has not been initialized is left alone, so a change of application state does
    // not interfere with the first start.
    if (!current.initialized)
        return;
    // Without this check, each return to the application would run into the same refusal again.
    if (current.error && current.error->code == platform::CameraError::Code::PermissionDenied)
        return;
    // Any state other than active stops the camera, so a merely inactive window counts too. On the
    // way back, startScanner itself declines while a code is being handled.
    if (state == Qt::ApplicationActive)
        ErrorHooks::detach(startScanner());
    else
        ErrorHooks::detach(stopScanner());
}

// ---- Codes and results ----

void BarcodeScannerDialog::handleDetect(const QStringList& codes)
{
    // The camera can report the same code many times in a row; the first one taken blocks the rest
    // until resetScanner.
    if (codeHandled || resolving)
        return;
    QString code;
    // Takes the first entry that is not blank: from "  " and " 123 " the code is "123". If all are
    // blank, the code ends up empty and scanning goes on.
    for (const QString& candidate : codes) {
        code = candidate.trimmed();
        if (!code.isEmpty())
            break;
    }
    if (code.isEmpty())
        return;
    codeHandled = true;
    if (!options.resolver) {
        if (isVisible()) {
            // Stored before the dialog closes, because the caller reads it once the dialog has
            // finished.
            scanned = code;
            done(QDialog::Accepted);
        }
        return;
    }
    ErrorHooks::detach(resolveScan(code));
}

// The code is taken by value, since the coroutine goes on after the caller's string is gone.
QCoro::Task<void> BarcodeScannerDialog::resolveScan(QString code)
{
    // Set before the refresh so that the loading page appears at once, and it also makes
    // handleDetect ignore further codes.
    resolving = true;
    result.reset();
    rebuildResultView();
    refresh();
    LiveGuard self(this);
    // The camera is stopped before the lookup starts, so it does not keep running behind the
    // loading page.
    co_await stopScanner();
    if (!self)
        co_return;
    BarcodeScannerDialogAnswer answer;
    std::optional<QString> failure;
    try {
        // Both the call and the await sit inside the try, so a resolver that throws before it
        // returns a task is caught as well.
        auto task = options.resolver(code);
        answer = co_await std::move(task);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = ErrorValue(std::current_exception()).text();
    }
    if (!self)
        co_return;
    const AppLocalizer texts = loc(this);
    // There are three outcomes: an exception becomes an error page with its text, an answer is
    // shown as it is, and an empty answer becomes an error page with a built-in message.
    if (failure)
        result = builtInErrorResult(*failure, texts);
    else if (answer)
        result = std::move(*answer);
    else
        result = builtInErrorResult(texts.tr(dialogKey("003")), texts);
    resolving = false;
    rebuildResultView();
    refresh();
}

QCoro::Task<void> BarcodeScannerDialog::runPrimaryAction()
{
    // The busy flag makes a second press during a running action do nothing.
    if (!result || !result->onPrimaryAction || actionBusy)
        co_return;
    actionBusy = true;
    refresh();
    // The shown result may be replaced while the action runs.
    const std::function<QCoro::Task<BarcodeScannerDialogAnswer>()> action = result->onPrimaryAction;
    LiveGuard self(this);
    BarcodeScannerDialogAnswer answer;
    std::optional<QString> failure;
    try {
        auto task = action();
        answer = co_await std::move(task);
    } catch (const std::exception& error) {
        failure = ErrorMessageService::sanitize(error);
    } catch (...) {
        failure = ErrorMessageService::sanitize(std::current_exception());
    }
    if (!self)
        co_return;
    // An empty answer means the action finished the job, so the dialog closes without a code. In
    // resolveScan an empty answer is an error instead.
    if (!failure && !answer) {
        actionBusy = false;
        done(QDialog::Rejected);
        co_return;
    }
    // Any other outcome replaces the shown result, so an action can lead to a further page with an
    // action of its own.
    result = failure ? builtInErrorResult(*failure, loc(this)) : std::move(*answer);
    actionBusy = false;
    rebuildResultView();
    refresh();
}

QCoro::Task<void> BarcodeScannerDialog::resetScanner()
{
    if (!isVisible())
        co_return;
    LiveGuard self(this);
    // The camera stops before the flags are cleared; in the other order, a code read while it was
    // stopping would be taken as a new scan.
    co_await stopScanner();
    // The user may have closed the dialog while the camera was stopping, and a closed dialog must
    // not start it again.
    if (!self || !isVisible())
        co_return;
    codeHandled = false;
    resolving = false;
    actionBusy = false;
    result.reset();
    startErrorText.reset();
    rebuildResultView();
    refresh();
    // Leaves a pause between stopping and starting the camera. The dialog may go away in that time
    // too, hence another check after it.
    co_await clockDelay(std::chrono::milliseconds(resetDelayMs));
    if (!self)
        co_return;
    co_await startScanner();
}

// ---- Frame ----

QSize BarcodeScannerDialog::sizeHint() const
{
    QSize hint = PelveraDialog::sizeHint();
    if (!options.embedded) {
        hint.setWidth(500);
        // The height cap applies only when the dialog sits inside another window: a host 800
        // pixels high allows 704. As a window of its own it has no host to measure against.
        if (const QWidget* host = window(); host && host != this)
            hint.setHeight(qMin(hint.height(), int(host->height() * 0.88)));
    }
    return hint;
}

int BarcodeScannerDialog::heightForWidth(int width) const
{
    int height = PelveraDialog::heightForWidth(width);
    // A negative value means that the layout has no height for a given width, so the plain size
    // hint is used. The cap is applied here again because a layout may ask for either figure.
    if (height < 0)
        height = sizeHint().height();
    if (!options.embedded) {
        if (const QWidget* host = window(); host && host != this)
            height = qMin(height, int(host->height() * 0.88));
    }
    return height;
}

void BarcodeScannerDialog::showEvent(QShowEvent* event)
{
    PelveraDialog::showEvent(event);
    // Being hidden and shown again must not queue another start.
    if (firstShown)
        return;
    firstShown = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(startScanner()); });
}

void BarcodeScannerDialog::paintEvent(QPaintEvent*)
{
    if (options.embedded)
        return;
    const QColor background = options.backgroundColor.value_or(QColor(Qt::white));
    // A fully transparent background is a request to paint nothing, which lets whatever lies
    // behind show around the card.
    if (background.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius matches the card's 18 pixels, so the background does not stick out at the
    // corners.
    path.addRoundedRect(QRectF(rect()), 18, 18);
    painter.fillPath(path, background);
}

} // namespace pelvora
