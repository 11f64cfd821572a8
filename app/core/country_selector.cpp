#include "app/core/country_selector.h"

#include "app/platform/dialog_await.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtDebug>

namespace pelvora {

namespace {

constexpr int isoCodeRole = Qt::UserRole + 1;
constexpr int dialCodeRole = Qt::UserRole + 2;

CountryOption rowOf(const QModelIndex& index)
{
    return {index.data(Qt::DisplayRole).toString(), index.data(dialCodeRole).toString(),
            index.data(isoCodeRole).toString()};
}

// The sheet's texts are fixed Arabic in every interface language.
const QString sheetTitle = QStringLiteral("اختيار الدولة");
const QString searchHint = QStringLiteral("ابحث باسم الدولة أو رمز الاتصال");
const QString noMatchText = QStringLiteral("لا توجد دولة مطابقة");

QPixmap themeIcon(const char* name, int size)
{
    return QIcon::fromTheme(QString::fromLatin1(name)).pixmap(size, size);
}

// A row: a round avatar with the ISO code, the name, "+code" at the trailing end, and a
// one-pixel divider under every row but the last.
class CountryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.rect.width(), 56};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CountryOption row = rowOf(index);
        const QRect r = option.rect;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QPalette& pal = option.palette;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(r, pal.color(QPalette::AlternateBase));

        const int avatar = 40;
        const int margin = 16;
        const QRect avatarRect(rtl ? r.right() - margin - avatar : r.left() + margin,
                               r.top() + (r.height() - avatar) / 2, avatar, avatar);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal.color(QPalette::Midlight));
        painter->drawEllipse(avatarRect);
        painter->setPen(pal.color(QPalette::Text));
        painter->drawText(avatarRect, Qt::AlignCenter, row.isoCode);

        const QString code = QLatin1Char('+') + row.dialCode;
        const int codeWidth = option.fontMetrics.horizontalAdvance(code) + 4;
        const QRect codeRect(rtl ? r.left() + margin : r.right() - margin - codeWidth, r.top(), codeWidth, r.height());
        painter->drawText(codeRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), code);

        const int textStart = margin + avatar + 12;
        const int textWidth = r.width() - textStart - margin - codeWidth - 8;
        const QRect nameRect(rtl ? r.right() - textStart - textWidth : r.left() + textStart, r.top(),
                             std::max(0, textWidth), r.height());
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeading,
                          option.fontMetrics.elidedText(row.name, Qt::ElideRight, nameRect.width()));

        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(pal.color(QPalette::Mid));
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        painter->restore();
    }
};

} // namespace

// ---- CountrySelectorField ------------------------------------------------------------------

CountrySelectorField::CountrySelectorField(QString selectedDialCode, QString label, bool compact, QWidget* parent)
    : QFrame(parent)
    , dialCode(std::move(selectedDialCode))
    , labelText(std::move(label))
    , isCompact(compact)
{
    setObjectName(QStringLiteral("countrySelectorField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#countrySelectorField { border: 1px solid palette(mid); border-radius: 14px; }"));

    caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("countrySelectorLabel"));
    value = new QLabel(this);
    value->setObjectName(QStringLiteral("countrySelectorValue"));
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* globe = new QLabel(this);
    globe->setPixmap(themeIcon("applications-internet", 20));
    auto* searchIcon = new QLabel(this);
    searchIcon->setPixmap(themeIcon("edit-find", 20));

    auto* row = new QHBoxLayout;
    row->addWidget(globe);
    row->addWidget(value, 1);
    row->addWidget(searchIcon);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(2);
    column->addWidget(caption);
    column->addLayout(row);
    refresh();
}

void CountrySelectorField::setSelectedDialCode(const QString& selectedDialCode)
{
    dialCode = selectedDialCode;
    refresh();
}

void CountrySelectorField::setLabel(const QString& label)
{
    labelText = label;
    refresh();
}

void CountrySelectorField::setCompact(bool compact)
{
    isCompact = compact;
    refresh();
}

const CountryOption& CountrySelectorField::selectedCountry() const { return countryOptionForDialCode(dialCode); }

QString CountrySelectorField::displayText() const
{
    const auto& row = selectedCountry();
    return isCompact ? QLatin1Char('+') + row.dialCode : row.label();
}

void CountrySelectorField::refresh()
{
    caption->setText(labelText);
    caption->setVisible(!labelText.isEmpty());
    const QString text = displayText();
    value->setToolTip(text);
    const int width = value->width() > 0 ? value->width() : 10000;
    value->setText(value->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

void CountrySelectorField::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    refresh();
}

void CountrySelectorField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        pickCountry();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void CountrySelectorField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pickCountry();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

QCoro::Task<void> CountrySelectorField::pickCountry()
{
    const QPointer<CountrySelectorField> self(this);
    try {
        const std::optional<CountryOption> row = co_await showCountrySelectionSheet(this);
        if (self && row)
            emit self->changed(row->dialCode);
    } catch (const std::exception& error) {
        qWarning() << "country selection failed:" << error.what();
    } catch (...) {
        qWarning() << "country selection failed";
    }
}

// ---- CountrySelectionSheet -----------------------------------------------------------------

CountrySelectionSheet::CountrySelectionSheet(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("countrySelectionSheet"));

    auto* handle = new QFrame(this);
    handle->setFixedSize(42, 4);
    handle->setStyleSheet(QStringLiteral("background: palette(mid); border-radius: 2px;"));

    auto* title = new QLabel(sheetTitle, this);
    title->setObjectName(QStringLiteral("countrySheetTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    title->setFont(titleFont);

    searchField = new QLineEdit(this);
    searchField->setObjectName(QStringLiteral("countrySearch"));
    searchField->setPlaceholderText(searchHint);
    searchField->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    connect(searchField, &QLineEdit::textChanged, this, &CountrySelectionSheet::setSearch);

    results = new QListWidget(this);
    results->setObjectName(QStringLiteral("countryList"));
    results->setItemDelegate(new CountryRowDelegate(results));
    results->setUniformItemSizes(true);
    results->setFrameShape(QFrame::NoFrame);
    const auto pick = [this](QListWidgetItem* item) {
        choice = rowOf(results->indexFromItem(item));
        accept();
    };
    connect(results, &QListWidget::itemClicked, this, pick);
    connect(results, &QListWidget::itemActivated, this, pick);

    emptyText = new QLabel(noMatchText, this);
    emptyText->setObjectName(QStringLiteral("countryNoMatch"));
    emptyText->setAlignment(Qt::AlignCenter);

    stack = new QStackedWidget(this);
    stack->addWidget(results);
    stack->addWidget(emptyText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(searchField);
    layout->addWidget(stack, 1);

    setSearch(QString());
}

void CountrySelectionSheet::setSearch(const QString& text)
{
    search = text;
    results->clear();
    const auto matches = searchCountryOptions(text);
    for (const auto& row : matches) {
        auto* item = new QListWidgetItem(row.name, results);
        item->setData(isoCodeRole, row.isoCode);
        item->setData(dialCodeRole, row.dialCode);
    }
    stack->setCurrentWidget(matches.empty() ? static_cast<QWidget*>(emptyText) : results);
}

void CountrySelectionSheet::placeOverParent()
{
    // A bottom sheet: 78 % of the window's height, along its bottom edge.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (window)
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    else if (const QScreen* screen = this->screen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const int width = std::min(area.width(), 640);
    const int height = static_cast<int>(area.height() * 0.78);
    setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
}

void CountrySelectionSheet::showEvent(QShowEvent* event)
{
    placeOverParent();
    QDialog::showEvent(event);
    searchField->setFocus(Qt::PopupFocusReason);
}

// ---- showCountrySelectionSheet -------------------------------------------------------------

QCoro::Task<std::optional<CountryOption>> showCountrySelectionSheet(QWidget* context)
{
    const QPointer<CountrySelectionSheet> sheet = new CountrySelectionSheet(context ? context->window() : nullptr);
    const int code = co_await platform::OpenDialog(sheet.data());
    std::optional<CountryOption> result;
    if (sheet) {
        if (code == QDialog::Accepted)
            result = sheet->selected();
        sheet->deleteLater();
    }
    co_return result;
}

} // namespace pelvora
