#pragma once

#include <nlohmann/json.hpp>

namespace pelvora {

// Ordered: stored and signed texts are written in a fixed key order, and dump() gives the
// compact text the service expects.
using Json = nlohmann::ordered_json;

} // namespace pelvora
