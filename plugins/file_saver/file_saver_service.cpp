#include "plugins/file_saver/file_saver_service.h"

#include "app/platform/dialog_await.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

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

QString fileWriteFailure(int systemError, QFileDevice::FileError kind)
{
    // The system's own text is English whatever the interface, and after a write cut short there is
    // none ("Unknown error"), so the reasons a user can act on are worded here.
    const bool arabic = QLocale().language() == QLocale::Arabic;
    const auto say = [arabic](const char* inArabic, const char* inEnglish) {
        return QString::fromUtf8(arabic ? inArabic : inEnglish);
    };
    switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return say("تعذر حفظ الملف: لا توجد مساحة كافية على الجهاز.",
                   "The file could not be saved: there is not enough space left on the device.");
    case EFBIG:
        return say("تعذر حفظ الملف: حجمه أكبر مما يسمح به مكان الحفظ.",
                   "The file could not be saved: it is larger than the chosen place allows.");
    case EACCES:
    case EPERM:
        return say("تعذر حفظ الملف: لا توجد صلاحية للكتابة في هذا المكان.",
                   "The file could not be saved: there is no permission to write in this place.");
    case EROFS:
        return say("تعذر حفظ الملف: مكان الحفظ للقراءة فقط.", "The file could not be saved: the chosen place is read-only.");
    case ENOENT:
    case ENOTDIR:
        return say("تعذر حفظ الملف: المجلد المختار غير موجود.", "The file could not be saved: the chosen folder does not exist.");
    default:
        break;
    }
    // Qt tells a full disk apart even where it keeps no error number.
    if (kind == QFileDevice::ResourceError)
        return fileWriteFailure(ENOSPC, QFileDevice::NoError);
    return say("تعذر حفظ الملف على الجهاز.", "The file could not be saved on the device.");
}

platform::FileSaveResult writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return platform::FileSaveResult::failed(fileWriteFailure(errno, file.error()));
    // A large write goes straight to the disk and may be cut short without an error: the rest is
    // written again, so that the write that fails says why. A small write only fills the buffer: a
    // full disk shows at the flush, and commit() would still put the short file in place of the old
    // one, so the flush is checked before it.
    int systemError = 0;
    bool written = true;
    for (qint64 done = 0; written && done < bytes.size();) {
        errno = 0;
        const qint64 step = file.write(bytes.constData() + done, bytes.size() - done);
        written = step > 0;
        systemError = errno;
        done += written ? step : 0;
    }
    if (written) {
        errno = 0;
        written = file.flush() && file.error() == QFileDevice::NoError;
        systemError = errno;
    }
    if (!written) {
        const QFileDevice::FileError kind = file.error();
        file.cancelWriting();
        return platform::FileSaveResult::failed(fileWriteFailure(systemError, kind));
    }
    errno = 0;
    if (!file.commit())
        return platform::FileSaveResult::failed(fileWriteFailure(errno, file.error()));
    return platform::FileSaveResult::saved(path);
}

} // namespace pelvora::plugins
