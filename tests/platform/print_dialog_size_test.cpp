// The print dialog opens whole: every caption, label and choice in it at least as large as it asks
// to be, in both languages and at a larger text size, on the screen.
#include "plugins/file_selector/file_selector_service.h"
#include "plugins/printing/printing_service.h"

#include "app/core/app_theme.h"
#include "app/core/toolkit_translations.h"

#include "dialog_helpers.h"
#include "support/async.h"
#include "support/pdf_pages.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTabBar>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

// The parts of `dialog` that the program's style sheet has rules for in its own widgets (buttons,
// fields, tabs), each drawn now, by its class and text.
QList<std::pair<QString, QImage>> themedKindsIn(QWidget* dialog)
{
    QList<std::pair<QString, QImage>> parts;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // A field with the keyboard blinks its cursor.
        if (!child->isVisible() || child->hasFocus())
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = button->text();
        else if (auto* field = qobject_cast<QLineEdit*>(child))
            text = field->text();
        else if (!qobject_cast<QTabBar*>(child))
            continue;
        parts.append({QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(child->metaObject()->className()), text), child->grab().toImage()});
    }
    return parts;
}

// Qt's own dialogs, opened through the program's print and file paths, are drawn as Qt draws them
// without the program's style sheet: each button, field and tab the same to the pixel.
TEST(QtOwnDialogs, AreDrawnWithNoRuleOfTheProgramsStyleSheet)
{
    const DialogLanguage language("ar", 1.0);
    struct Opened {
        const char* name;
        std::function<QWidget*()> open; // opens the dialog and returns it
    };
    plugins::PrintingService printing;
    plugins::FileSelectorService files;
    std::optional<QCoro::Task<bool>> printed;
    std::optional<QCoro::Task<std::optional<platform::PickedFile>>> picked;
    const Opened dialogs[] = {
        {"print", [&]() -> QWidget* {
             printed.emplace(printing.printPdf(onePagePdf()));
             return waitForTopLevel<QPrintDialog>();
         }},
        {"file", [&]() -> QWidget* {
             picked.emplace(files.pickFile({QStringLiteral("xlsx")}));
             return waitForTopLevel<QFileDialog>();
         }},
    };
    const QString sheet = qApp->styleSheet();
    ASSERT_EQ(sheet, AppTheme::lightThemeStyleSheet()) << "the program's sheet is installed";
    for (const Opened& opened : dialogs) {
        SCOPED_TRACE(opened.name);
        QWidget* dialog = opened.open();
        ASSERT_NE(dialog, nullptr) << "no dialog opened";
        drainEvents();
        const QList<std::pair<QString, QImage>> themed = themedKindsIn(dialog);
        ASSERT_FALSE(themed.isEmpty());
        qApp->setStyleSheet(QString());
        drainEvents();
        const QList<std::pair<QString, QImage>> plain = themedKindsIn(dialog);
        qApp->setStyleSheet(sheet);
        drainEvents();
        ASSERT_EQ(themed.size(), plain.size());
        for (int i = 0; i < themed.size(); ++i) {
            EXPECT_EQ(themed[i].first, plain[i].first);
            EXPECT_TRUE(themed[i].second == plain[i].second) << themed[i].first.toStdString() << " is drawn otherwise under the program's sheet";
        }
        static_cast<QDialog*>(dialog)->reject();
        drainEvents();
        deleteClosedDialogs();
    }
    ASSERT_TRUE(printed && picked);
    EXPECT_FALSE(await(std::move(*printed)));
    EXPECT_FALSE(await(std::move(*picked)));
}

} // namespace
} // namespace pelvora::test
