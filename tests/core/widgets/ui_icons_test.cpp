// The one icon set: every name the code asks for exists and draws, directions mirror only the
// icons that point somewhere, pictures come from one cache, and an unknown name is a loud mistake.
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"

#include "support/layout_check.h"
#include "support/screenshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

// Every icon name written in the application's sources ("name"_icon).
QSet<QString> namesAskedForInTheCode()
{
    const QDir root(QString::fromUtf8(PELVORA_SOURCE_DIR) + QStringLiteral("/app"));
    const QRegularExpression literal(QStringLiteral(R"re("([^"\\]+)"_icon\b)re"));
    QSet<QString> names;
    QDirIterator files(root.absolutePath(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const auto& match : literal.globalMatch(source))
            names.insert(match.captured(1));
    }
    return names;
}

// How far apart two pictures of one size are: the largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

QImage picture(const QString& name, Qt::LayoutDirection direction = Qt::LeftToRight, QColor color = AppTheme::ink,
               int size = 24)
{
    return icons().pixmap(name, {size, size}, color, direction).toImage();
}

TEST(IconSet, EveryNameTheCodeAsksForExistsAndEveryIconDraws)
{
    const QSet<QString> asked = namesAskedForInTheCode();
    ASSERT_GT(asked.size(), 60) << "the source scan found too few names; has the sources folder moved?";
    for (const QString& name : asked)
        EXPECT_TRUE(icons().contains(name)) << "asked for but not in the set: " << name.toStdString();

    const QStringList all = icons().names();
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size()) << "a name is listed twice";
    for (const QString& name : all) {
        // Something is drawn, and not a filled square.
        const int painted = paintedPixels(picture(name));
        EXPECT_GT(painted, 30) << name.toStdString();
        EXPECT_LT(painted, 24 * 24) << name.toStdString();
    }
}

TEST(IconSet, OnlyIconsThatPointAlongTheTextAreMirroredInRightToLeft)
{
    const QStringList directional{"arrow-forward", "arrow-back", "chevron-forward"};
    for (const QString& name : icons().names()) {
        const QImage ltr = picture(name, Qt::LeftToRight);
        const QImage rtl = picture(name, Qt::RightToLeft);
        EXPECT_EQ(icons().isDirectional(name), directional.contains(name)) << name.toStdString();
        if (directional.contains(name)) {
            // Mirrored up to the rounding of edge coverage.
            EXPECT_LE(largestDifference(rtl, ltr.mirrored(true, false)), 40) << name.toStdString();
            EXPECT_GT(largestDifference(rtl, ltr), 200) << name.toStdString();
        } else {
            EXPECT_EQ(rtl, ltr) << name.toStdString();
        }
    }
    // The sidebar's chevron points left in both languages.
    EXPECT_FALSE(icons().isDirectional(QStringLiteral("chevron-left")));
}

TEST(IconSet, PicturesComeFromOneCacheKeyedByNameColourSizeAndDirection)
{
    const QString name = QStringLiteral("lock-open");
    const qint64 first = icons().pixmap(name, {32, 32}, AppTheme::primaryTeal).cacheKey();
    EXPECT_EQ(icons().pixmap(name, {32, 32}, AppTheme::primaryTeal).cacheKey(), first);
    // A QIcon of the set draws its pictures through the same cache.
    EXPECT_EQ(icons().icon(name, AppTheme::primaryTeal).pixmap(QSize(32, 32)).cacheKey(), first);

    EXPECT_NE(icons().pixmap(name, {32, 32}, AppTheme::danger).cacheKey(), first);
    EXPECT_NE(icons().pixmap(name, {24, 24}, AppTheme::primaryTeal).cacheKey(), first);
    EXPECT_NE(icons().pixmap(name, {32, 32}, AppTheme::primaryTeal, Qt::LeftToRight, 2.0).cacheKey(), first);
    const QString arrow = QStringLiteral("arrow-forward");
    EXPECT_NE(icons().pixmap(arrow, {32, 32}, AppTheme::ink, Qt::RightToLeft).cacheKey(),
              icons().pixmap(arrow, {32, 32}, AppTheme::ink, Qt::LeftToRight).cacheKey());

    // Twice the scale gives twice the pixels for the same logical size.
    const QPixmap sharp = icons().pixmap(name, {32, 32}, AppTheme::primaryTeal, Qt::LeftToRight, 2.0);
    EXPECT_EQ(sharp.size(), QSize(64, 64));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(32, 32));
}

TEST(IconSet, IconsTakeTheirColourAndFadeWhenDisabled)
{
    const QIcon icon = icons().icon(QStringLiteral("check"), AppTheme::primaryTeal);
    EXPECT_FALSE(icon.isNull());
    const auto strongestAlpha = [](const QImage& image) {
        int alpha = 0;
        QColor colour;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > alpha) {
                    alpha = qAlpha(image.pixel(x, y));
                    colour = image.pixelColor(x, y);
                }
        return std::pair{alpha, colour};
    };
    const auto [normalAlpha, normalColour] = strongestAlpha(icon.pixmap(QSize(48, 48)).toImage());
    EXPECT_EQ(normalAlpha, 255);
    EXPECT_EQ(normalColour.rgb(), AppTheme::primaryTeal.rgb());
    const int disabledAlpha = strongestAlpha(icon.pixmap(QSize(48, 48), QIcon::Disabled).toImage()).first;
    EXPECT_NEAR(disabledAlpha, 255 * 0.45, 2);
}

TEST(IconSet, TheLockClocksHandsAreCutOutOfItsFace)
{
    // Grid points scaled to a 48-pixel picture: the hands run down from (17.5, 13.8) to the
    // centre (17.5, 16.5); the face around them is filled.
    const QImage image = picture(QStringLiteral("lock-clock"), Qt::LeftToRight, AppTheme::ink, 48);
    const auto at = [&](qreal x, qreal y) { return qAlpha(image.pixel(qRound(x * 2), qRound(y * 2))); };
    EXPECT_EQ(at(17.5, 15), 0) << "on the hour hand";
    EXPECT_EQ(at(15, 18.5), 255) << "on the face";
    EXPECT_EQ(at(20, 14.5), 255) << "on the face";
}

TEST(IconSet, AnUnknownNameIsALoudMistake)
{
    const QString unknown = QStringLiteral("no-such-icon");
    EXPECT_FALSE(icons().contains(unknown));
#ifndef QT_NO_DEBUG
    // A debug build (the tests' own) stops at the mistake.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(icons().pixmap(unknown, {24, 24}, AppTheme::ink), "unknown icon name \"no-such-icon\"");
    EXPECT_DEATH(icons().icon(unknown, AppTheme::ink), "no-such-icon");
#else
    // A release build shows nothing in its place.
    EXPECT_EQ(paintedPixels(picture(unknown)), 0);
    EXPECT_TRUE(icons().icon(unknown, AppTheme::ink).isNull());
#endif
}

// The whole set on one sheet, to look at.
TEST(IconSet, Screenshot)
{
    QWidget sheet;
    sheet.setStyleSheet(QStringLiteral("background: white;"));
    auto* grid = new QGridLayout(&sheet);
    grid->setSpacing(6);
    const QStringList all = icons().names();
    const int columns = 8;
    for (int i = 0; i < all.size(); ++i) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 2, 2, 2);
        auto* image = new QLabel;
        image->setPixmap(icons().pixmap(all[i], {32, 32}, i % 2 ? AppTheme::primaryTeal : AppTheme::ink));
        image->setAlignment(Qt::AlignCenter);
        column->addWidget(image);
        column->addWidget(AppTheme::label(all[i], {10, 500, AppTheme::mutedText, 0}));
        column->itemAt(1)->setAlignment(Qt::AlignCenter);
        grid->addWidget(cell, i / columns, i % columns);
    }
    test::saveCheckedScreenshot(&sheet, QStringLiteral("icon-set"));
}

} // namespace
} // namespace pelvora
