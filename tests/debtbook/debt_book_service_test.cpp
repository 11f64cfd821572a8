/*
 * Drives a debt book service through a fixture that keeps its preferences, secure storage and
 * server as fakes. Tests seed the book and the queue of pending operations straight into
 * preferences under the user's keys, run an edit or a sync, then read the result back through the
 * service or as raw stored text. Edits change the book and append an operation to the queue; a
 * sync posts that queue and drops what the answer acknowledges. Timestamps can be compared exactly
 * because the clock is set by hand. Tests about overlapping calls hold one server answer back
 * until another call has finished.
 */
#include "app/debtbook/debt_book_service.h"

#include "api/service_test_fixture.h"
#include "app/base/crypto.h"
#include "app/base/iso_time.h"
#include "app/auth/encrypted_value_envelope.h"
#include "support/held_answer.h"

#include <openssl/evp.h>

#include <functional>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::FakeResponse;

// Matches the numeric id 7 that SetUp signs in with, and ends both preference keys.
const QString kUser = QStringLiteral("7");
// 2025-04-02 09:30:05.250, later than the March dates in the seeded books, so an edit made at this
// time becomes the newest activity.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 4 / 2) + 9h + 30min + 5s + 250ms);
// Has to stay below kNow: namespace-scope objects in one source file are initialised from top to
// bottom.
const std::string kNowText = isoLocal(kNow);

// A book as the service sends it: customer 17 owes 100 (one entry), customer 18 has no clientRef
// and no entries.
Json serviceBook()
{
    // Ids and amounts are whole numbers here, while locally written records carry float amounts.
    // "tier" is a field that local edits do not write, so its presence or absence shows whether a
    // record came straight from the service or was rebuilt by an edit.
    return Json{
        {"customers", Json::array({Json{{"id", 17}, {"clientRef", "c17"}, {"fullName", "Sara"}, {"phone", "0599111222"},
                                        {"totalDebt", 100}, {"totalPaid", 0}, {"balance", 100},
                                        {"lastEntryAt", "2025-03-01T10:00:00.000"}, {"tier", "gold"}},
                                   Json{{"id", 18}, {"fullName", "Omar"}, {"balance", 0}}})},
        {"entries", Json::array({Json{{"id", 500}, {"customerId", 17}, {"type", "debt"}, {"amount", 100},
                                      {"note", ""}, {"occurredAt", "2025-03-01T10:00:00.000"}}})},
        {"summary", {{"customersCount", 2}, {"totalDebt", 100}}},
        {"syncedAt", "2025-03-01T10:00:01Z"},
    };
}

// Returns the keys in the map's own iteration order, so comparing the list checks the order of the
// fields as well as their presence. Expected lists such as opId, entity, type are not alphabetical
// and match only if insertion order is kept.
QStringList keysOf(const Json& map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// An absent field and an empty one both give an empty string, so a check that a value was really
// made has to test isEmpty().
QString text(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }

// The second reader of a stored value: the envelope's fields opened with OpenSSL's EVP calls.
std::optional<Json> openWithOpenSsl(const QString& stored, const QByteArray& key)
{
    const Json envelope = Json::parse(stored.toStdString());
    // at() throws on an absent name, so an envelope that lacks a field ends the test with an
    // exception instead of passing on empty bytes.
    auto field = [&](const char* name) {
        return QByteArray::fromBase64(QByteArray::fromStdString(envelope.at(name).get<std::string>()));
    };
    const QByteArray nonce = field("nonce");
    const QByteArray sealed = field("cipherText");
    QByteArray tag = field("mac");
    // GCM does not pad, so the plain text is exactly as long as the cipher text and no spare block
    // is needed.
    QByteArray plain(sealed.size(), '\0');
    int written = 0;
    int last = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* nonceBytes = reinterpret_cast<const unsigned char*>(nonce.constData());
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // The chain stops at the first call that fails. The tag has to be set before
    // EVP_DecryptFinal_ex, because that call compares it; until then the bytes in plain are
    // decrypted but not authenticated. The key must have 32 bytes, which the calling test asserts
    // first.
    const bool opened = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, keyBytes, nonceBytes) == 1
                        && EVP_DecryptUpdate(ctx, out, &written, reinterpret_cast<const unsigned char*>(sealed.constData()),
                                             int(sealed.size())) == 1
                        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data()) == 1
                        && EVP_DecryptFinal_ex(ctx, out + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // 12 bytes is the nonce length EVP uses for GCM when no other is set. The context is already
    // freed here, so neither return leaks it.
    if (!opened || nonce.size() != 12)
        return std::nullopt;
    return Json::parse(plain.toStdString());
}

// Drops the result of a Json task so that edits with and without a result fit the same
// std::function type in a table. The task is taken by value, which lets the coroutine frame own it
// until it finishes.
QCoro::Task<void> asVoid(QCoro::Task<Json> task) { co_await std::move(task); }

// GoogleTest builds a new fixture for each test, so the service member starts fresh there. Loops
// inside one test share the service and the stores, and have to reseed or clear them on each
// round.
class DebtBookServiceTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // Tests expect kNowText to the millisecond, so time may move only where a test calls
        // Clock::advance.
        Clock::set(kNow);
        signIn(QStringLiteral("t1"), Json{{"id", 7}, {"username", "merchant"}});
    }

    // Writes the book without going through the service, so no operation is queued and nothing is
    // recomputed. By default it is sealed under the service's own key entry; with plain set it is
    // stored as readable compact JSON.
    void putBook(const Json& book, bool plain = false)
    {
        const QString value = plain ? QString::fromStdString(json::compact(book))
                                    : await(EncryptedValueCodec(DebtBookService::kKeyEntry).encode(book));
        fakes.preferences->setString(DebtBookService::kSnapshotPrefix + kUser, value);
    }
    // Replaces the whole queue and leaves the book alone. The operations need not match any change
    // in the book.
    void putQueue(const Json& operations)
    {
        fakes.preferences->setString(DebtBookService::kQueuePrefix + kUser,
                                     await(EncryptedValueCodec(DebtBookService::kKeyEntry).encode(operations)));
    }
    // Gives the raw text, still sealed, or nothing if the preference does not exist. That tells a
    // queue that was removed or never written from one stored as an empty array, which queue()
    // cannot do.
    std::optional<QString> stored(const QString& prefix) const { return fakes.preferences->getString(prefix + kUser); }

    Json book() { return await(service.getSnapshot(kUser)); }
    Json queue() { return await(service.getPendingOperations(kUser)); }
    // Looks up by the service's own matching rule, so an id and a client reference both work.
    // Returns a null Json when no customer matches, which the deletion case tests for.
    Json customer(const QString& ref)
    {
        // Kept in a local variable because the loop walks references into it; a temporary indexed
        // in the loop header would be destroyed before the first pass.
        const Json read = book();
        for (const Json& c : read["customers"])
            if (DebtBookService::matchesRef(c, ref))
                return c;
        return Json();
    }

    // Three queued operations with the ids o1, o2, o3.
    void queueThree()
    {
        // The operations below carry little more than an opId, as the sync tests only look at
        // which ids are acknowledged. The book is seeded too, so that a test can tell whether it
        // was kept or replaced.
        putBook(serviceBook());
        putQueue(Json::array({Json{{"opId", "o1"}, {"entity", "customer"}}, Json{{"opId", "o2"}, {"entity", "entry"}},
                              Json{{"opId", "o3"}, {"entity", "entry"}}}));
    }

    DebtBookService service;
};

// ---- reading ------------------------------------------------------------------------------------

TEST_F(DebtBookServiceTest, ReadingNormalisesRemainingAmounts)
{
    // With nothing stored, reading gives an empty book with a zero remaining total and no
    // syncedAt, not an error.
    const Json empty = book();
    EXPECT_EQ(empty, (Json{{"customers", Json::array()}, {"entries", Json::array()},
                           {"summary", {{"totalRemainingAmount", 0.0}}}}));
    EXPECT_TRUE(queue().empty());

    // Covers each source of remainingAmount: customer 1 takes it from balance (12.5), customer 2
    // has neither field and gets 0, customer 3 keeps its own 4 although balance says 9. The text
    // element is not a map and is dropped, which leaves three customers.
    putBook(Json{{"customers", Json::array({Json{{"id", 1}, {"balance", 12.5}}, Json{{"id", 2}},
                                            Json{{"id", 3}, {"remainingAmount", 4}, {"balance", 9}}, "not a map"})},
                 {"summary", {{"totalBalance", 16.5}, {"extra", "kept"}}},
                 {"other", 1}});
    const Json read = book();
    ASSERT_EQ(read["customers"].size(), 3u);
    EXPECT_EQ(read["customers"][0]["remainingAmount"], 12.5);
    EXPECT_EQ(read["customers"][1]["remainingAmount"], 0.0);
    EXPECT_EQ(read["customers"][2]["remainingAmount"], 4.0);
    // 4 and 4.0 compare equal as JSON numbers, so the conversion to float needs a check of its
    // own.
    EXPECT_TRUE(read["customers"][2]["remainingAmount"].is_number_float());
    // Unknown fields inside the summary survive, whereas unknown fields at the top level, such as
    // "other" below, are left out.
    EXPECT_EQ(read["summary"], (Json{{"totalBalance", 16.5}, {"extra", "kept"}, {"totalRemainingAmount", 16.5}}));
    EXPECT_FALSE(read.contains("syncedAt"));
    EXPECT_FALSE(read.contains("other"));
}

TEST_F(DebtBookServiceTest, StoredBookAndQueueAreEnvelopesThatOpenSslOpens)
{
    // The first edit on empty stores, so it also has to create the key that is read back below.
    await(service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("Sam"), QString(), QString()));

    // The key is held in secure storage as Base64 text; AES-256 needs 32 bytes once decoded.
    const QByteArray key = QByteArray::fromBase64(fakes.secureStorage->entries.value(DebtBookService::kKeyEntry).toLatin1());
    ASSERT_EQ(key.size(), 32);
    for (const QString& prefix : {DebtBookService::kSnapshotPrefix, DebtBookService::kQueuePrefix}) {
        const std::optional<QString> text = stored(prefix);
        ASSERT_TRUE(text) << prefix.toStdString();
        // Field order and the compact spelling checked below are part of the stored format, so a
        // changed serialiser shows up here even if the service can still read its own output.
        EXPECT_EQ(keysOf(Json::parse(text->toStdString())),
                  (QStringList{"v", "alg", "nonce", "cipherText", "mac"}));
        EXPECT_TRUE(text->startsWith(QStringLiteral("{\"v\":1,\"alg\":\"AES-256-GCM\",")));
        const std::optional<Json> plain = openWithOpenSsl(*text, key);
        ASSERT_TRUE(plain) << prefix.toStdString();
        // The two values have different shapes: the book is a map, the queue an array of
        // operations.
        if (prefix == DebtBookService::kSnapshotPrefix)
            EXPECT_EQ((*plain)["customers"][0]["fullName"], "Sam");
        else
            EXPECT_EQ((*plain)[0]["type"], "upsert");
    }
}

TEST_F(DebtBookServiceTest, PlainBookIsReadAsItIsAndEncryptedAtTheNextWrite)
{
    // Stored as readable JSON, without an envelope.
    putBook(serviceBook(), true);
    const QString plain = *stored(DebtBookService::kSnapshotPrefix);
    EXPECT_EQ(book()["customers"][0]["tier"], "gold");
    // Reading must not write: the text is still the same after book(), and only the edit below
    // turns it into an envelope.
    EXPECT_EQ(*stored(DebtBookService::kSnapshotPrefix), plain);

    await(service.upsertCustomerLocally(kUser, QStringLiteral("18"), QStringLiteral("Omar"), QString(), QString()));
    EXPECT_TRUE(EncryptedValueCodec::isEncryptedPayload(*stored(DebtBookService::kSnapshotPrefix)));
    // Both customers are still there, so the edit started from the plain book and did not treat it
    // as unreadable.
    EXPECT_EQ(book()["customers"].size(), 2u);
}

TEST_F(DebtBookServiceTest, BookThatDoesNotAuthenticateReadsEmptyAndIsReplacedByTheNextEdit)
{
    putBook(serviceBook());
    Json envelope = Json::parse(stored(DebtBookService::kSnapshotPrefix)->toStdString());
    QByteArray mac = QByteArray::fromBase64(QByteArray::fromStdString(envelope["mac"].get<std::string>()));
    // Flipping one bit always gives a different byte, so the tag is wrong while the nonce and
    // cipher text stay intact. The envelope still parses and fails only at authentication.
    mac[0] = char(mac[0] ^ 1);
    envelope["mac"] = mac.toBase64().toStdString();
    // Written directly, because putBook would seal the book again with a matching tag.
    fakes.preferences->setString(DebtBookService::kSnapshotPrefix + kUser, QString::fromStdString(envelope.dump()));

    EXPECT_TRUE(book()["customers"].empty());
    await(service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("New"), QString(), QString()));
    const Json after = book();
    // One customer, not three: the edit started from an empty book, so Sara and Omar are gone from
    // the stored copy.
    ASSERT_EQ(after["customers"].size(), 1u);
    EXPECT_EQ(after["customers"][0]["fullName"], "New");
    EXPECT_TRUE(after["entries"].empty());
}

// ---- local edits --------------------------------------------------------------------------------

TEST_F(DebtBookServiceTest, EachEditQueuesItsOperationWithTheFieldsInOrder)
{
    putBook(serviceBook());
    // Filled by earlier cases and used by later ones, so the order of the table matters. The
    // lambdas capture by reference and see the value at the time they run, not at the time the
    // table is built.
    QString localCustomer;
    QString localEntry;
    // edit runs first, then the newest operation is compared with keys and handed to check. An
    // edit may also test the record the service returned.
    struct Case {
        const char* name;
        std::function<void()> edit;
        QStringList keys;
        std::function<void(const Json& operation)> check;
    };
    // For customers the service does not know yet. Those it knows have serverId right after
    // clientRef.
    const QStringList upsertKeys{"opId", "entity", "type", "clientRef", "fullName", "phone", "notes", "updatedAt"};
    const std::vector<Case> cases{
        {"new customer",
         [&] {
             // No reference means a new customer. The spaces around the three texts are there to
             // be trimmed; check expects "Lina", "0599" and "n".
             const Json record = await(service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("  Lina "),
                                                                     QStringLiteral(" 0599 "), QStringLiteral("n ")));
             localCustomer = text(record, "id");
             EXPECT_EQ(keysOf(record), (QStringList{"id", "clientRef", "fullName", "phone", "notes", "totalDebt",
                                                    "totalPaid", "balance", "remainingAmount", "createdAt", "updatedAt"}));
             // Until the service assigns an id, a record's id is "local:" followed by its
             // clientRef. Later cases rely on this form to address it.
             EXPECT_EQ(localCustomer, "local:" + text(record, "clientRef"));
             EXPECT_EQ(record["totalDebt"], 0.0);
             EXPECT_EQ(record["createdAt"], kNowText);
         },
         upsertKeys,
         [&](const Json& op) {
             EXPECT_EQ(op["fullName"], "Lina");
             EXPECT_EQ(op["phone"], "0599");
             EXPECT_EQ(op["notes"], "n");
             EXPECT_EQ("local:" + text(op, "clientRef"), localCustomer);
             EXPECT_EQ(op["updatedAt"], kNowText);
         }},
        {"unmatched local reference",
         [&] { await(service.upsertCustomerLocally(kUser, QStringLiteral("local:X1"), QStringLiteral("X"), {}, {})); },
         upsertKeys,
         [&](const Json& op) {
             // A local reference that matches nobody is not refused: the customer is created under
             // it, with the prefix removed for clientRef.
             EXPECT_EQ(op["clientRef"], "X1");
             EXPECT_EQ(customer(QStringLiteral("X1"))["id"], "local:X1");
         }},
        {"service customer",
         [&] {
             const Json record = await(service.upsertCustomerLocally(kUser, QStringLiteral("17"), QStringLiteral("Sara A"),
                                                                     QString(), QString()));
             // The book keeps the id as the number 17, while the operation carries it as the text
             // "17" in serverId.
             EXPECT_EQ(record["id"], 17);
             EXPECT_EQ(record["remainingAmount"], 100.0);
             EXPECT_FALSE(record.contains("tier"));
         },
         {"opId", "entity", "type", "clientRef", "serverId", "fullName", "phone", "notes", "updatedAt"},
         [&](const Json& op) {
             EXPECT_EQ(op["clientRef"], "c17");
             EXPECT_EQ(op["serverId"], "17");
         }},
        {"service customer without clientRef",
         [&] { await(service.upsertCustomerLocally(kUser, QStringLiteral("18"), QStringLiteral("Omar"), {}, {})); },
         {"opId", "entity", "type", "clientRef", "serverId", "fullName", "phone", "notes", "updatedAt"},
         [&](const Json& op) {
             // Customer 18 came without a clientRef, so the edit makes one. It has to be stored in
             // the book as well, or the second edit would send a different reference for the same
             // customer.
             const QString made = text(op, "clientRef");
             EXPECT_FALSE(made.isEmpty());
             EXPECT_EQ(text(customer(QStringLiteral("18")), "clientRef"), made);
             // Queues one more operation from inside the check. The loop counts the queue again
             // before each case, so its expected growth by one still holds.
             await(service.upsertCustomerLocally(kUser, QStringLiteral("18"), QStringLiteral("Omar"), {}, {}));
             EXPECT_EQ(text(queue().back(), "clientRef"), made);
         }},
        {"entry for a service customer",
         [&] {
             // The customer is named by its clientRef here, yet the entry is stored under the
             // service id "17".
             const Json entry = await(service.addEntryLocally(kUser, QStringLiteral("c17"), QStringLiteral("payment"),
                                                              QStringLiteral(" cash "), 40));
             EXPECT_EQ(keysOf(entry), (QStringList{"id", "clientRef", "customerId", "type", "amount", "note",
                                                   "occurredAt", "createdAt", "updatedAt", "metadata"}));
             EXPECT_EQ(entry["customerId"], "17");
             EXPECT_EQ(entry["metadata"], (Json{{"source", "offline_local"}}));
             // The new entry stands ahead of entry 500 from March.
             EXPECT_EQ(book()["entries"][0]["id"], entry["id"]);
         },
         {"opId", "entity", "type", "clientRef", "customerId", "customerClientRef", "entryType", "amount", "note",
          "occurredAt"},
         [&](const Json& op) {
             EXPECT_EQ(op["customerId"], "17");
             EXPECT_EQ(op["customerClientRef"], "c17");
             EXPECT_EQ(op["entryType"], "payment");
             EXPECT_EQ(op["amount"], 40.0);
             EXPECT_EQ(op["note"], "cash");
         }},
        {"entry for a local customer",
         [&] {
             // This customer has no service id yet, so the operation carries only
             // customerClientRef and leaves customerId out.
             const Json entry = await(service.addEntryLocally(kUser, localCustomer, QStringLiteral("debt"), {}, 25));
             localEntry = text(entry, "id");
             EXPECT_EQ(text(entry, "customerId"), localCustomer);
         },
         {"opId", "entity", "type", "clientRef", "customerClientRef", "entryType", "amount", "note", "occurredAt"},
         [&](const Json& op) { EXPECT_EQ("local:" + text(op, "customerClientRef"), localCustomer); }},
        {"service entry update",
         [&] {
             const Json entry = await(service.updateEntryLocally(kUser, QStringLiteral("500"), QStringLiteral("debt"),
                                                                 QStringLiteral("fixed"), 120));
             EXPECT_EQ(keysOf(entry), (QStringList{"id", "customerId", "type", "amount", "note", "occurredAt", "updatedAt"}));
             // An update moves occurredAt to the current time; the entry was seeded with a date in
             // March.
             EXPECT_EQ(entry["occurredAt"], kNowText);
         },
         {"opId", "entity", "type", "clientRef", "serverId", "entryType", "amount", "note", "occurredAt"},
         [&](const Json& op) {
             // The seeded entry has no clientRef, so one is made for the operation, though the
             // returned record does not show it.
             EXPECT_FALSE(text(op, "clientRef").isEmpty());
             EXPECT_EQ(op["serverId"], "500");
             EXPECT_EQ(op["amount"], 120.0);
         }},
        {"local entry of a local customer deleted",
         [&] { await(service.deleteEntryLocally(kUser, localEntry)); },
         {"opId", "entity", "type", "clientRef"},
         [&](const Json& op) { EXPECT_EQ("local:" + text(op, "clientRef"), localEntry); }},
        {"service entry deleted",
         [&] { await(service.deleteEntryLocally(kUser, QStringLiteral("500"))); },
         {"opId", "entity", "type", "serverId", "customerId"},
         [&](const Json& op) { EXPECT_EQ(op["customerId"], "17"); }},
        {"service customer deleted",
         [&] { await(service.deleteCustomerLocally(kUser, QStringLiteral("local:c17"))); },
         {"opId", "entity", "type", "clientRef", "serverId"},
         [&](const Json& op) {
             // The edit named the customer as "local:c17", which finds customer 17 through its
             // clientRef although its id is a service id.
             EXPECT_EQ(op["clientRef"], "c17");
             EXPECT_TRUE(customer(QStringLiteral("17")).is_null());
             // Entry 500 was deleted in the case before, so the payment added earlier with
             // customerId "17" is what this loop would catch if entries outlived their customer.
             const Json read = book();
             for (const Json& entry : read["entries"])
                 EXPECT_NE(text(entry, "customerId"), "17");
         }},
    };

    QSet<QString> opIds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also the index of the operation the edit is about to append. The assertion on the size
        // has to come before that index is used.
        const size_t before = queue().size();
        c.edit();
        const Json operations = queue();
        ASSERT_EQ(operations.size(), before + 1);
        const Json& op = operations[before];
        EXPECT_EQ(keysOf(op), c.keys);
        // The id has to be a random (version 4) UUID; the set then shows that no two cases share
        // one.
        EXPECT_EQ(QUuid::fromString(text(op, "opId")).version(), QUuid::Random);
        EXPECT_FALSE(opIds.contains(text(op, "opId")));
        opIds.insert(text(op, "opId"));
        c.check(op);
    }
    // Only the operation at index before is collected per case, so the extra one queued for
    // customer 18 does not count.
    EXPECT_EQ(opIds.size(), qsizetype(cases.size()));
}

TEST_F(DebtBookServiceTest, RebuildRecomputesTotalsOrderAndTimes)
{
    putBook(serviceBook());
    const Json a = await(service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("Paid up"), {}, {}));
    const QString ref = text(a, "id");
    Clock::advance(1s);
    // Times from here on: debt 100 at +1 s, payment 30 and refund 5 at +2 s, payment 70 at +3 s.
    await(service.addEntryLocally(kUser, ref, QStringLiteral("debt"), {}, 100));
    Clock::advance(1s);
    await(service.addEntryLocally(kUser, ref, QStringLiteral("payment"), {}, 30));
    // A type other than debt and payment: its 5 enters neither total, which is why the customer
    // ends at 100 owed and 100 paid.
    await(service.addEntryLocally(kUser, ref, QStringLiteral("refund"), {}, 5));
    Clock::advance(1s);
    await(service.addEntryLocally(kUser, ref, QStringLiteral("payment"), {}, 70));
    const std::string last = isoLocal(Clock::now());

    const Json after = book();
    QStringList names;
    for (const Json& c : after["customers"]) {
        names.append(text(c, "fullName"));
        // Rebuilding stamps each customer with the time of the last edit, including Sara and Omar,
        // whom no edit touched.
        EXPECT_EQ(c["updatedAt"], last);
    }
    // Sara still owes and comes first; among the settled the newest activity leads.
    EXPECT_EQ(names, (QStringList{"Sara", "Paid up", "Omar"}));
    const Json paidUp = customer(ref);
    EXPECT_EQ(paidUp["totalDebt"], 100.0);
    EXPECT_EQ(paidUp["totalPaid"], 100.0);
    EXPECT_EQ(paidUp["balance"], 0.0);
    EXPECT_EQ(paidUp["lastEntryAt"], last);
    // Sara's 100 and the settled customer's 100 make totalDebt 200; less the 100 paid, 100
    // remains, all of it Sara's, hence one open customer.
    EXPECT_EQ(after["summary"], (Json{{"customersCount", 3}, {"openCustomersCount", 1}, {"totalDebt", 200.0},
                                      {"totalPaid", 100.0}, {"totalBalance", 100.0}, {"totalRemainingAmount", 100.0}}));
    EXPECT_EQ(after["syncedAt"], last);

    // Deleting Sara's only entry leaves her totals at 0 and her last activity as it was.
    await(service.deleteEntryLocally(kUser, QStringLiteral("500")));
    const Json sara = customer(QStringLiteral("17"));
    EXPECT_EQ(sara["totalDebt"], 0.0);
    EXPECT_EQ(sara["lastEntryAt"], "2025-03-01T10:00:00.000");

    // Deleting a customer drops its entries and its totals from the summary.
    await(service.deleteCustomerLocally(kUser, ref));
    // Sara's entry was deleted above, so the entries of this customer were the only ones left.
    EXPECT_TRUE(book()["entries"].empty());
    EXPECT_EQ(book()["summary"]["totalDebt"], 0.0);
    EXPECT_EQ(book()["summary"]["customersCount"], 2);
}

// A customer's entries count whether they name it by its id or by its local reference (entries
// made before the service gave it one), in a short book and in one long enough to be rebuilt apart.
TEST_F(DebtBookServiceTest, RebuildCountsEntriesByEitherNameInShortAndLongBooks)
{
    // Two customers in the first round, 802 in the second; both have to give the same figures for
    // Sara.
    for (const int others : {0, 800}) {
        SCOPED_TRACE(others);
        Json book0 = serviceBook();
        // This payment names its customer as "local:c17", while the seeded entry and the customer
        // itself use 17.
        book0["entries"].push_back(Json{{"id", "local:e1"}, {"clientRef", "e1"}, {"customerId", "local:c17"}, {"type", "payment"},
                                        {"amount", 40}, {"occurredAt", "2025-03-02T10:00:00.000"}});
        for (int n = 0; n < others; ++n)
            book0["customers"].push_back(Json{{"id", 1000 + n}, {"fullName", "Other " + std::to_string(n)}, {"balance", 0}});
        putBook(book0);
        await(service.addEntryLocally(kUser, QStringLiteral("17"), QStringLiteral("debt"), {}, 15));
        const Json sara = customer(QStringLiteral("17"));
        // 100 seeded plus 15 added makes 115. The payment of 40 counts despite its local name and
        // leaves 75; if it were missed, 115 would remain.
        EXPECT_EQ(sara["totalDebt"], 115.0);
        EXPECT_EQ(sara["totalPaid"], 40.0);
        EXPECT_EQ(sara["remainingAmount"], 75.0);
        EXPECT_EQ(sara["lastEntryAt"], kNowText);
        const Json after = book();
        // Asserted before the fixed indexes below are used.
        ASSERT_EQ(after["customers"].size(), size_t(2 + others));
        // Sara still owes and leads; the others keep the book's order after Omar.
        EXPECT_EQ(text(after["customers"][0], "fullName"), "Sara");
        EXPECT_EQ(text(after["customers"][1], "fullName"), "Omar");
        if (others > 0) {
            // With 800 others, index 801 holds "Other 799": customers that tie in the ordering
            // keep their relative places.
            EXPECT_EQ(text(after["customers"][others + 1], "fullName"), "Other " + QString::number(others - 1));
        }
        EXPECT_EQ(after["summary"]["totalDebt"], 115.0);
    }
}

TEST_F(DebtBookServiceTest, UnknownReferencesFailWithTheArabicMessageAndStoreNothing)
{
    Json seeded = serviceBook();
    // An entry without id or clientRef: an empty reference must not reach it.
    seeded["entries"].push_back(Json{{"customerId", 18}, {"type", "debt"}, {"amount", 5}});
    putBook(seeded);
    // Taken as sealed text, so even a rewrite of the same content under a new nonce would show as
    // a difference.
    const QString before = *stored(DebtBookService::kSnapshotPrefix);
    struct Case {
        const char* name;
        // Returns the task without awaiting it, so the failure surfaces inside the try block
        // below.
        std::function<QCoro::Task<void>()> edit;
        QString message;
    };
    // "local:c18" must fail although customer 18 exists, because that customer has no clientRef.
    // 99 and 501 match no id in the book.
    const std::vector<Case> cases{
        {"delete customer", [&] { return service.deleteCustomerLocally(kUser, QStringLiteral("99")); },
         DebtBookService::kCustomerNotFound},
        {"delete customer, empty", [&] { return service.deleteCustomerLocally(kUser, QString()); },
         DebtBookService::kCustomerNotFound},
        {"add entry", [&] { return asVoid(service.addEntryLocally(kUser, QStringLiteral("local:c18"), "debt", {}, 1)); },
         DebtBookService::kCustomerNotFound},
        {"update entry", [&] { return asVoid(service.updateEntryLocally(kUser, QStringLiteral("501"), "debt", {}, 1)); },
         DebtBookService::kEntryNotFound},
        {"update entry, empty", [&] { return asVoid(service.updateEntryLocally(kUser, QString(), "debt", {}, 1)); },
         DebtBookService::kEntryNotFound},
        {"delete entry, empty", [&] { return service.deleteEntryLocally(kUser, QString()); },
         DebtBookService::kEntryNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the not-found error is caught, as its message is compared; any other exception
        // leaves the loop and fails the test.
        try {
            await(c.edit());
            ADD_FAILURE() << "no error";
        } catch (const DebtBookRecordNotFound& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(*stored(DebtBookService::kSnapshotPrefix), before);
        // The queue entry must not exist at all; an empty stored queue would fail here too.
        EXPECT_FALSE(stored(DebtBookService::kQueuePrefix));
    }
}

TEST_F(DebtBookServiceTest, AmountThatIsNotFiniteQueuesNothingAndKeepsTheBook)
{
    putBook(serviceBook());
    const QString before = *stored(DebtBookService::kSnapshotPrefix);
    // JSON has no number for NaN or infinity, so such an amount could not be stored or sent as
    // given. It has to fail before either the queue or the book is written.
    EXPECT_ANY_THROW(await(service.addEntryLocally(kUser, QStringLiteral("17"), "debt", {}, std::nan(""))));
    EXPECT_ANY_THROW(await(service.updateEntryLocally(kUser, QStringLiteral("500"), "debt", {},
                                                      std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(stored(DebtBookService::kQueuePrefix));
    EXPECT_EQ(*stored(DebtBookService::kSnapshotPrefix), before);
}

TEST_F(DebtBookServiceTest, KeyThatCannotBeStoredFailsTheEditAndLeavesEverything)
{
    // Without a stored key nothing sealed could be opened again, so the edit has to fail and leave
    // no book or operation behind.
    fakes.secureStorage->failWrites(test::FakeSecureStorage::noAnswerError);
    EXPECT_ANY_THROW(await(service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("A"), {}, {})));
    EXPECT_FALSE(stored(DebtBookService::kQueuePrefix));
    EXPECT_FALSE(stored(DebtBookService::kSnapshotPrefix));
    // The lock was released: the next edit runs.
    fakes.secureStorage->recover();
    await(service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("A"), {}, {}));
    // One operation, so the failed attempt did not leave its own in the queue.
    EXPECT_EQ(queue().size(), 1u);
}

// ---- synchronisation ----------------------------------------------------------------------------

TEST_F(DebtBookServiceTest, EmptyQueueOnlyRefreshesAndStampsAMissingSyncTime)
{
    // The time stamp is removed so that the service has to supply one, and "applied" is added to
    // see that it does not end up in the stored book.
    Json answer = serviceBook();
    answer.erase("syncedAt");
    answer["applied"] = Json::array();
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(answer));

    const Json result = await(service.syncPending(ApiService(), kUser)).book;
    // Nothing to send means a single GET and no POST.
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->lastRequest().method, "GET");
    EXPECT_EQ(result["syncedAt"], kNowText);
    // The service's book is taken over as it is, without the rebuild that a local edit does.
    EXPECT_EQ(result["customers"][0]["tier"], "gold");
    // Decoded directly, since reading through the service leaves out unknown top-level fields and
    // would hide a stored "applied".
    const std::optional<Json> kept =
        await(EncryptedValueCodec(DebtBookService::kKeyEntry).decode(stored(DebtBookService::kSnapshotPrefix)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(keysOf(*kept), (QStringList{"customers", "entries", "summary", "syncedAt"}));
}

TEST_F(DebtBookServiceTest, AcknowledgedOperationsLeaveTheQueueAndOnlyAnEmptyQueueTakesTheServiceBook)
{
    // Its customer's name differs from those in the service's book, so the first name alone tells
    // which book was kept.
    const Json local = Json{{"customers", Json::array({Json{{"id", "local:a"}, {"fullName", "Local"}}})},
                            {"syncedAt", "local"}};
    struct Case {
        const char* name;
        Json applied; // null: no "applied" at all
        QStringList left;
    };
    // In "two of three" the last element has an id but no opId, so o2 is not acknowledged and
    // stays. Plain texts are not maps and acknowledge nothing, and neither does an answer without
    // "applied".
    const std::vector<Case> cases{
        {"all", Json::array({Json{{"opId", "o1"}}, Json{{"opId", "o2"}}, Json{{"opId", "o3"}}}), {}},
        {"two of three", Json::array({Json{{"opId", "o3"}}, Json{{"opId", "o1"}}, Json{{"id", "o2"}}}), {"o2"}},
        {"none listed", Json(), {"o1", "o2", "o3"}},
        {"plain texts", Json::array({"o1", "o2", "o3"}), {"o1", "o2", "o3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the round before, so that the count below is 1 in each round.
        server->clear();
        putBook(local);
        putQueue(Json::array({Json{{"opId", "o1"}}, Json{{"opId", "o2"}}, Json{{"opId", "o3"}}}));
        Json answer = serviceBook();
        if (!c.applied.is_null())
            answer["applied"] = c.applied;
        server->on("POST", "/debt-book/sync", FakeResponse::json(answer));

        const Json result = await(service.syncPending(ApiService(), kUser)).book;
        ASSERT_EQ(server->requests().size(), 1);
        // The whole queue goes out in one request, in its stored order.
        EXPECT_EQ(server->lastRequest().json(),
                  (Json{{"operations", Json::array({Json{{"opId", "o1"}}, Json{{"opId", "o2"}}, Json{{"opId", "o3"}}})}}));
        QStringList left;
        for (const Json& op : queue())
            left.append(text(op, "opId"));
        EXPECT_EQ(left, c.left);
        // A queue that becomes empty is removed from preferences, not stored as an empty array.
        EXPECT_EQ(stored(DebtBookService::kQueuePrefix).has_value(), !c.left.isEmpty());
        EXPECT_EQ(result, book());
        // With operations left, the local book stays, because the service's book does not yet
        // contain them.
        EXPECT_EQ(text(result["customers"][0], "fullName"), c.left.isEmpty() ? "Sara" : "Local");
    }
}

TEST_F(DebtBookServiceTest, AppliedOfTheWrongTypeFailsAndChangesNothing)
{
    queueThree();
    Json answer = serviceBook();
    // A map where a list is expected. It would name o1, but the answer as a whole is refused, so
    // all three operations stay.
    answer["applied"] = Json{{"opId", "o1"}};
    server->on("POST", "/debt-book/sync", FakeResponse::json(answer));
    EXPECT_THROW(await(service.syncPending(ApiService(), kUser)), ResponseTypeError);
    EXPECT_EQ(queue().size(), 3u);

    // A server failure has to leave the queue as complete as the malformed answer did.
    server->on("POST", "/debt-book/sync", FakeResponse::json(Json{{"message", "down"}}, 503));
    EXPECT_ANY_THROW(await(service.syncPending(ApiService(), kUser)));
    EXPECT_EQ(queue().size(), 3u);
}

TEST_F(DebtBookServiceTest, OperationQueuedDuringThePostSurvivesAndKeepsTheLocalBook)
{
    queueThree();
    // Acknowledges the three operations that were posted and brings a book without customers, so
    // taking it over by mistake would be plain to see.
    Json answer = Json{{"customers", Json::array()}, {"applied", Json::array({Json{{"opId", "o1"}}, Json{{"opId", "o2"}},
                                                                               Json{{"opId", "o3"}}})}};
    // The answer waits until the edit is stored, however slow the machine.
    test::HeldAnswer held(FakeResponse::json(answer));
    server->on("POST", "/debt-book/sync", held.handler());

    // QCoro tasks start running when called, so the request is on its way before anything awaits
    // it.
    QCoro::Task<DebtBookService::BookAndQueue> sync = service.syncPending(ApiService(), kUser);
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));
    // Finishes while the POST is still unanswered, so the sync must not keep edits locked out
    // during the network call.
    const Json entry = await(service.addEntryLocally(kUser, QStringLiteral("17"), QStringLiteral("debt"), {}, 9));
    held.release();
    const Json result = await(std::move(sync)).book;

    const Json left = queue();
    // Acknowledgement works by opId: the three that were sent go, and the fourth stays because the
    // answer does not name it. Clearing the queue as a whole would lose it.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["clientRef"], entry["clientRef"]);
    EXPECT_EQ(result["entries"][0]["id"], entry["id"]);
    // Both local customers are still there, so the remaining operation kept the service's empty
    // book out.
    EXPECT_EQ(result["customers"].size(), 2u);
}

TEST_F(DebtBookServiceTest, AnOlderSyncAnswerArrivingLastKeepsTheNewerBook)
{
    queueThree();
    const Json applied = Json::array({Json{{"opId", "o1"}}, Json{{"opId", "o2"}}, Json{{"opId", "o3"}}});
    test::HeldAnswer older(FakeResponse::json(
        Json{{"customers", Json::array({Json{{"id", 98}, {"fullName", "Older"}}})}, {"applied", applied}}));
    server->on("POST", "/debt-book/sync", older.handler());
    QCoro::Task<DebtBookService::BookAndQueue> first = service.syncPending(ApiService(), kUser);
    // Waits until the first request has reached the server, so that the handler registered next
    // answers only the second one.
    ASSERT_TRUE(test::waitUntil([&] { return older.arrived(); }));

    server->on("POST", "/debt-book/sync", FakeResponse::json(Json{
        {"customers", Json::array({Json{{"id", 99}, {"fullName", "Newer"}}})}, {"applied", applied}}));
    // Sends the same three operations again, as the first sync has not been answered and the queue
    // is still full.
    await(service.syncPending(ApiService(), kUser));
    older.release();
    await(std::move(first));

    // By the time the older answer arrives the queue is empty, so an empty queue alone cannot be
    // the condition for taking a book; the newer one has to survive.
    ASSERT_EQ(book()["customers"].size(), 1u);
    EXPECT_EQ(book()["customers"][0]["fullName"], "Newer");
    EXPECT_TRUE(queue().empty());
}

TEST_F(DebtBookServiceTest, AnEditMadeWhileTheSnapshotIsFetchedStaysShownAndEditable)
{
    // The book the service had when it answered: without the entry added here meanwhile.
    const struct {
        const char* name;
        bool syncedMeanwhile; // the edit was even sent and acknowledged before the answer came
    } cases[] = {{"the edit is still queued", false}, {"the edit was synchronised meanwhile", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clear();
        putBook(serviceBook());
        // The first round leaves its edit queued, and the second has to start with an empty queue.
        fakes.preferences->remove(DebtBookService::kQueuePrefix + kUser);
        test::HeldAnswer held(FakeResponse::json(serviceBook()));
        server->on("GET", "/debt-book/snapshot", held.handler());
        QCoro::Task<Json> refresh = service.refreshFromServer(ApiService(), kUser);
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));

        const Json entry = await(service.addEntryLocally(kUser, QStringLiteral("17"), QStringLiteral("debt"), {}, 9));
        // The harder case: after this sync the queue is empty again, so only the fact that the
        // book changed since the GET was sent can tell that its answer is out of date.
        if (c.syncedMeanwhile) {
            Json answer = serviceBook();
            // Stands for the entry as the service confirms it: same content and clientRef, but
            // with the service id 501 in place of the local id.
            Json confirmed = entry;
            confirmed["id"] = 501;
            answer["entries"].push_back(confirmed);
            answer["applied"] = Json::array({Json{{"opId", queue()[0]["opId"]}}});
            server->on("POST", "/debt-book/sync", FakeResponse::json(answer));
            await(service.syncPending(ApiService(), kUser));
            ASSERT_TRUE(queue().empty());
        }
        held.release();
        const Json shown = await(std::move(refresh));

        // Once synchronised, the entry is found under 501; before that, under the reference
        // derived from its local record.
        const QString ref = c.syncedMeanwhile ? QStringLiteral("501") : DebtBookService::referenceOf(entry);
        QStringList refs;
        for (const Json& e : shown["entries"])
            refs.append(DebtBookService::referenceOf(e));
        EXPECT_TRUE(refs.contains(ref)) << "the local book stays: " << refs.join(u' ').toStdString();
        // Would throw the not-found error if the late snapshot had removed the entry from the
        // book.
        const Json edited = await(service.updateEntryLocally(kUser, ref, QStringLiteral("debt"), QStringLiteral("fixed"), 12));
        EXPECT_EQ(edited["note"], "fixed");
    }
}

TEST_F(DebtBookServiceTest, EditStartedDuringAReplacementBuildsOnTheNewBook)
{
    putBook(Json{{"customers", Json::array({Json{{"id", "old"}, {"fullName", "Stale"}}})}});
    // A slow keyring: without the turn, the edit would read the old book while the new one is sealed.
    fakes.secureStorage->delay = 50ms;
    // Both tasks are started before either is awaited, so they overlap; the replacement is first
    // in line because it is called first.
    QCoro::Task<void> replace = service.replaceSnapshot(kUser, serviceBook());
    QCoro::Task<Json> edit = service.upsertCustomerLocally(kUser, std::nullopt, QStringLiteral("Fresh"), {}, {});
    await(std::move(replace));
    await(std::move(edit));

    QStringList names;
    const Json after = book();
    for (const Json& c : after["customers"])
        names.append(text(c, "fullName"));
    // Sorted because the test is about which customers exist, not about their order in the book.
    names.sort();
    // No "Stale" means the edit did not start from the old book, and "Fresh" means the replacement
    // did not overwrite the edit.
    EXPECT_EQ(names, (QStringList{"Fresh", "Omar", "Sara"}));
}

} // namespace
} // namespace pelvora
