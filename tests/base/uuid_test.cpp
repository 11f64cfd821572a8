/*
 * Checks the form of random version 4 ids and the exact values of name-based version 5 ids. Random
 * ids can be tested by shape and uniqueness alone; name-based ones must give the same text for the
 * same namespace and name.
 */
#include "app/base/uuid.h"

#include <gtest/gtest.h>

#include <QSet>

namespace uuid = pelvora::uuid;

TEST(Uuid, Version4IsRandomLowerCaseWithoutBraces)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = uuid::v4();
        ASSERT_EQ(id.size(), 36) << id.toStdString();
        // The hyphens at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and
        // 12.
        for (int at = 0; at < id.size(); ++at) {
            const QChar c = id.at(at);
            if (at == 8 || at == 13 || at == 18 || at == 23)
                ASSERT_EQ(c, QLatin1Char('-'));
            else
                ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id.toStdString();
        }
        ASSERT_EQ(id.at(14), QLatin1Char('4'));                    // version
        ASSERT_TRUE(QStringLiteral("89ab").contains(id.at(19))); // RFC 4122 variant
        seen.insert(id);
    }
    // A set drops duplicates, so 1000 entries mean that no id came twice.
    EXPECT_EQ(seen.size(), 1000);
}

TEST(Uuid, Version5InTheUrlNamespaceMatchesKnownValues)
{
    // Expected values computed independently with Python's uuid.uuid5(uuid.NAMESPACE_URL, name).
    const struct {
        QString name;
        const char* expected;
    } cases[] = {
        {"https://pelvora.example/", "26125ecb-709f-51ac-ab04-6dcbb1d67c59"},
        {"store-warehouse-import:42:w01:main store", "73ee8ff5-0b08-5dcc-835f-b69d2fb5882e"},
        {"store-invoice-import:7:sale:فاتورة-1", "29780b3e-f654-5b11-9732-1506c4f7406a"}, // UTF-8 name
    };
    for (const auto& c : cases) {
        // The short form must equal the general one with the URL namespace passed in.
        EXPECT_EQ(uuid::v5Url(c.name), QLatin1String(c.expected));
        EXPECT_EQ(uuid::v5(uuid::urlNamespace, c.name), QLatin1String(c.expected));
    }
    EXPECT_EQ(uuid::text(uuid::urlNamespace), QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    // The namespace is part of the hash, so the same name under another one gives another id.
    EXPECT_NE(uuid::v5(QUuid::createUuid(), u"same"), uuid::v5Url(u"same"));
}
