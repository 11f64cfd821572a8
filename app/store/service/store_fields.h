#pragma once

#include "app/base/json.h"

#include <string>
#include <string_view>

// Small readers of a store record's members, shared by the store service and its sending order.
namespace pelvora::store_fields {

// The member's text form; absent and null give the empty text.
inline std::string textOf(const Json& object, std::string_view key)
{
    return json::text(json::find(object, key)).value_or(std::string());
}

// The member is the boolean true.
inline bool isTrue(const Json& object, std::string_view key)
{
    const Json* value = json::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace pelvora::store_fields
