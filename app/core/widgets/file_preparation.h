#pragma once

#include "app/base/async.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <type_traits>

namespace pelvora {

class ClockTimer;

// While a file is being made, after a moment a snack bar over `context` says so, until the file is
// ready (or its making failed): a short export shows nothing, a long one tells the user that it runs.
class FilePreparationNotice {
public:
    static constexpr std::chrono::milliseconds kDelay{400};

    explicit FilePreparationNotice(QPointer<QWidget> context);
    ~FilePreparationNotice();
    FilePreparationNotice(const FilePreparationNotice&) = delete;
    FilePreparationNotice& operator=(const FilePreparationNotice&) = delete;

private:
    QPointer<QWidget> context;
    std::unique_ptr<ClockTimer> timer;
    std::shared_ptr<bool> shown;
};

// Makes a file (a workbook built and encoded, say: its bytes, or what holds them) on a worker
// thread, so that the window keeps answering, with the notice above over `context`. `make` must own
// or only read what it uses: a plain copy of the data, never a widget. Its error reaches the caller.
template <typename Make>
QCoro::Task<std::invoke_result_t<Make&>> prepareFileOffThread(QPointer<QWidget> context, Make make)
{
    const FilePreparationNotice notice(context);
    co_return co_await onWorkerThread(std::move(make));
}

} // namespace pelvora
