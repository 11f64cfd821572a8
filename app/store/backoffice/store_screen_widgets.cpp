#include "app/store/backoffice/store_screen_widgets.h"

#include "app/core/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/shell/navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora::store_screen {

QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

QScrollArea* tableScroller(QWidget* table, QWidget* parent)
{
    auto* inner = new QScrollArea;
    inner->setFrameShape(QFrame::NoFrame);
    inner->setWidgetResizable(true);
    inner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->setWidget(table);
    inner->setMinimumHeight(table->sizeHint().height() + 24);
    auto* outer = new QScrollArea(parent);
    outer->setObjectName(QStringLiteral("tableScroller"));
    outer->setFrameShape(QFrame::NoFrame);
    outer->setWidgetResizable(true);
    outer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->setWidget(inner);
    return outer;
}

QLabel* emptyState(const QString& text, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, {18, 700, AppTheme::ink, 0}, parent);
    label->setObjectName(QStringLiteral("emptyState"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(120);
    return label;
}

QWidget* lockedCard(const QString& title, const QString& text, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* outer = new QVBoxLayout(holder);
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setSpacing(10);
    auto* icon = new QLabel(inside);
    icon->setPixmap(icons().pixmap("lock"_icon, QSize(42, 42), AppTheme::primaryTeal));
    icon->setAlignment(Qt::AlignCenter);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), inside);
    heading->setObjectName(QStringLiteral("lockedTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    QLabel* body = AppTheme::label(text, AppTheme::mutedLabel(), inside);
    body->setObjectName(QStringLiteral("lockedText"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(icon);
    column->addWidget(heading);
    column->addWidget(body);
    auto* card = new PelveraCard(inside, holder);
    card->setObjectName(QStringLiteral("lockedCard"));
    card->setMaximumWidth(560);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return holder;
}

// ---- Search field ----

StoreSearchField::StoreSearchField(const QString& objectName, const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName + QStringLiteral("Box"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* title = AppTheme::label(label, AppTheme::mutedLabel(), this);
    column->addWidget(title);
    edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(44);
    edit->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    clearButton = new QToolButton(this);
    clearButton->setObjectName(QStringLiteral("clearSearchButton"));
    clearButton->setIcon(icons().icon("close"_icon, AppTheme::mutedText));
    clearButton->setAutoRaise(true);
    clearButton->setCursor(Qt::PointingHandCursor);
    clearButton->setToolTip(AppLocalizer::of(parent).text(QStringLiteral("مسح البحث"), QStringLiteral("Clear search")));
    row->addWidget(edit, 1);
    row->addWidget(clearButton);
    column->addLayout(row);
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& value) {
        updateClear();
        if (changed)
            changed(value);
    });
    connect(clearButton, &QToolButton::clicked, this, [this] {
        if (cleared)
            cleared();
    });
    updateClear();
}

QString StoreSearchField::text() const { return edit->text(); }

void StoreSearchField::setText(const QString& value)
{
    edit->setText(value);
    updateClear();
}

void StoreSearchField::updateClear()
{
    const bool show = !edit->text().trimmed().isEmpty();
    clearButton->setVisible(show);
}

// ---- Messages and questions ----

void showMessage(QPointer<QWidget> screen, const QString& text)
{
    if (screen)
        AppAlertService::showSnack(screen, text);
}

QCoro::Task<std::optional<bool>> confirm(QPointer<QWidget> context, QString confirmLabel, QString message, QString title)
{
    const AppLocalizer texts = AppLocalizer::of(context);
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(QStringLiteral("storeConfirmDialog"));
    dialog->setLayoutDirection(texts.textDirection());
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 22, 22, 18);
    column->setSpacing(14);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    QLabel* body = AppTheme::label(message, AppTheme::body(), dialog);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new PelveraButton(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog] { dialog->done(QDialog::Rejected + 10); });
    auto* go = new PelveraButton(confirmLabel, dialog);
    go->setObjectName(QStringLiteral("confirmButton"));
    go->setOnPressed([dialog] { dialog->accept(); });
    row->addWidget(cancel);
    row->addWidget(go);
    column->addLayout(row);
    dialog->setInitialFocus(go);
    const int answer = co_await AppAlertService::runDialog(context, dialog, true);
    if (answer == QDialog::Accepted)
        co_return true;
    if (answer == QDialog::Rejected + 10)
        co_return false;
    co_return std::nullopt;
}

// ---- The form page ----

StoreFormPage::StoreFormPage(StoreFormSetup formSetup, QWidget* parent) : QWidget(parent), setup(std::move(formSetup))
{
    setObjectName(QStringLiteral("storeFormPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::pageBackground);
    setPalette(palette);
    const AppLocalizer texts = AppLocalizer::of(parent);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(64);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    auto* closeButton = new QToolButton(header);
    closeButton->setObjectName(QStringLiteral("formCloseButton"));
    closeButton->setIcon(icons().icon("close"_icon, AppTheme::ink));
    closeButton->setIconSize(QSize(22, 22));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(texts.text(QStringLiteral("إغلاق"), QStringLiteral("Close")));
    connect(closeButton, &QToolButton::clicked, this, [this] { close(false); });
    QLabel* title = AppTheme::label(setup.title, AppTheme::pageTitle(), header);
    title->setObjectName(QStringLiteral("formTitle"));
    headerRow->addWidget(closeButton);
    headerRow->addWidget(title, 1);
    root->addWidget(header);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    bodyHolder = new QWidget(content);
    auto* holderLayout = new QVBoxLayout(bodyHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new PelveraCard(bodyHolder, content);
    card->setPadding(QMargins(16, 16, 16, 16));
    contentColumn->addWidget(card);
    contentColumn->addSpacing(96);
    contentColumn->addStretch(1);
    auto* container = new ResponsiveScaffoldContainer(scrolling(content, nullptr), 1200, QMargins(16, 16, 16, 16), false);
    root->addWidget(container, 1);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 14);
    barRow->setSpacing(12);
    auto* cancel = new PelveraButton(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), bar);
    cancel->setObjectName(QStringLiteral("formCancelButton"));
    cancel->setOutlined(true);
    cancel->setButtonWidth(PelveraButton::fullWidth);
    cancel->setOnPressed([this] { close(false); });
    save = new PelveraButton(setup.saveLabel, bar);
    save->setObjectName(QStringLiteral("formSaveButton"));
    save->setButtonWidth(PelveraButton::fullWidth);
    barRow->addWidget(cancel, 1);
    barRow->addWidget(save, 1);
    root->addWidget(bar);

    const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [action] {
            if (action)
                action();
        });
    };
    bind(QKeySequence(Qt::Key_F6), [this] { submitForm(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { submitForm(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { submitForm(); });
    bind(QKeySequence(Qt::Key_F2), [this] { if (setup.onF2) setup.onF2(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { if (setup.onF2) setup.onF2(); });
    bind(QKeySequence(Qt::Key_F4), [this] { if (setup.onF4) setup.onF4(); });
    // Taken here so that they never reach a shortcut of the store screen.
    for (const QKeySequence keys : {QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F7),
                                    QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F9)})
        bind(keys, {});
    for (int digit = 1; digit <= 6; ++digit)
        bind(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + digit)), {});
    rebuild();
}

StoreFormPage::~StoreFormPage() { result->closed.fire(); }

void StoreFormPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void StoreFormPage::rebuild()
{
    QWidget* old = bodyWidget;
    QWidget* focused = old && old->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    const QString focusedName = focused ? focused->objectName() : QString();
    bodyWidget = setup.body ? setup.body(this, [self = QPointer<StoreFormPage>(this)] {
        if (self)
            self->rebuild();
    }) : new QWidget;
    bodyHolder->layout()->addWidget(bodyWidget);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (!focusedName.isEmpty())
        if (auto* again = bodyWidget->findChild<QWidget*>(focusedName))
            again->setFocus();
    const bool ok = !setup.canSubmit || setup.canSubmit();
    save->setOnPressed(ok ? std::function<void()>([this] { submitForm(); }) : std::function<void()>());
}

void StoreFormPage::submitForm()
{
    if (setup.canSubmit && !setup.canSubmit())
        return;
    close(true);
}

void StoreFormPage::close(bool saved)
{
    if (closing)
        return;
    closing = true;
    result->saved = saved;
    // Off the stack first, so that the form's caller resumes over the store screen.
    leaveFullScreenPage(this);
    result->closed.fire();
}

bool showFullScreenPage(QPointer<QWidget> context, QWidget* page)
{
    if (Navigator* navigator = AppAlertService::navigator()) {
        navigator->pushPage(page);
        return true;
    }
    if (!context) {
        delete page;
        return false;
    }
    // Without a navigator (a screen shown on its own), the page covers the screen's window.
    QWidget* window = context->window();
    page->setParent(window);
    page->setGeometry(window->rect());
    page->show();
    page->raise();
    page->setFocus();
    return true;
}

void leaveFullScreenPage(QWidget* page)
{
    Navigator* navigator = AppAlertService::navigator();
    if (navigator && navigator->currentPage() == page)
        navigator->pop();
    else
        page->deleteLater();
}

QCoro::Task<std::optional<bool>> openFullScreenForm(QPointer<QWidget> context, StoreFormSetup setup)
{
    auto* page = new StoreFormPage(std::move(setup), context);
    page->setParent(nullptr);
    page->setLayoutDirection(context ? context->layoutDirection() : Qt::RightToLeft);
    if (context)
        page->setLocale(context->locale());
    const std::shared_ptr<StoreFormPage::Outcome> outcome = page->outcome();
    if (!showFullScreenPage(context, page))
        co_return std::nullopt;
    co_await outcome->closed.wait();
    co_return outcome->saved;
}

} // namespace pelvora::store_screen
