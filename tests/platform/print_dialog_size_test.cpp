// The print dialog opens whole: every caption, label and choice in it at least as large as it asks
// to be, in both languages and at a larger text size, on the screen.
#include "plugins/printing/printing_service.h"

#include "app/core/app_theme.h"
#include "app/core/toolkit_translations.h"

#include "dialog_helpers.h"
#include "support/async.h"
#include "support/pdf_pages.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <gtest/gtest.h>

namespace pelvora::test {
namespace {

// The texts and choices of `dialog` drawn smaller than they ask for, and the dialog's own place
// when it reaches past the screen's free area.
QStringList cutIn(QWidget* dialog)
{
    QStringList cut;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->window() != dialog)
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (!qobject_cast<QComboBox*>(child))
            continue;
        const QSize hint = child->sizeHint();
        // A caption is whole when its button is as wide as it asks for and that is room enough
        // for the text as drawn, in the button's own font.
        const auto* button = qobject_cast<QPushButton*>(child);
        const int captionRoom = child->width() - 2 * child->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, child);
        const bool captionCut = button && !button->text().isEmpty() &&
            QFontMetrics(child->font()).size(Qt::TextShowMnemonic, button->text()).width() > captionRoom;
        if (child->width() < hint.width() || child->height() < hint.height() || captionCut)
            cut.append(QStringLiteral("%1 \"%2\" is %3x%4 of %5x%6")
                           .arg(QString::fromLatin1(child->metaObject()->className()), text)
                           .arg(child->width())
                           .arg(child->height())
                           .arg(hint.width())
                           .arg(hint.height()));
    }
    if (const QScreen* screen = dialog->screen(); screen && !screen->availableGeometry().contains(dialog->frameGeometry()))
        cut.append(QStringLiteral("the dialog reaches past the screen"));
    return cut;
}

// The language and the text size as the program sets them for Qt's own dialogs.
class DialogLanguage {
public:
    DialogLanguage(const char* code, double textScale)
    {
        const bool arabic = QLatin1String(code) == QLatin1String("ar");
        useToolkitTranslations(QLocale(arabic ? QLocale::Arabic : QLocale::English));
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        AppTheme::setTextScale(textScale);
    }
    ~DialogLanguage()
    {
        AppTheme::setTextScale(1.0);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useToolkitTranslations(QLocale(QLocale::English));
    }
};

struct Case {
    const char* language;
    double textScale;
};

TEST(PrintDialogSize, OpensWithNothingCutInBothLanguagesAtEitherTextSize)
{
    for (const Case& c : {Case{"ar", 1.0}, Case{"en", 1.0}, Case{"ar", 1.5}, Case{"en", 1.5}}) {
        SCOPED_TRACE(testing::Message() << c.language << " at a text scale of " << c.textScale);
        const DialogLanguage language(c.language, c.textScale);
        plugins::PrintingService printing;
        auto printed = printing.printPdf(onePagePdf());
        QPrintDialog* dialog = waitForTopLevel<QPrintDialog>();
        ASSERT_NE(dialog, nullptr) << "no print dialog opened";
        saveScreenshot(dialog, QStringLiteral("print_dialog_%1_%2").arg(QLatin1String(c.language)).arg(c.textScale * 100));
        const QStringList cut = cutIn(dialog);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        dialog->reject();
        EXPECT_FALSE(await(std::move(printed)));
        deleteClosedDialogs();
    }
}

} // namespace
} // namespace pelvora::test
