#include "plugins/file_saver/file_saver_service.h"

#include "app/platform/dialog_await.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace pelvora::plugins {
namespace {

QString nameFilter(const QString& extension, const QString& mimeType)
{
    const QString pattern = QStringLiteral("*.") + extension;
    const QMimeType mime = QMimeDatabase().mimeTypeForName(mimeType);
    if (mime.isValid() && !mime.isDefault() && mime.suffixes().contains(extension, Qt::CaseInsensitive))
        return QStringLiteral("%1 (%2)").arg(mime.comment(), pattern);
    return QStringLiteral("%1 (%2)").arg(extension.toUpper(), pattern);
}

// The dialog is told not to confirm a replacement itself (its own question would run a nested event
// loop); the question is asked here and awaited instead.
QCoro::Task<bool> confirmReplace(QString path, QPointer<QWidget> parent)
{
    const bool arabic = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    const QString fileName = QFileInfo(path).fileName();
    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Warning, QString(),
        arabic ? QStringLiteral("الملف \"%1\" موجود. هل تريد استبداله؟").arg(fileName)
               : QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(fileName),
        QMessageBox::Yes | QMessageBox::No, parent.data());
    box->setDefaultButton(QMessageBox::No);
    co_await platform::OpenDialog(box.data());
    const bool replace = box && box->clickedButton() == box->button(QMessageBox::Yes);
    if (box)
        box->deleteLater();
    co_return replace;
}

} // namespace

QCoro::Task<platform::FileSaveResult> FileSaverService::saveFile(QString name, QByteArray bytes,
                                                                 QString extension, QString mimeType)
{
    co_return co_await saveWithDialog(std::move(name), std::move(bytes), std::move(extension),
                                      std::move(mimeType));
}

QCoro::Task<platform::FileSaveResult> saveWithDialog(QString name, QByteArray bytes, QString extension,
                                                     QString mimeType)
{
    // Taken now: once the save dialog has closed, the active window may be the dialog on its way out.
    const QPointer<QWidget> parent = platform::dialogParent();
    QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty())
        fileName = QStringLiteral("file");
    if (!extension.isEmpty())
        fileName += QLatin1Char('.') + extension;

    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QPointer<QFileDialog> dialog = new QFileDialog(parent.data());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setDirectory(folder);
    if (!extension.isEmpty()) {
        dialog->setNameFilters({nameFilter(extension, mimeType), QStringLiteral("* (*)")});
        dialog->setDefaultSuffix(extension);
    }
    dialog->selectFile(fileName);

    const int code = co_await platform::OpenDialog(dialog.data());
    const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return platform::FileSaveResult::cancelled();

    const QString path = chosen.first();
    if (QFileInfo::exists(path)) {
        const bool replace = co_await confirmReplace(path, parent);
        if (!replace)
            co_return platform::FileSaveResult::cancelled();
    }
    co_return writeFileAtomically(path, bytes);
}

platform::FileSaveResult writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::FileSaveResult::failed(file.errorString());
    // A small write only fills the buffer: a full disk shows at the flush, and commit() would
    // still put the short file in place of the old one, so the flush is checked before it.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString message = file.errorString();
        file.cancelWriting();
        return platform::FileSaveResult::failed(message);
    }
    if (!file.commit())
        return platform::FileSaveResult::failed(file.errorString());
    return platform::FileSaveResult::saved(path);
}

} // namespace pelvora::plugins
