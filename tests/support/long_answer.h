#pragma once

#include "app/base/json.h"

#include "support/fake_service.h"

namespace pelvora::test {

// A long answer as the service sends it, but not compressed: the fake service would spend seconds
// squeezing megabytes (it compresses only a bare "application/json").
inline FakeResponse longAnswer(const Json& body)
{
    return FakeResponse::bytes(QByteArray::fromStdString(json::compact(body)), "application/json; charset=utf-8");
}

} // namespace pelvora::test
