/*
 * Paints the teal splash page and lays out its logo tile, two labels and spinner in one centred
 * column. The constructor builds everything once, while paintEvent() draws only the background,
 * which the child widgets then cover where they sit.
 */
#include "app/shell/splash_screen.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/spinner.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace pelvora {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // This stretch and the equal one after the spinner share the spare height, which keeps the
    // column vertically centred at any window size.
    layout->addStretch(1);

    // Both colours are white with a low alpha, 0x24 being 36 of 255 (about 14%) and 0x33 being 51
    // (20%).
    auto* tile = new PelveraLogo(iconTileSize, QColor(0xFF, 0xFF, 0xFF, 0x24), QColor(0xFF, 0xFF, 0xFF, 0x33), this);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    auto* texts = new LanguageTexts(this);
    title = new QLabel(this);
    title->setObjectName(QStringLiteral("splashTitle"));
    AppTheme::styleLabel(title, TextStyle{34, 900, Qt::white, 0});
    title->setAlignment(Qt::AlignCenter);
    texts->text(title, [](const AppLocalizer& t) { return t.tr(QStringLiteral("main.001")); });
    layout->addWidget(title);
    layout->addSpacing(10);

    tagline = new QLabel(this);
    tagline->setObjectName(QStringLiteral("splashTagline"));
    AppTheme::styleLabel(tagline, TextStyle{15, 600, QColor(0xFF, 0xFF, 0xFF, 0xD9), 0});
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    texts->text(tagline, [](const AppLocalizer& t) { return t.tr(QStringLiteral("main.006")); });
    layout->addWidget(tagline);
    layout->addSpacing(28);

    auto* spinner = new PelveraSpinner(26, 2.6, this);
    spinner->setColor(Qt::white);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient is built from the current rect on each paint, so it still runs corner to corner
    // after a resize.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x0F, 0x76, 0x6E));
    gradient.setColorAt(0.55, QColor(0x0D, 0x94, 0x88));
    gradient.setColorAt(1, QColor(0x11, 0x5E, 0x59));
    painter.fillRect(rect(), gradient);
}

} // namespace pelvora
