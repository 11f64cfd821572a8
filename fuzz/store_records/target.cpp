#include "app/base/json.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"
#include "fuzz_support.h"

#include <cstdlib>

using namespace pelvora;

// The store's records as the service sends them and the queue keeps them: a snapshot (the
// "snapshot" member, else the whole object) and the queued operations ("operations"), each
// applied on its own and then all in turn on one working copy; then the queue put in its sending
// order and replayed on the snapshot as the store does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Json> input = json::parse(fuzzText(data, size));
    if (!input || !input->is_object())
        return 0;
    const Json* wrapped = json::find(*input, "snapshot");
    const Json snapshot = wrapped && wrapped->is_object() ? *wrapped : *input;
    const Json* queued = json::find(*input, "operations");
    const Json operations = queued ? *queued : Json::array();
    StoreLocalRules::summaryFor(snapshot);
    const Json list = StoreLocalRules::list(operations);
    Json replayed = snapshot;
    for (const Json& operation : list) {
        Json working = snapshot;
        try {
            StoreLocalRules::applyLocalOperationInPlace(working, operation);
        } catch (const StoreStateError&) {
            // A refused change leaves the snapshot as it was.
            if (working != snapshot)
                std::abort();
        }
        try {
            StoreLocalRules::applyLocalOperationInPlace(replayed, operation);
        } catch (const StoreStateError&) {
        }
    }
    StoreLocalRules::summaryFor(replayed);

    // Every operation once, lower priorities first.
    const Json sorted = StoreManagementService::sortedForSync(operations);
    if (sorted.size() != list.size())
        std::abort();
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (StoreManagementService::syncPriority(sorted[i - 1]) > StoreManagementService::syncPriority(sorted[i]))
            std::abort();
    }
    try {
        StoreManagementService::replayPendingOperations(snapshot, operations);
    } catch (const StoreStateError&) {
    }
    return 0;
}
