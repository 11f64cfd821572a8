// The debt-book tab of the dashboard: the signed-in user's own book, its top debtors and reports.
#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/print_fonts.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/file_preparation.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/debtbook/debt_book_widgets.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvora {

namespace {

// Goes into the PDF as its document title; the share dialog gets the file name below instead.
const QString kJobName = QStringLiteral("admin_debt_book_report");
const QString kPdfFileName = QStringLiteral("admin_debt_book_report.pdf");

// Builds a text key within one screen's section: key("072") gives
// "screens_admin_dashboard_screen.072".
QString key(const char* number) { return QStringLiteral("screens_admin_dashboard_screen.") + QLatin1String(number); }

// A missing or non-numeric value reads as 0. A balance stored as the string "12.5" therefore
// counts as no debt, and sortedDebtors() leaves that customer out.
double numberAt(const Json& record, std::string_view name)
{
    const Json* value = json::find(record, name);
    return value && value->is_number() ? value->get<double>() : 0;
}

// A count that cannot be read as an integer is shown as 0, so the texts built from it have a
// figure in every case.
QString countAt(const Json& record, std::string_view name)
{
    return QString::number(json::toInt(json::find(record, name)).value_or(0));
}

// Returns a reference, either into the snapshot or to a shared empty object, and no copy. A caller
// that keeps the summary beyond the life of the snapshot, or past its next replacement, has to
// copy it, as debtBookReportDrawing() does.
const Json& summaryOf(const Json& snapshot)
{
    static const Json empty = Json::object();
    const Json* summary = json::find(snapshot, "summary");
    return summary && summary->is_object() ? *summary : empty;
}

// An empty result means no phone, and a phone of blanks only is trimmed to the same. The callers
// choose the placeholder: the tab's row uses text 086, both reports use 083.
QString phoneOf(const Json& customer)
{
    const Json* phone = json::find(customer, "phone");
    return json::hasValue(phone) ? json::qtext(*phone).trimmed() : QString();
}

// Lines 2 to 5 of the text report, which the PDF's summary box repeats.
QStringList summaryLines(const Json& summary, const AppLocalizer& texts)
{
    return {texts.tr(key("073"), {{QStringLiteral("count"), countAt(summary, "customersCount")}}),
            texts.tr(key("074"), {{QStringLiteral("count"), countAt(summary, "openCustomersCount")}}),
            texts.tr(key("075"), {{QStringLiteral("amount"), CurrencyFormatter::ils(numberAt(summary, "totalDebt"))}}),
            texts.tr(key("076"), {{QStringLiteral("amount"), CurrencyFormatter::ils(numberAt(summary, "totalPaid"))}})};
}

// Builds one row of the tab's card: initial, name over phone, balance. The box comes back without
// a place in any layout; the caller's addWidget() gives it its parent.
QWidget* debtorRow(const Json& customer, const AppLocalizer& texts)
{
    const QColor amber(0xB4, 0x53, 0x09);
    QWidget* box = admin_page::roundedBox(QStringLiteral("adminDebtorRow"), AppTheme::withAlpha(AppTheme::amber, 0.08), 16);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* avatar = AppTheme::label(UserDisplayName::initialFromMap(customer, texts.tr(key("085"))), {16, 800, Qt::white, 0}, box);
    avatar->setObjectName(QStringLiteral("adminDebtorInitial"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    // The radius is half of the fixed 40 pixel side, which turns the square label into a circle;
    // change the two together.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(amber.name()));
    row->addWidget(avatar);
    auto* names = new QVBoxLayout;
    auto* name = new ClampedText(UserDisplayName::fromMap(customer, QStringLiteral("-")), {15, 800, AppTheme::ink, 0}, 1, box);
    name->setObjectName(QStringLiteral("adminDebtorName"));
    names->addWidget(name);
    const QString phone = phoneOf(customer);
    auto* phoneText = new ClampedText(phone.isEmpty() ? texts.tr(key("086")) : phone, {13, 500, AppTheme::mutedText, 0}, 1, box);
    phoneText->setObjectName(QStringLiteral("adminDebtorPhone"));
    names->addWidget(phoneText);
    // The stretch hands the spare width to the names, which keeps the amount at the row's far end.
    row->addLayout(names, 1);
    auto* amount = AppTheme::label(CurrencyFormatter::ils(numberAt(customer, "balance")), {15, 900, amber, 0}, box);
    amount->setObjectName(QStringLiteral("adminDebtorAmount"));
    row->addWidget(amount);
    return box;
}

} // namespace

// Loads in two stages: the stored book is read and drawn first, then the synchronised one replaces
// it if the device is online. The user id is taken by value because the coroutine still needs it
// after its first suspension. The retry button of the tab runs the same method again.
QCoro::Task<void> AdminDashboardScreen::loadInitialDebtBook(QString userId)
{
    // The screen can be destroyed while this coroutine is suspended, so the guard is tested after
    // each wait before a member is touched.
    LiveGuard self(this);
    // Read as the debt book's own screens read it: a book that cannot be opened now is not empty.
    DebtBookService::BookAndQueue local = co_await debtBook.getSnapshotAndQueue(userId);
    if (!self)
        co_return;
    // The flag and the snapshot change together: an unavailable book leaves an empty object
    // behind, and only the flag tells that apart from a book without customers.
    debtUnavailable = local.unavailable;
    debtSnapshot = local.unavailable ? Json::object() : std::move(local.book);
    // Drawn before the network is asked, so the stored figures are visible during the
    // synchronisation and stay when it fails.
    rebuildDebtBook();
    // Nothing is synchronised before the stored book can be opened again.
    if (debtUnavailable || !ConnectivityService::instance().isOnline())
        co_return;
    try {
        // The book it leaves is read as strictly as the local one above.
        DebtBookService::BookAndQueue synced = co_await debtBook.syncPending(*api, userId);
        if (!self)
            co_return;
        // Synchronising can also end with a book that cannot be opened; the figures drawn a moment
        // ago then give way to the retry card.
        debtUnavailable = synced.unavailable;
        debtSnapshot = synced.unavailable ? Json::object() : std::move(synced.book);
        rebuildDebtBook();
    } catch (...) {
        // Silent: the local book stays.
    }
}

// Returns copies, so the list stays valid when debtSnapshot is replaced. Balances of 50, 0, 120,
// 50 and -10 give 120, 50, 50: zero and credit balances drop out, and entries that are not objects
// are skipped.
QList<Json> AdminDashboardScreen::sortedDebtors() const
{
    QList<Json> debtors;
    if (const Json* customers = json::find(debtSnapshot, "customers"); customers && customers->is_array())
        for (const Json& customer : *customers)
            if (customer.is_object() && numberAt(customer, "balance") > 0)
                debtors.append(customer);
    // The stable sort keeps customers with equal balances in the order of the book, so their
    // places do not change between redraws of the same data.
    std::stable_sort(debtors.begin(), debtors.end(),
                     [](const Json& a, const Json& b) { return numberAt(a, "balance") > numberAt(b, "balance"); });
    return debtors;
}

// Puts together the title, four summary lines, a blank line, the heading and one line for each
// debtor. Two debtors make 1 + 4 + 1 + 1 + 2 = 9 lines.
QString AdminDashboardScreen::debtBookReportText() const
{
    const AppLocalizer texts = loc(this);
    QStringList lines{texts.tr(key("072"))};
    lines += summaryLines(summaryOf(debtSnapshot), texts);
    lines.append(QString());
    lines.append(texts.tr(key("077")));
    const QList<Json> debtors = sortedDebtors();
    // No else is needed: with an empty list the loop below adds nothing, and this line stands in
    // for the debtors.
    if (debtors.isEmpty())
        lines.append(texts.tr(key("078")));
    for (const Json& customer : debtors) {
        const QString phone = phoneOf(customer);
        // The amount is isolated as left-to-right text so that its digits and signs keep their
        // order inside a right-to-left line.
        lines.append(texts.tr(key("079"), {{QStringLiteral("name"), UserDisplayName::fromMap(customer, QStringLiteral("-"))},
                                           {QStringLiteral("phone"), phone.isEmpty() ? texts.tr(key("083")) : phone},
                                           {QStringLiteral("amount"), isolateLeftToRight(CurrencyFormatter::formatAmount(numberAt(customer, "balance")))}}));
    }
    // Every line ends with a line feed, the last one too.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

// Draws from copies only, so it runs on a worker.
QByteArray drawDebtBookReport(const Json& summary, const QList<Json>& debtors, const AppLocalizer& texts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and the painter live in an inner block because the PDF is completed only when
        // painting ends. Leaving the block destroys the painter first and the writer second, so
        // the bytes are whole before they are returned.
        QPdfWriter writer(&buffer);
        // Size, orientation, margins and resolution are set before the painter is created, since
        // opening the painter starts the first page with the layout then in force.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(24, 24, 24, 24), QPageLayout::Point);
        // One device unit is one point.
        writer.setResolution(72);
        writer.setTitle(kJobName);
        QPainter painter(&writer);
        // Right to left in both languages.
        painter.setLayoutDirection(Qt::RightToLeft);
        // The paint rectangle leaves out the margins: A4 is about 595 by 842 points, so 547 by 794
        // remain. The painter's origin is the corner of that area, which is why x and y count from
        // 0.
        const QRectF area = writer.pageLayout().paintRect(QPageLayout::Point);
        const qreal width = area.width();
        const qreal height = area.height();
        const auto font = [](qreal size, bool bold) { return PrintFonts::font(size, bold); };
        const QFont regular = font(12, false);
        const QFont bold = font(12, true);
        qreal y = 0;
        // Moves to a new page when a block does not fit below y. With a height of 794, a block of
        // 24 at y = 780 would end at 804, so it starts the next page at 0. The test for y above 0
        // avoids leaving an empty page before a block taller than the page. Call it before y is
        // used for drawing, because it may reset y.
        const auto room = [&](qreal needed) {
            if (y + needed > height && y > 0) {
                writer.newPage();
                y = 0;
            }
        };
        // In a right-to-left painter a plain AlignRight is mirrored to the left; AlignAbsolute
        // keeps the text at the physical right edge.
        const auto line = [&](const QString& text, const QFont& face, QRectF box) {
            painter.setFont(face);
            painter.drawText(box, int(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter), text);
        };

        const QFont title = font(18, true);
        const qreal titleHeight = QFontMetricsF(title).height();
        line(texts.tr(key("072")), title, QRectF(0, y, width, titleHeight));
        y += titleHeight + 12;

        const qreal lineHeight = QFontMetricsF(regular).height() + 4;
        const QStringList boxLines = summaryLines(summary, texts);
        const qreal boxHeight = boxLines.size() * lineHeight + 24;
        // Space is claimed for the whole box at once, so the grey background and its lines cannot
        // land on different pages.
        room(boxHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
        painter.drawRoundedRect(QRectF(0, y, width, boxHeight), 8, 8);
        // Text is drawn with the pen, so without this the lines would be invisible after the NoPen
        // used for the box.
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < boxLines.size(); ++i)
            line(boxLines[i], regular, QRectF(12, y + 12 + i * lineHeight, width - 24, lineHeight));
        y += boxHeight + 16;

        const QFont heading = font(14, true);
        const qreal headingHeight = QFontMetricsF(heading).height();
        room(headingHeight);
        line(texts.tr(key("077")), heading, QRectF(0, y, width, headingHeight));
        y += headingHeight + 8;

        if (debtors.isEmpty()) {
            room(lineHeight);
            // The PDF shares this text with the tab's subtitle; the text report uses 078 for the
            // same case.
            line(texts.tr(key("044")), regular, QRectF(0, y, width, lineHeight));
        } else {
            // Columns from the right: customer, phone, remaining.
            const qreal rowHeight = lineHeight + 8;
            // The shares match the cells by position and add up to 1. On a width of 547 the
            // columns are about 246, 164 and 137 points wide. A further cell needs a share of its
            // own.
            const QList<qreal> shares{0.45, 0.30, 0.25};
            const auto row = [&](const QStringList& cells, const QFont& face) {
                // Asked once for each row, before its first cell, so a row is never split between
                // pages.
                room(rowHeight);
                // The cells are laid from the right edge leftwards: on a width of 547 the first
                // spans about 301 to 547, and the next one ends where it begins.
                qreal right = width;
                for (qsizetype c = 0; c < cells.size(); ++c) {
                    const qreal cellWidth = width * shares[c];
                    const QRectF cell(right - cellWidth, y, cellWidth, rowHeight);
                    painter.setPen(QColor(0xBD, 0xBD, 0xBD));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    // The 12 taken from the width match the 6 points of inset on either side; a
                    // text that is too long is cut with an ellipsis instead of running into the
                    // next column.
                    line(QFontMetricsF(face).elidedText(cells[c], Qt::ElideRight, cellWidth - 12), face, cell.adjusted(6, 0, -6, 0));
                    right -= cellWidth;
                }
                y += rowHeight;
            };
            row({texts.tr(key("080")), texts.tr(key("081")), texts.tr(key("082"))}, bold);
            for (const Json& customer : debtors) {
                const QString phone = phoneOf(customer);
                row({UserDisplayName::fromMap(customer, QStringLiteral("-")), phone.isEmpty() ? texts.tr(key("083")) : phone,
                     CurrencyFormatter::ils(numberAt(customer, "balance"))},
                    regular);
            }
        }
    }
    return bytes;
}

} // namespace

// Gathers everything that depends on the screen at once and returns a function that no longer
// refers to it. The call itself therefore belongs on the interface thread, while the result may
// run elsewhere, even after the screen has closed.
std::function<QByteArray()> AdminDashboardScreen::debtBookReportDrawing()
{
    // The report's faces are the carried print faces, registered once; they cover every letter,
    // digit and mark the report holds, so no system font is ever embedded.
    PrintFonts::family();
    // The capture copies the summary although summaryOf() returns a reference, so a later load can
    // replace debtSnapshot while the worker is still drawing.
    return [summary = summaryOf(debtSnapshot), debtors = sortedDebtors(), texts = loc(this)] {
        return drawDebtBookReport(summary, debtors, texts);
    };
}

// Draws at once on the calling thread, which waits until the whole PDF is done.
QByteArray AdminDashboardScreen::debtBookReportPdf() { return debtBookReportDrawing()(); }

QCoro::Task<void> AdminDashboardScreen::copyDebtBookReport()
{
    LiveGuard self(this);
    // The text is built and stored before the first wait, so the clipboard matches what the tab
    // shows when the button is pressed.
    platform::Platform::clipboard().setText(debtBookReportText());
    const AppLocalizer texts = loc(this);
    const QString message = texts.tr(key("069"));
    const QString title = texts.tr(key("068"));
    co_await AppAlertService::showSuccess(this, message, title);
}

// Draws the PDF off the interface thread, then hands it to the printing service. A failure in
// either step ends in the same error message.
QCoro::Task<void> AdminDashboardScreen::printDebtBookReport()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        const QByteArray pdf = co_await prepareFileOffThread(this, debtBookReportDrawing());
        if (!self)
            co_return;
        co_await platform::Platform::printing().printPdf(pdf);
    } catch (...) {
        // A coroutine cannot wait inside a catch block, so the exception is kept here and the
        // message is shown after it.
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    AppAlertService::ErrorOptions options;
    options.title = loc(this).tr(key("070"));
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
}

// Follows the same course as printDebtBookReport(), but the file dialog reports failure as a
// result and not as an exception.
QCoro::Task<void> AdminDashboardScreen::shareDebtBookReportPdf()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        const QByteArray pdf = co_await prepareFileOffThread(this, debtBookReportDrawing());
        if (!self)
            co_return;
        // On this desktop sharing is the file saver's dialog under the report's file name.
        const platform::FileSaveResult saved = co_await platform::Platform::printing().sharePdf(pdf, kPdfFileName);
        // Turning a failed result into an exception sends it through the same message as a drawing
        // error. Other results end without a message.
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    AppAlertService::ErrorOptions options;
    options.title = loc(this).tr(key("071"));
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
}

// Builds a new page from the current fields on each call and updates nothing in place. The page
// has one of two shapes: the header with a retry card when the book is unavailable, or the header
// with the debtors' card.
QWidget* AdminDashboardScreen::buildDebtBookTab()
{
    const AppLocalizer texts = loc(this);
    const Json& summary = summaryOf(debtSnapshot);
    const QList<Json> debtors = sortedDebtors();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("adminDebtBookTab"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Stays null when the book is unavailable, because a pill would then claim a count of 0 that
    // nobody has read.
    QWidget* sectionPill = nullptr;
    if (!debtUnavailable) {
        sectionPill = admin_page::pill(texts.tr(key("036"), {{QStringLiteral("count"), countAt(summary, "openCustomersCount")}}),
                                       QColor(0xB4, 0x53, 0x09));
        sectionPill->setObjectName(QStringLiteral("adminSectionPill"));
    }
    column->addWidget(new AdminSectionHeader(texts.tr(key("034")), texts.tr(key("035")), "dashboard"_icon, sectionPill, nullptr, 640));
    if (debtUnavailable) {
        // No figures, no report of an empty book: only why, and a retry.
        const Json* id = user ? json::find(*user, "id") : nullptr;
        const QString userId = id ? json::qtext(*id) : QString();
        // The handler holds its own copy of the id and starts the whole load again, stored book
        // first and synchronisation after it.
        column->addWidget(debtLoadErrorCard(texts, texts.tr(QStringLiteral("shared.local_data_unavailable")),
                                            [this, userId] { ErrorHooks::detach(loadInitialDebtBook(userId)); }, page));
        column->addStretch(1);
        return page;
    }

    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("adminTopDebtors"));
    // The card opens the whole debt book; its chips do their own work.
    card->setOnTap([this] { openTile(QStringLiteral("/admin-debt-book")); });
    QVBoxLayout* inner = card->contentLayout();
    inner->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new IconBadge("query-stats"_icon, Qt::white, AppTheme::amber, 44, 14, card), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(AppTheme::label(texts.tr(key("043")), AppTheme::sectionTitle(), card));
    auto* subtitle = AppTheme::label(texts.tr(debtors.isEmpty() ? key("044") : key("045")), {13, 500, AppTheme::mutedText, 0}, card);
    subtitle->setObjectName(QStringLiteral("adminDebtSubtitle"));
    titles->addWidget(subtitle);
    heading->addLayout(titles, 1);
    inner->addLayout(heading);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The references captured here serve only while the page is being built. The handler itself is
    // moved into the button and so must not capture locals of this method by reference.
    const auto chip = [&](const QString& label, const QString& icon, const QString& name, std::function<void()> run) {
        auto* button = new PelveraButton(label, card);
        button->setObjectName(name);
        button->setButtonIcon(icon);
        button->setOutlined(true);
        button->setButtonHeight(40);
        button->setOnPressed(std::move(run));
        chips->addWidget(button);
    };
    chip(texts.tr(key("046")), "copy"_icon, QStringLiteral("debtReportCopy"), [this] { ErrorHooks::detach(copyDebtBookReport()); });
    chip(texts.tr(key("047")), "printer"_icon, QStringLiteral("debtReportPrint"), [this] { ErrorHooks::detach(printDebtBookReport()); });
    chip(texts.tr(key("048")), "document"_icon, QStringLiteral("debtReportPdf"), [this] { ErrorHooks::detach(shareDebtBookReportPdf()); });
    chips->addStretch(1);
    inner->addLayout(chips);

    if (debtors.isEmpty()) {
        auto* none = AppTheme::label(texts.tr(key("049")), {14, 600, AppTheme::mutedText, 1.5}, card);
        none->setObjectName(QStringLiteral("adminNoDebtors"));
        none->setWordWrap(true);
        inner->addWidget(none);
    }
    // The list is sorted from the highest balance down, so these are the top three; with two
    // debtors both are shown. The reports list all of them.
    for (qsizetype i = 0; i < qMin<qsizetype>(3, debtors.size()); ++i)
        inner->addWidget(debtorRow(debtors[i], texts));
    column->addWidget(card);
    return page;
}

} // namespace pelvora
