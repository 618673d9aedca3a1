/*
 * Checks the system user and system group records: descriptors, the order in which user validation
 * reports faults, display names, group accessors and the template lists a user carries. The
 * validation rows start from a complete, valid user and change only what a row is about, through
 * small helpers that end in user(). A row pairs the record with the failure key it must give, or
 * with empty text if it passes. The tests set no shared application state, so there is no init
 * function and their order does not matter.
 */
#include "RecordChecks.h"

#include "database/model/SystemGroup.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"

#include <QTest>

namespace {

// The defaults make a valid user. Rows fill this struct by position, so the order of the members
// matters: user({}) keeps the defaults, but an inner {} gives an empty optional in that place
// instead of the default.
struct UserFields {
    std::optional<QString> name = QStringLiteral("Mona Adel");
    std::optional<QString> username = QStringLiteral("mona.adel");
    std::optional<QString> password = QStringLiteral("secret12");
    std::optional<qint64> systemGroupId = 2;
    std::optional<QString> email;
};

std::shared_ptr<AbstractModel> user(const UserFields& fields)
{
    auto record = std::make_shared<SystemUser>();
    record->name = fields.name;
    record->username = fields.username;
    record->password = fields.password;
    record->systemGroupId = fields.systemGroupId;
    record->email = fields.email;
    return record;
}

// Leaves the other fields valid, so a failure in such a row can come only from the user name.
std::shared_ptr<AbstractModel> withUsername(const QString& username)
{
    UserFields fields;
    fields.username = username;
    return user(fields);
}

// The short default user name lets a row use the same four letters as the password, which is a
// case of its own in the length check.
std::shared_ptr<AbstractModel> withPassword(const QString& password, const QString& username = QStringLiteral("mona"))
{
    UserFields fields;
    fields.username = username;
    fields.password = password;
    return user(fields);
}

// Stores even an empty string as a present value, which is not the same as the unset e-mail of the
// default user.
std::shared_ptr<AbstractModel> withEmail(const QString& email)
{
    UserFields fields;
    fields.email = email;
    return user(fields);
}

} // namespace

class TestRecordUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void descriptors()
    {
        RecordChecks::compareFields(SystemUser::staticDescriptor(), {
            {"systemUserId", "system_user_id", InJson | IsKey},
            {"name", "name", InJson},
            {"email", "email", InJson},
            {"username", "username", InJson},
            {"password", "password", InJson},
            {"systemGroupId", "system_group_id", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"systemGroup", nullptr, InJson},
            {"templates", nullptr, InJson},
            {"templatesToDelete", nullptr, InJson},
        });
        RecordChecks::compareFields(SystemGroup::staticDescriptor(), {
            {"systemGroupId", "system_group_id", InJson | IsKey},
            {"groupName", "group_name", InJson},
            {"privileges", "privileges", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
        });
        QCOMPARE(SystemUser::staticDescriptor().table, QStringLiteral("system_user"));
        QCOMPARE(SystemGroup::staticDescriptor().table, QStringLiteral("system_group"));
        RecordChecks::compareMembersIndependent(SystemUser::staticDescriptor());
        RecordChecks::compareMembersIndependent(SystemGroup::staticDescriptor());
        const RecordDescriptor& descriptor = SystemUser::staticDescriptor();
        // The addresses are compared, so the child has to be the very descriptor object that the
        // other record returns, not an equal copy.
        QCOMPARE(descriptor.field(QStringLiteral("systemGroup"))->child(), &SystemGroup::staticDescriptor());
        QCOMPARE(descriptor.field(QStringLiteral("templatesToDelete"))->child(), &Template::staticDescriptor());
    }

    // Validation reports one fault at a time, so rows with several faults fix the order: name,
    // user name and password must be present before characters, length, blanks, group and e-mail
    // are looked at.
    void userValidation_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("record");
        QTest::addColumn<QString>("failure");

        QTest::newRow("every field none") << std::shared_ptr<AbstractModel>(std::make_shared<SystemUser>())
                                          << "nameRequired";
        QTest::newRow("blank name") << user({QStringLiteral("  "), {}, {}, {}, {}}) << "nameRequired";
        QTest::newRow("name only") << user({QStringLiteral("Mona"), {}, {}, {}, {}}) << "usernameRequired";
        QTest::newRow("user name of blanks") << user({QStringLiteral("Mona"), QStringLiteral("   "), {}, {}, {}})
                                             << "usernameRequired";
        // The user name has a forbidden blank, yet the missing password is reported: presence is
        // checked for the required texts before any content.
        QTest::newRow("no password, bad user name")
            << user({QStringLiteral("Mona"), QStringLiteral("mona adel"), {}, {}, {}}) << "passwordRequired";
        QTest::newRow("valid") << user({}) << "";
        // Upper and lower case letters from A to Z, digits, underscore, hyphen and full stop are
        // accepted.
        QTest::newRow("every allowed character") << withUsername(QStringLiteral("AZaz09_-.")) << "";
        QTest::newRow("blank in user name") << withUsername(QStringLiteral("mona adel")) << "invalidUsernameCharacters";
        QTest::newRow("at sign") << withUsername(QStringLiteral("mona@clinic")) << "invalidUsernameCharacters";
        QTest::newRow("slash") << withUsername(QStringLiteral("mona/adel")) << "invalidUsernameCharacters";
        // Letters outside ASCII are refused as well, so a check based on a general "is a letter"
        // test would break this row and the next.
        QTest::newRow("accented letter") << withUsername(QStringLiteral("jos\u00e9")) << "invalidUsernameCharacters";
        QTest::newRow("Arabic letter") << withUsername(QStringLiteral("\u0645\u0646\u0649")) << "invalidUsernameCharacters";
        QTest::newRow("bad user name before short password")
            << withPassword(QStringLiteral("abc"), QStringLiteral("mona adel")) << "invalidUsernameCharacters";
        // The lower limit is six characters: five fail and six pass.
        QTest::newRow("password of 5") << withPassword(QStringLiteral("abcde")) << "invalidPasswordLength";
        QTest::newRow("password of 6") << withPassword(QStringLiteral("abcdef")) << "";
        QTest::newRow("password with blank") << withPassword(QStringLiteral("abcd efg")) << "passwordCannotContainSpaces";
        // This password is too short and has a blank; the length is reported, so it is tested
        // first.
        QTest::newRow("short password with blank") << withPassword(QStringLiteral("a b")) << "invalidPasswordLength";
        // Four characters would be too few, but a password equal to the user name is exempt from
        // the length check. The comparison is case-sensitive, so "Mona" for the user "mona" fails
        // in the next row.
        QTest::newRow("short password equal to user name") << withPassword(QStringLiteral("mona")) << "";
        QTest::newRow("password equal to user name but for case")
            << withPassword(QStringLiteral("Mona")) << "invalidPasswordLength";
        // The e-mail is invalid too, which shows that the group is checked before it.
        QTest::newRow("no group") << user({QStringLiteral("Mona"), QStringLiteral("mona"), QStringLiteral("secret12"),
                                           {}, QStringLiteral("nobody")})
                                  << "groupRequired";
        // The e-mail is optional: a blank one is treated as missing and passes, and only a worded
        // one has its form checked.
        QTest::newRow("empty e-mail") << withEmail(QString()) << "";
        QTest::newRow("valid e-mail") << withEmail(QStringLiteral("mona@clinic.example.com")) << "";
        QTest::newRow("e-mail without domain") << withEmail(QStringLiteral("mona@")) << "emailNotValid";
        // A domain without a dot is refused, although such names can exist in a local network.
        QTest::newRow("e-mail in a local domain") << withEmail(QStringLiteral("mona@clinic")) << "emailNotValid";
    }

    void userValidation()
    {
        QFETCH(std::shared_ptr<AbstractModel>, record);
        QFETCH(QString, failure);
        QCOMPARE(RecordChecks::failureOf(*record), failure);
    }

    // The check stops at the missing password, before the e-mail is reached, and still the blank
    // e-mail is unset. Clearing therefore has to be done for the record as a whole before the
    // first check.
    void userValidationClearsBlankTexts()
    {
        SystemUser record;
        record.name = QStringLiteral("Mona");
        record.username = QStringLiteral("mona");
        record.password = QStringLiteral("\t");
        record.email = QStringLiteral(" ");
        QCOMPARE(RecordChecks::failureOf(record), QStringLiteral("passwordRequired"));
        QVERIFY(!record.password);
        QVERIFY(!record.email);
        QCOMPARE(record.name, QStringLiteral("Mona"));
    }

    // Group validation neither refuses nor changes anything: a blank name stays as it is, unlike
    // the texts of a user.
    void groupAcceptsEveryState()
    {
        SystemGroup group;
        group.groupName = QStringLiteral("  ");
        QCOMPARE(RecordChecks::failureOf(group), QString());
        QCOMPARE(group.groupName, QStringLiteral("  "));
        SystemGroup empty;
        QCOMPARE(RecordChecks::failureOf(empty), QString());
    }

    // The person's name is shown, not the user name used for signing in.
    void displayNames()
    {
        SystemUser record;
        record.name = QStringLiteral("Mona Adel");
        record.username = QStringLiteral("mona");
        QCOMPARE(record.displayName(), QStringLiteral("Mona Adel"));
        SystemGroup group;
        group.groupName = QStringLiteral("Doctor");
        QCOMPARE(group.toString(), QStringLiteral("Doctor"));
    }

    // The setters and the public members must reach the same values, so what is written through
    // one is read through the other.
    void groupAccessors()
    {
        SystemGroup group;
        group.setSystemGroupId(2);
        group.setGroupName(QStringLiteral("Doctor"));
        group.setPrivileges(6);
        QCOMPARE(group.systemGroupId, std::optional<qint64>(2));
        QCOMPARE(group.getGroupName(), QStringLiteral("Doctor"));
        QCOMPARE(group.getPrivileges(), std::optional<qint64>(6));
        QCOMPARE(group.id(), std::optional<qint64>(2));
        // Bit n holds the privilege of code n: 6 is codes 1 and 2.
        QCOMPARE(*group.getPrivileges() & (qint64(1) << 1), qint64(2));
        // The bit is shifted as a 64-bit number because the privileges are 64 bits wide; a plain
        // int would limit the codes that can be tested. Bit 27 is not part of 6, so the result is
        // 0.
        QCOMPARE(*group.getPrivileges() & (qint64(1) << 27), qint64(0));
    }

    // Copying a user copies the pointers in its lists, not the templates. The first comparison is
    // one of addresses, so a change to a template through the copy is seen through the source as
    // well.
    void templateCarrier()
    {
        auto kept = std::make_shared<Template>();
        kept->text = QStringLiteral("Rest");
        auto removed = std::make_shared<Template>();
        removed->templateId = 4;
        SystemUser carrier;
        carrier.templates = QList<std::shared_ptr<Template>>{kept};
        carrier.templatesToDelete = QList<std::shared_ptr<Template>>{removed};
        const SystemUser copy = carrier;
        QCOMPARE(copy.templates->first(), kept);
        QCOMPARE(copy.templatesToDelete->first()->templateId, std::optional<qint64>(4));
        QVERIFY(!copy.systemGroup);
    }
};

QTEST_GUILESS_MAIN(TestRecordUser)
#include "tst_record_user.moc"
