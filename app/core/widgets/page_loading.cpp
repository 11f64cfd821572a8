/*
 * Fills the wait for a screen's data with a centred box, either alone as a body or inside a titled
 * page. Each of the two widgets sets its texts in its own retranslate(), run at the end of
 * construction and again on a LocaleChange event.
 */
#include "app/core/widgets/page_loading.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/spinner.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// The white box with corners 22 and a line round it.
class LoadingBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::line, 1));
        painter.setBrush(Qt::white);
        // A pen 1 wide straddles its path, so the half-pixel inset keeps the whole line inside the
        // widget: at width 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    }
};

} // namespace

PelveraPageLoadingContent::PelveraPageLoadingContent(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);

    auto* box = new LoadingBox(this);
    box->setMaximumWidth(460);
    // The box widens with the page up to the 460 limit, but grows no taller than its size hint,
    // which leaves spare height to the outer stretches.
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    spinner = new PelveraSpinner(34, 3, box);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    headlineLabel = AppTheme::label(QString(), {15, 600, AppTheme::ink, 0}, box);
    headlineLabel->setObjectName(QStringLiteral("loadingHeadline"));
    headlineLabel->setAlignment(Qt::AlignCenter);
    headlineLabel->setWordWrap(true);
    column->addWidget(headlineLabel);
    column->addSpacing(6);
    detailLabel = AppTheme::label(QString(), {13, 500, AppTheme::mutedText, 1.5}, box);
    detailLabel->setObjectName(QStringLiteral("loadingDetail"));
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setWordWrap(true);
    column->addWidget(detailLabel);

    // Stretches on both sides centre the box; an alignment would size it to a guess of the
    // wrapped texts' width.
    auto* row = new QHBoxLayout;
    // The box, with factor 1, takes the width first; once it stands at its maximum the two zero
    // stretches share the rest. A row 660 wide leaves 100 on each side.
    row->addStretch(0);
    row->addWidget(box, 1);
    row->addStretch(0);
    outer->addLayout(row);
    outer->addStretch(1);
    // The labels were created empty, so this call gives them their first texts.
    retranslate();
}

QString PelveraPageLoadingContent::headline() const { return headlineLabel->text(); }

QString PelveraPageLoadingContent::detail() const { return detailLabel->text(); }

void PelveraPageLoadingContent::retranslate()
{
    const AppLocalizer texts = loc(this);
    headlineLabel->setText(texts.text(QStringLiteral("جارٍ تحميل بيانات الشاشة"), QStringLiteral("Loading screen data")));
    detailLabel->setText(texts.text(QStringLiteral("سيظهر المحتوى هنا فور اكتمال التحميل."),
                                    QStringLiteral("The content will appear as soon as loading finishes.")));
}

void PelveraPageLoadingContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

PelveraPageLoadingScaffold::PelveraPageLoadingScaffold(QWidget* parent) : PageScaffold(parent)
{
    setBody(new PelveraPageLoadingContent(this));
    retranslate();
}

void PelveraPageLoadingScaffold::retranslate()
{
    setTitle(loc(this).text(QStringLiteral("تحميل الصفحة"), QStringLiteral("Loading page")));
}

void PelveraPageLoadingScaffold::changeEvent(QEvent* event)
{
    PageScaffold::changeEvent(event);
    // Just the title is renewed here: Qt passes a changed locale on to children without one of
    // their own, and the body answers its own event.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

} // namespace pelvora
