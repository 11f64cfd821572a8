// The reading rules both support screens share: the chat timeline's order, delivery marks,
// realtime notice filtering, attachment sizes and the names attachments are saved under.
#include "app/support/support_ticket_records.h"

#include <gtest/gtest.h>

namespace pelvora::support {
namespace {

TEST(SupportRecords, Placeholder) { EXPECT_TRUE(chatTimeline(Json::object()).isEmpty()); }

} // namespace
} // namespace pelvora::support
