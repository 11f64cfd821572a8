#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

namespace pelvora::test {

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

QString saveScreenshot(QWidget* widget, const QString& name, std::optional<QSize> size)
{
    const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR");
    if (size)
        widget->resize(*size);
    if (!widget->isVisible())
        widget->show();
    settle(80);
    if (folder.isEmpty())
        return {};
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return widget->grab().save(path, "PNG") ? path : QString();
}

void setInterfaceLanguage(QWidget* widget, const QString& languageCode)
{
    const bool english = languageCode == QLatin1String("en");
    widget->setLocale(english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Arabic));
    widget->setLayoutDirection(english ? Qt::LeftToRight : Qt::RightToLeft);
}

} // namespace pelvora::test
