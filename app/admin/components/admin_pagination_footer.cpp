/*
 * Makes the pager's parts once and then moves the same widgets between two layouts as the width
 * changes. The constructor creates the buttons and the position box as children of the footer, and
 * arrange() places them in one row or on two lines. resizeEvent() calls arrange() again when the
 * width crosses rowWidth. `content` is the layout in use; while it is null the footer is empty,
 * which the size hints and resizeEvent() test before anything else.
 */
#include "app/admin/components/admin_pagination_footer.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace pelvora {

namespace {

constexpr int gap = 10;
constexpr int verticalSpace = 20;

} // namespace

AdminPaginationFooter::AdminPaginationFooter(int currentPage, int pageCount, std::function<void(int)> onPageChanged,
                                             QWidget* parent)
    : QWidget(parent), current(currentPage), count(pageCount)
{
    setObjectName(QStringLiteral("adminPaginationFooter"));
    // Zero and negative counts end here too. The early return leaves `content` and the child
    // pointers null.
    if (count <= 1) {
        // Nothing to page through: no content and no height.
        setFixedHeight(0);
        setVisible(false);
        return;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const AppLocalizer texts = loc(parent);

    previous = new PelveraButton(texts.tr(QStringLiteral("widgets_admin_admin_pagination_footer.001")), this);
    previous->setObjectName(QStringLiteral("adminPagePrevious"));
    previous->setButtonIcon("arrow-back"_icon);
    previous->setOutlined(true);
    previous->setButtonHeight(54);
    // Page 3 of 5 asks for 2 here and for 4 below. On page 1 no handler is set, and on the last
    // page the next button gets none.
    if (current >= 2)
        previous->setOnPressed([onPageChanged, page = current - 1] { onPageChanged(page); });

    positionBox = new QWidget(this);
    positionBox->setObjectName(QStringLiteral("adminPagePositionBox"));
    positionBox->setAttribute(Qt::WA_StyledBackground);
    positionBox->setStyleSheet(QStringLiteral("#adminPagePositionBox { background: %1; border-radius: 14px; }")
                                   .arg(AppTheme::withAlpha(AppTheme::primaryTeal, 0.08).name(QColor::HexArgb)));
    auto* boxLayout = new QHBoxLayout(positionBox);
    boxLayout->setContentsMargins(16, 10, 16, 10);
    position = AppTheme::label(QString::number(current) + QStringLiteral(" / ") + QString::number(count),
                               {15, 800, AppTheme::primaryTeal, 0}, positionBox);
    position->setObjectName(QStringLiteral("adminPagePosition"));
    position->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(position);

    next = new PelveraButton(texts.tr(QStringLiteral("widgets_admin_admin_pagination_footer.002")), this);
    next->setObjectName(QStringLiteral("adminPageNext"));
    next->setButtonIcon("arrow-forward"_icon);
    next->setIconAfterLabel(true);
    next->setButtonHeight(54);
    if (current < count)
        next->setOnPressed([onPageChanged, page = current + 1] { onPageChanged(page); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, verticalSpace, 0, verticalSpace);
    outer->setSpacing(0);
    // The outer layout has to be installed before this call, which fetches it through layout() and
    // casts it unchecked. The row is only a starting form; the first resize event corrects it.
    arrange(false);
}

void AdminPaginationFooter::arrange(bool stack)
{
    stacked = stack;
    auto* outer = static_cast<QVBoxLayout*>(layout());
    if (content) {
        // removeItem() detaches the old layout without deleting it, hence the delete. In the
        // stacked form that also frees the nested button row.
        outer->removeItem(content);
        delete content; // the widgets stay; they are the footer's children
    }
    if (!stack) {
        auto* row = new QHBoxLayout;
        row->setSpacing(gap);
        row->addStretch(1);
        row->addWidget(previous);
        row->addWidget(positionBox);
        row->addWidget(next);
        row->addStretch(1);
        content = row;
        // Width and size policy are both set again because the same buttons may be coming from the
        // stacked form, which changed them.
        previous->setButtonWidth(std::nullopt);
        next->setButtonWidth(std::nullopt);
        previous->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        next->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        auto* column = new QVBoxLayout;
        column->setSpacing(gap);
        column->addWidget(positionBox);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(gap);
        buttons->addWidget(previous, 1);
        buttons->addWidget(next, 1);
        column->addLayout(buttons);
        content = column;
        previous->setButtonWidth(PelveraButton::fullWidth);
        next->setButtonWidth(PelveraButton::fullWidth);
        // Equal shares whatever the labels' lengths.
        previous->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        next->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    outer->addLayout(content);
    // The two forms differ in height, so the parent layout has to ask for the size hint again.
    updateGeometry();
}

QSize AdminPaginationFooter::sizeHint() const
{
    // An empty footer has no layout, and QWidget would then answer with the invalid size (-1, -1).
    if (!content)
        return {0, 0};
    return QWidget::sizeHint();
}

// The cap is 359, one below rowWidth, so a parent layout can shrink a footer in row form far
// enough for resizeEvent() to stack it.
QSize AdminPaginationFooter::minimumSizeHint() const
{
    if (!content)
        return {0, 0};
    // The buttons may shrink: the row never asks for more than the narrow form does.
    return QWidget::minimumSizeHint().boundedTo(QSize(rowWidth - 1, QWIDGETSIZE_MAX));
}

void AdminPaginationFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!content)
        return;
    // A width of 359 stacks and 360 does not. Comparing with `stacked` avoids a rebuild on each
    // resize.
    const bool stack = event->size().width() < rowWidth;
    if (stack != stacked)
        arrange(stack);
}

} // namespace pelvora
