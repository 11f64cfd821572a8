// The verification tab of a customer's page: the request's values, its two images, their
// download and the approval of a pending request.
#include "app/admin/customers/admin_customer_screen.h"

#include "app/admin/components/admin_section_header.h"
#include "app/admin/customers/verification_images.h"
#include "app/api/api_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

namespace pelvora {

namespace {

// The two image cards: side by side from 760 wide, else one under the other.
class ImagePair : public QWidget {
public:
    ImagePair(QWidget* first, QWidget* second)
    {
        setObjectName(QStringLiteral("verificationImages"));
        outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(16);
        outer->addWidget(first, 1);
        outer->addWidget(second, 1);
        // The width read here is the one the widget has before any layout has placed it, so this
        // is only a provisional arrangement. The first resize event arranges the cards again by
        // the real width.
        arrange();
    }
    // Asks the layout itself, so no separate flag can drift from the arrangement on show.
    bool isStacked() const { return outer->direction() == QBoxLayout::TopToBottom; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    // Runs on each resize, which costs little because the layout ignores a direction it already
    // has. At 759 the cards are stacked, at 760 they stand side by side.
    void arrange() { outer->setDirection(width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom); }

    QBoxLayout* outer = nullptr;
};

// The context sits in the coroutine's frame as a QPointer, so it turns null if the widget is
// destroyed while the dialog is still open.
QCoro::Task<void> showImageDialog(QPointer<QWidget> context, QDialog* dialog)
{
    co_await AlertHost::runDialog(context, dialog, true);
}

} // namespace

// Gives an empty string when no request is loaded; the download and the approval both take that as
// nothing to do and return.
QString AdminCustomerScreen::verificationRequestId() const
{
    return verification ? customer_page::textOf(*verification, "id") : QString();
}

// Builds the tab afresh from the current request and returns it without a parent, so the caller
// has to take it over. Without a request it ends after the header and one card of text. The
// refresh and approve buttons take their state from busy as they are built, so code that changes
// busy must also redraw.
QWidget* AdminCustomerScreen::buildVerificationTab()
{
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshVerification"));
    refresh->setIcon(icons().icon("refresh"_icon, AppTheme::primaryTeal));
    refresh->setIconSize(QSize(22, 22));
    refresh->setAutoRaise(true);
    refresh->setToolTip(key("108"));
    refresh->setEnabled(!busy);
    connect(refresh, &QToolButton::clicked, this, [this] { reload(false); });
    column->addWidget(new AdminSectionHeader(key("106"), key("107"), "verified-user"_icon, refresh));

    if (!verification) {
        auto* none = new PelveraCard;
        none->setObjectName(QStringLiteral("noVerification"));
        QLabel* text = AppTheme::label(key("109"), AppTheme::body());
        text->setWordWrap(true);
        none->contentLayout()->addWidget(text);
        column->addWidget(none);
        column->addStretch(1);
        return tab;
    }
    const Json& request = *verification;
    const QString status = customer_page::textOf(request, "status");
    auto* details = new PelveraCard;
    details->setObjectName(QStringLiteral("verificationDetails"));
    details->contentLayout()->setSpacing(12);
    // Four boxes 230 wide, wrapped in as many columns as the page has room for.
    const bool phone = AppTheme::isPhone(this);
    // Measured on the screen, because the new tab has not been laid out yet. Four boxes of 230
    // with three gaps of 12 need 956 and two need 472; the thresholds 1070 and 590 leave the rest
    // for the space around them.
    const int columns = phone ? 1 : (width() >= 1070 ? 4 : (width() >= 590 ? 2 : 1));
    auto* chipBox = new QWidget;
    auto* chips = new QGridLayout(chipBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(12);
    int placed = 0;
    const auto chip = [&](const char* name, const QString& label, const QString& value, const char* icon) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("verificationChip"));
        box->setStyleSheet(QStringLiteral("#verificationChip { background: #F1F5F9; border-radius: 14px; }"));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(12, 10, 12, 10);
        auto* symbol = new QLabel;
        symbol->setPixmap(icons().icon(QString::fromLatin1(icon), AppTheme::primaryTeal).pixmap(20, 20));
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(AppTheme::label(label, {12, 600, AppTheme::mutedText, 0}));
        QLabel* shown = AppTheme::label(value.isEmpty() ? QStringLiteral("-") : value, {14, 800, AppTheme::ink, 0});
        shown->setObjectName(QLatin1String(name));
        texts->addWidget(shown);
        line->addLayout(texts, 1);
        if (!phone)
            box->setFixedWidth(230);
        // Fills the grid row by row from the running count. With two columns the third box has
        // placed at 2, which gives row 1, column 0.
        chips->addWidget(box, placed / columns, placed % columns);
        ++placed;
    };
    chip("verificationStatus", key("110"), customer_page::verificationStatusLabel(status), "info");
    chip("requestedRole", key("111"), customer_page::textOf(request, "requestedRoleLabel"), "badge");
    chip("nationalId", key("112"), customer_page::textOf(request, "nationalId"), "person");
    chip("birthDate", key("113"), customer_page::textOf(request, "birthDate"), "calendar");
    // The column after the last box takes the spare width, so the fixed boxes stay together at the
    // leading edge instead of spreading over the card.
    chips->setColumnStretch(columns, 1);
    details->contentLayout()->addWidget(chipBox);
    if (const QString notes = customer_page::textOf(request, "notes"); !notes.isEmpty()) {
        QLabel* heading = AppTheme::label(key("114"), {14, 800, AppTheme::ink, 0});
        heading->setObjectName(QStringLiteral("notesHeading"));
        details->contentLayout()->addWidget(heading);
        QLabel* text = AppTheme::label(notes, AppTheme::body());
        text->setWordWrap(true);
        details->contentLayout()->addWidget(text);
    }
    // Compares the raw status of the request, not the translated label shown in the box above. Any
    // other status gets neither the button nor its note.
    if (status == QLatin1String("pending")) {
        auto* approve = new PelveraButton(key("115"));
        approve->setObjectName(QStringLiteral("approveVerification"));
        approve->setButtonIcon("verified"_icon);
        approve->setLoading(busy);
        // While an action runs the button is built without a handler, so pressing it starts
        // nothing. The redraw that follows the action builds a new button that has one.
        if (!busy)
            approve->setOnPressed([this] { ErrorHooks::detach(approveVerificationRequest()); });
        details->contentLayout()->addWidget(approve, 0, Qt::AlignLeading);
        QLabel* note = AppTheme::label(key("116"), {13, 500, AppTheme::mutedText, 1.4});
        note->setWordWrap(true);
        details->contentLayout()->addWidget(note);
    }
    column->addWidget(details);

    const QString id = verificationRequestId();
    // This lambda may capture by reference because it is called only before the method returns.
    // The handlers made inside it live as long as the card, so they hold copies of the id, kind
    // and title.
    const auto imageCard = [&](const QString& kind, const char* icon, const QString& title) {
        auto* card = new PelveraCard;
        card->setObjectName(QStringLiteral("imageCard:") + kind);
        auto* header = new QHBoxLayout;
        auto* symbol = new QLabel;
        symbol->setPixmap(icons().icon(QString::fromLatin1(icon), AppTheme::primaryTeal).pixmap(22, 22));
        header->addWidget(symbol);
        header->addWidget(AppTheme::label(title, AppTheme::sectionTitle()), 1);
        auto* download = new QToolButton;
        download->setObjectName(QStringLiteral("download:") + kind);
        download->setIcon(icons().icon("download"_icon, AppTheme::primaryTeal));
        download->setIconSize(QSize(22, 22));
        download->setAutoRaise(true);
        download->setToolTip(key("119"));
        // Without an address for this id and kind there is nothing to fetch, so the button stays
        // disabled.
        download->setEnabled(!verification_images::address(id, kind).isEmpty());
        connect(download, &QToolButton::clicked, this,
                [this, kind, title] { ErrorHooks::detach(downloadVerificationFile(kind, title)); });
        header->addWidget(download);
        card->contentLayout()->addLayout(header);
        // The dialog keeps its own copy of what it shows; reloads do not touch it.
        const QMap<QString, QString> sent = headers;
        card->contentLayout()->addWidget(new VerificationImageArea(
            id, kind, sent, imageCache, key("120"), key("121"), [this, title, id, kind, sent] {
                auto* dialog = new VerificationImageDialog(title, id, kind, sent, this);
                ErrorHooks::detach(showImageDialog(this, dialog));
            }));
        return card;
    };
    column->addWidget(new ImagePair(imageCard(QStringLiteral("identity"), "badge", key("117")),
                                    imageCard(QStringLiteral("selfie"), "person", key("118"))));
    column->addStretch(1);
    return tab;
}

// Saves one image to a file and reports the result. The strings are taken by value because the
// coroutine goes on after the click handler that started it has returned. A save the user cancels
// ends without an alert.
QCoro::Task<void> AdminCustomerScreen::downloadVerificationFile(QString kind, QString title)
{
    const QString id = verificationRequestId();
    if (busy || id.isEmpty())
        co_return;
    LiveGuard self(this);
    busy = true;
    redraw.request();
    // A local share of the service keeps it alive through the download, even if the screen and its
    // own pointer go first.
    const std::shared_ptr<ApiService> client = api;
    const QString fileName = customer_page::verificationFileName(kind, id);
    // The error is carried out of the catch block because C++ does not allow co_await inside a
    // handler, and the alert has to be awaited.
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        const platform::FileSaveResult saved = co_await client->downloadAdminVerificationFile(fileName, kind, id);
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
        cancelled = saved.isCancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have been destroyed during the await. This test must come before any member
    // is touched, and it is repeated after the alert for the same reason.
    if (!self)
        co_return;
    if (failure) {
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message);
    } else if (!cancelled) {
        const QString message = loc(this).tr(QStringLiteral("screens_admin_customer_screen.122"), {{QStringLiteral("title"), title}});
        co_await AppAlertService::showSuccess(this, message);
    }
    if (!self)
        co_return;
    // Released only once the alert's await has returned, on success, failure and cancellation
    // alike, so no second download starts in between. The redraw then builds the controls with the
    // new state.
    busy = false;
    redraw.now(pageWidget);
}

QCoro::Task<void> AdminCustomerScreen::approveVerificationRequest()
{
    const QString id = verificationRequestId();
    if (busy || id.isEmpty())
        co_return;
    LiveGuard self(this);
    // The note sent with the approval is a fixed Arabic text, whatever language the page is shown
    // in.
    QCoro::Task<Json> request = api->approvePendingVerificationRequest(id, QStringLiteral("تم اعتماد التوثيق من صفحة المستخدم."));
    const std::optional<Json> reply = co_await runAction(std::move(request), {});
    // An empty reply means the action gave no result, so the customer shown is left as it was and
    // no success is announced.
    if (!self || !reply)
        co_return;
    // The reply replaces the customer only if it carries a user object; a missing or differently
    // typed value keeps the current one.
    if (const Json* user = json::find(*reply, "user"); user && user->is_object())
        customerValue = *user;
    // The new customer is drawn before the reload starts, so the page does not have to wait for a
    // second answer to show it.
    busy = false;
    syncFields();
    redraw.now(pageWidget);
    // The reload brings the request's new status; its own failure is reported by it.
    co_await loadCustomer(false);
    if (!self)
        co_return;
    // The reply lives in the coroutine's frame, so it can still be read after the reload. The
    // server's own message is preferred, and the translated text stands in when that is empty.
    const QString given = customer_page::textOf(*reply, "message");
    const QString text = given.isEmpty() ? key("123") : given;
    co_await AppAlertService::showSuccess(this, text);
}

} // namespace pelvora
