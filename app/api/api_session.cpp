#include "app/api/api_session.h"

namespace pelvora {
namespace {

ApiSession::Hooks& slot()
{
    static ApiSession::Hooks hooks;
    return hooks;
}

} // namespace

void ApiSession::install(Hooks hooks) { slot() = std::move(hooks); }

const ApiSession::Hooks& ApiSession::hooks() { return slot(); }

std::optional<QString> ApiSession::bearerTokenOf(const std::optional<QString>& authorizationValue)
{
    if (!authorizationValue)
        return std::nullopt;
    const QString value = authorizationValue->trimmed();
    if (!value.startsWith(QLatin1String("Bearer ")))
        return std::nullopt;
    return value.mid(7).trimmed();
}

} // namespace pelvora
