/*
 * A one-shot timer started on construction puts up a snack bar if the notice outlives the delay,
 * and the destructor takes it down.
 */
#include "app/core/widgets/file_preparation.h"

#include "app/base/clock_timer.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"

namespace pelvora {

FilePreparationNotice::FilePreparationNotice(QPointer<QWidget> where)
    : context(std::move(where)), timer(std::make_unique<ClockTimer>()), shown(std::make_shared<bool>(false))
{
    timer->setSingleShot(true);
    // Captures the guarded pointer and the shared flag rather than `this`; the flag tells the
    // destructor whether a snack bar was put up by this notice.
    QObject::connect(timer.get(), &ClockTimer::timeout, [context = context, shown = shown] {
        if (!context)
            return;
        const AppLocalizer texts = AppLocalizer::of(context);
        // Kept until the file is ready: the end of the work takes it away.
        AlertHost::showSnack(context, texts.text(QStringLiteral("جارٍ تجهيز الملف…"), QStringLiteral("Preparing the file…")),
                             std::chrono::minutes(10));
        *shown = true;
    });
    timer->start(kDelay);
}

FilePreparationNotice::~FilePreparationNotice()
{
    timer->stop();
    if (*shown && context)
        AlertHost::hideSnack(context);
}

} // namespace pelvora
