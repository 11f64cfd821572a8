/*
 * Awaits an open dialog and reads the chosen file into memory. Cancelling gives no value, while a
 * file that cannot be read raises FileSelectorError, which reaches whoever awaits pickFile.
 */
#include "plugins/file_selector/file_selector_service.h"

#include "app/platform/dialog_await.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace pelvora::plugins {

QCoro::Task<std::optional<platform::PickedFile>> FileSelectorService::pickFile(QStringList allowedExtensions)
{
    // The parent may delete the dialog while this coroutine is suspended; the QPointer then turns
    // null, which is why it is tested after the await.
    QPointer<QFileDialog> dialog = new QFileDialog(platform::dialogParent());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!allowedExtensions.isEmpty()) {
        QStringList patterns;
        // The extensions come without a dot: "pdf" and "png" give the single filter "*.pdf *.png".
        // An empty list sets no filter.
        for (const QString& extension : allowedExtensions)
            patterns << QStringLiteral("*.") + extension;
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }

    const int code = co_await platform::OpenDialog(dialog.data());
    const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return readPickedFile(chosen.first());
}

platform::PickedFile readPickedFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::FileSelectorError(
            QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()).toStdString());
    platform::PickedFile picked;
    picked.bytes = file.readAll();
    // readAll() returns whatever it got, so only the error state tells a failed read from an empty
    // or shorter file.
    if (file.error() != QFileDevice::NoError)
        throw platform::FileSelectorError(
            QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()).toStdString());
    picked.name = QFileInfo(path).fileName();
    picked.path = path;
    return picked;
}

} // namespace pelvora::plugins
