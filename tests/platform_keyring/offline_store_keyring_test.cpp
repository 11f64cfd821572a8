// The offline card store on the program's own backends: the session keyring holds its key and the
// SQLite preferences its values. scripts/test starts a session keyring when none answers.

#include "app/auth/encrypted_value_envelope.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "plugins/secure_storage/secure_storage_service.h"

#include "tests/support/async.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace pelvora;
using pelvora::test::await;

namespace {

const QString kUser = QStringLiteral("u1");

// A card of the user's own, which the copy always keeps.
VirtualCard ownCard(const QString& barcode)
{
    VirtualCard c;
    c.barcode = barcode;
    c.ownerId = kUser;
    return c;
}

class OfflineStoreOnRealKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run through scripts/test";
        ASSERT_TRUE(dir.isValid());
        platform::Platform::setSecureStorage(keyring);
        platform::Platform::setPreferences(preferences);
    }
    void TearDown() override
    {
        try {
            await(keyring->remove(OfflineCardService::kKeyEntry));
        } catch (const platform::SecureStorageError&) {
        }
        platform::Platform::setPreferences(nullptr);
        platform::Platform::setSecureStorage(nullptr);
    }

    QTemporaryDir dir;
    // A service name of its own, so the suite never touches the application's entries.
    std::shared_ptr<plugins::SecureStorageService> keyring = std::make_shared<plugins::SecureStorageService>(
        QStringLiteral("pelvora-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::shared_ptr<platform::SqlitePreferences> preferences =
        std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite"));
};

} // namespace

TEST_F(OfflineStoreOnRealKeyring, ARedeemIsStoredUnderTheKeyringsKeyAndReadsBackElsewhere)
{
    const OfflineCardService store;
    await(store.cacheCards({ownCard("A"), ownCard("B")}, kUser));
    EXPECT_FALSE(await(store.validateCanQueueRedeem(kUser, 10)).has_value());
    OfflineRedeemQueueEntry entry;
    entry.barcode = "B";
    entry.cardId = "id-B";
    entry.value = 10;
    entry.queuedAt = "2025-03-01T10:00:00.000";
    await(store.enqueueRedeem(kUser, entry.toJson()));
    await(store.markCardUsed("B", "Shop", QStringLiteral("merchant"), kUser));

    const std::optional<QString> key = await(keyring->read(OfflineCardService::kKeyEntry));
    ASSERT_TRUE(key && !key->isEmpty()) << "the key lives in the keyring";

    // Another connection to the file and a codec that reads the keyring itself see the same values.
    platform::SqlitePreferences elsewhere(dir.filePath("pelvora.sqlite"));
    const EncryptedValueCodec codec(OfflineCardService::kKeyEntry);
    const std::optional<QString> cards = elsewhere.getString(OfflineCardService::kCachePrefix + kUser);
    ASSERT_TRUE(cards && EncryptedValueCodec::isEncryptedPayload(*cards));
    const Json list = await(codec.decodeList(cards));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(VirtualCard::fromMap(list[1]).status, CardStatus::used);
    const Json queue = await(codec.decodeList(elsewhere.getString(OfflineCardService::kQueuePrefix + kUser)));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["barcode"], "B");
}
