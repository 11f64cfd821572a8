#include "app/api/api_exception.h"

#include "app/core/app_localizer.h"
#include "app/core/error_message_service.h"

namespace pelvora {

ApiException::ApiException(QString message, int status)
    : text(std::move(message)), code(status), form(("Exception: " + text).toStdString())
{
}

ApiException ApiException::ofKind(const QString& textKey, int status)
{
    ApiException error;
    error.key = textKey;
    error.code = status;
    error.form = ("Exception: " + ErrorMessageService::keyedForm(textKey)).toStdString();
    return error;
}

ApiException ApiException::withoutMessage(int status)
{
    return ofKind(ErrorMessageService::emptyErrorKey(), status);
}

QString ApiException::message() const
{
    return key ? AppLocalizer::serviceText(*key) : text;
}

} // namespace pelvora
