/*
 * Supplies the dialogs and small widgets of the transfer screens, with fixed Arabic texts in the
 * dialogs. The date, time and question dialogs only fill a request and await choice_dialogs, while
 * showLines builds its own content and awaits AlertHost. These coroutines take their arguments by
 * value, because a reference to a caller's temporary could dangle once they suspend. The remaining
 * functions build parented widgets or pick a status colour, and return at once.
 */
#include "app/external_transfers/external_transfer_widgets.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/alert_host.h"
#include "app/core/app_theme.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/external_transfers/external_transfer_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora::external_transfers {

// `choice` lives in the coroutine frame, so it stays valid until the awaited dialog has answered.
QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, QDate initial)
{
    choice_dialogs::DateChoice choice;
    choice.initial = initial;
    choice.first = firstPickableDate();
    choice.last = lastPickableDate();
    choice.texts = choice_dialogs::Texts::FixedArabic;
    co_return co_await choice_dialogs::pickDate(std::move(context), choice);
}

QCoro::Task<std::optional<QTime>> pickTime(QPointer<QWidget> context, QTime initial)
{
    choice_dialogs::TimeChoice choice;
    choice.initial = initial;
    choice.texts = choice_dialogs::Texts::FixedArabic;
    co_return co_await choice_dialogs::pickTime(std::move(context), choice);
}

// The texts are this coroutine's own copies, so they can be moved into the question.
QCoro::Task<bool> confirm(QPointer<QWidget> context, QString title, QString text, QString backLabel, QString goLabel,
                          bool destructive)
{
    choice_dialogs::Question question;
    question.title = std::move(title);
    question.text = std::move(text);
    question.backLabel = std::move(backLabel);
    question.goLabel = std::move(goLabel);
    question.destructive = destructive;
    question.texts = choice_dialogs::Texts::FixedArabic;
    question.width = 460;
    co_return co_await choice_dialogs::ask(std::move(context), question);
}

QCoro::Task<void> showLines(QPointer<QWidget> context, QString objectName, QString title, QStringList lines, int width)
{
    QVBoxLayout* column = nullptr;
    // frame also sets `column`, the layout the content goes into, so it has to run before anything
    // is added.
    PelveraDialog* dialog = choice_dialogs::frame(objectName, title, width, &column, choice_dialogs::Texts::FixedArabic);
    // Created without a parent; setWidget below hands its ownership to the scroll area.
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    for (const QString& line : lines) {
        QLabel* label = AppTheme::label(line, AppTheme::body(), content);
        label->setObjectName(QStringLiteral("line"));
        label->setWordWrap(true);
        list->addWidget(label);
    }
    // Takes up the spare height, so a few lines stay together at the top.
    list->addStretch(1);
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the view, so long lines wrap instead of running out of
    // sight where there is no horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMaximumHeight(420);
    // Allows 32 pixels a line, kept between 40 and 420: no lines give 40, five give 160, and
    // twenty would need 640 but stop at 420, where scrolling takes over. The cast is needed
    // because qMax wants both arguments of one type.
    scroll->setMinimumHeight(qMin(420, qMax(40, static_cast<int>(lines.size()) * 32)));
    column->addWidget(scroll);
    auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, dialog);
    QPushButton* close = textButton(QStringLiteral("إغلاق"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    actions->addButton(close);
    column->addWidget(actions);
    co_await AlertHost::runDialog(context, dialog, true);
}

// The button carries an icon only, so the tip is its only wording. `objectName` is read as
// Latin-1.
QToolButton* barButton(const QString& icon, const QString& tip, const char* objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(icons().icon(icon, AppTheme::ink));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(42, 42);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* chip(const QString& text, const QString& icon, const QColor& color, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // Has the style sheet background painted on a plain QWidget. The sheet selects by object name,
    // so the name "chip" must match it, and the labels inside stay untouched.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setObjectName(QStringLiteral("chip"));
    // HexArgb keeps the alpha in the colour's name; the default form would drop it and paint the
    // tint opaque.
    box->setStyleSheet(QStringLiteral("QWidget#chip { background: %1; border-radius: 12px; }")
                           .arg(AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    // Without an icon no label is added at all, so no empty gap precedes the text.
    if (!icon.isEmpty()) {
        auto* picture = new QLabel(box);
        // Drawn for the screen's pixel ratio, so the icon stays sharp on dense displays.
        picture->setPixmap(icons().pixmap(icon, QSize(16, 16), color, Qt::RightToLeft, box->devicePixelRatioF()));
        row->addWidget(picture);
    }
    QLabel* label = AppTheme::label(text, {12, 700, color, 0}, box);
    label->setObjectName(QStringLiteral("chipText"));
    row->addWidget(label);
    // Maximum makes the natural width the upper limit, so a layout cannot stretch the chip across
    // the row.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

// Any code other than the two named ones gets the blue of a pending transfer, an empty one
// included.
QColor statusColor(const QString& status)
{
    if (status == QLatin1String("arrived"))
        return AppTheme::success;
    if (status == QLatin1String("not_arrived"))
        return AppTheme::danger;
    return QColor(0x25, 0x63, 0xEB);
}

} // namespace pelvora::external_transfers
