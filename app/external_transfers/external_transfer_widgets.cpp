#include "app/external_transfers/external_transfer_widgets.h"

#include "app/auth/screens/auth_form_widgets.h"
#include "app/core/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/external_transfers/external_transfer_rows.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora::external_transfers {

namespace {

// A dialog of the subsystem: fixed Arabic texts, right to left.
PelveraDialog* frame(const QString& objectName, const QString& title, int width, QVBoxLayout** column)
{
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(objectName);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setMaximumDialogWidth(width);
    *column = new QVBoxLayout(dialog);
    (*column)->setContentsMargins(22, 22, 22, 18);
    (*column)->setSpacing(14);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    (*column)->addWidget(heading);
    return dialog;
}

// Cancel and confirm at the end of a dialog; confirm runs `onConfirm` and accepts.
void addActions(PelveraDialog* dialog, QVBoxLayout* column, const QString& back, const QString& go,
                bool destructive, std::function<void()> onConfirm)
{
    auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, dialog);
    QPushButton* cancel = textButton(back, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* confirm = new PelveraButton(go, dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setButtonHeight(46);
    confirm->setDestructive(destructive);
    confirm->setOnPressed([dialog, onConfirm = std::move(onConfirm)] {
        if (onConfirm)
            onConfirm();
        dialog->accept();
    });
    actions->addButton(cancel);
    actions->addButton(confirm);
    column->addWidget(actions);
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, QDate initial)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = frame(QStringLiteral("datePicker"), QStringLiteral("اختر التاريخ"), 420, &column);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setMinimumDate(firstPickableDate());
    calendar->setMaximumDate(lastPickableDate());
    calendar->setSelectedDate(initial);
    calendar->setLocale(QLocale(QLocale::Arabic));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar);
    auto result = std::make_shared<std::optional<QDate>>();
    addActions(dialog, column, QStringLiteral("إلغاء"), QStringLiteral("تم"), false,
               [result, calendar] { *result = calendar->selectedDate(); });
    co_await AppAlertService::runDialog(context, dialog, true);
    co_return *result;
}

QCoro::Task<std::optional<QTime>> pickTime(QPointer<QWidget> context, QTime initial)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = frame(QStringLiteral("timePicker"), QStringLiteral("اختر الوقت"), 360, &column);
    auto* edit = new QTimeEdit(initial, dialog);
    edit->setObjectName(QStringLiteral("timeEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(edit);
    auto result = std::make_shared<std::optional<QTime>>();
    addActions(dialog, column, QStringLiteral("إلغاء"), QStringLiteral("تم"), false,
               [result, edit] { *result = QTime(edit->time().hour(), edit->time().minute()); });
    co_await AppAlertService::runDialog(context, dialog, true);
    co_return *result;
}

QCoro::Task<bool> confirm(QPointer<QWidget> context, QString title, QString text, QString backLabel, QString goLabel,
                          bool destructive)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = frame(QStringLiteral("confirmDialog"), title, 460, &column);
    QLabel* body = AppTheme::label(text, AppTheme::body(), dialog);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    column->addWidget(body);
    addActions(dialog, column, backLabel, goLabel, destructive, {});
    const int answer = co_await AppAlertService::runDialog(context, dialog, true);
    co_return answer == QDialog::Accepted;
}

QCoro::Task<void> showLines(QPointer<QWidget> context, QString objectName, QString title, QStringList lines, int width)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = frame(objectName, title, width, &column);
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
    list->addStretch(1);
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMaximumHeight(420);
    scroll->setMinimumHeight(qMin(420, qMax(40, static_cast<int>(lines.size()) * 32)));
    column->addWidget(scroll);
    auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, dialog);
    QPushButton* close = textButton(QStringLiteral("إغلاق"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    actions->addButton(close);
    column->addWidget(actions);
    co_await AppAlertService::runDialog(context, dialog, true);
}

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
    box->setAttribute(Qt::WA_StyledBackground);
    box->setObjectName(QStringLiteral("chip"));
    box->setStyleSheet(QStringLiteral("QWidget#chip { background: %1; border-radius: 12px; }")
                           .arg(AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    if (!icon.isEmpty()) {
        auto* picture = new QLabel(box);
        picture->setPixmap(icons().pixmap(icon, QSize(16, 16), color, Qt::RightToLeft, box->devicePixelRatioF()));
        row->addWidget(picture);
    }
    QLabel* label = AppTheme::label(text, {12, 700, color, 0}, box);
    label->setObjectName(QStringLiteral("chipText"));
    row->addWidget(label);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

QWidget* statusBadge(const QString& status, QWidget* parent)
{
    if (status == QLatin1String("arrived"))
        return chip(statusLabel(status), "check-circle"_icon, AppTheme::success, parent);
    if (status == QLatin1String("not_arrived"))
        return chip(statusLabel(status), "cancel-circle"_icon, AppTheme::danger, parent);
    return chip(statusLabel(status), "clock"_icon, QColor(0x25, 0x63, 0xEB), parent);
}

} // namespace pelvora::external_transfers
