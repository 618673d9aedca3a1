/*
 * Reads and writes the user rows, and the owner column of templates and visits, with SQL of its
 * own on the container's connection. Reads of whole users go through selectUsers, which joins the
 * group and has readUser turn each row into an object. The template and visit methods only pass
 * their table and key column to the shared owner, setOwner and ownedBy. No rows are cached, and
 * each method asks the container for the connection anew, so none is kept from one call to the
 * next.
 */
#include "StandInUserStore.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SpringConfiguration.h"

#include <QDateTime>

namespace {

// The column order is a contract with readUser, which reads by position: 0 to 6 are the user, 7 to
// 10 the group. The left join keeps users without a group. The text ends without a blank, so a
// condition added to it must start with one.
const QString userColumns = QStringLiteral(
    "SELECT u.system_user_id, u.name, u.email, u.username, u.password, u.system_group_id, u.last_update_date, "
    "g.system_group_id, g.group_name, g.privileges, g.last_update_date "
    "FROM system_user u LEFT JOIN system_group g ON g.system_group_id = u.system_group_id");

// Keeps NULL apart from an empty text: only NULL gives an empty optional.
std::optional<QString> optionalText(const DatabaseStatement& statement, int column)
{
    return statement.isNull(column) ? std::nullopt : std::optional<QString>(statement.columnText(column));
}

std::optional<qint64> optionalNumber(const DatabaseStatement& statement, int column)
{
    return statement.isNull(column) ? std::nullopt : std::optional<qint64>(statement.columnInt64(column));
}

// Times are stored as milliseconds since the epoch. A stored 0 is therefore a real time, the start
// of 1970 in UTC, and not a missing one.
std::optional<QDateTime> optionalTime(const DatabaseStatement& statement, int column)
{
    if (statement.isNull(column))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(statement.columnInt64(column));
}

// The reverse of the optional readers: an empty optional is written as NULL. Parameter indexes
// count from 1, whereas the result columns above count from 0.
void bindOptional(DatabaseStatement& statement, int index, const std::optional<QString>& value)
{
    if (value)
        statement.bindText(index, *value);
    else
        statement.bindNull(index);
}

void bindOptional(DatabaseStatement& statement, int index, const std::optional<qint64>& value)
{
    if (value)
        statement.bindInt64(index, *value);
    else
        statement.bindNull(index);
}

// Reads the row the statement stands on, so step() must have returned true just before.
std::shared_ptr<SystemUser> readUser(const DatabaseStatement& statement)
{
    auto user = std::make_shared<SystemUser>();
    user->systemUserId = optionalNumber(statement, 0);
    user->name = optionalText(statement, 1);
    user->email = optionalText(statement, 2);
    user->username = optionalText(statement, 3);
    user->password = optionalText(statement, 4);
    user->systemGroupId = optionalNumber(statement, 5);
    user->lastUpdateDate = optionalTime(statement, 6);
    // Tests the group's own key, not the user's reference in column 5. If that reference matches
    // no group row, the user keeps its systemGroupId but has a null systemGroup.
    if (!statement.isNull(7)) {
        auto group = std::make_shared<SystemGroup>();
        group->systemGroupId = optionalNumber(statement, 7);
        group->groupName = optionalText(statement, 8);
        group->privileges = optionalNumber(statement, 9);
        group->lastUpdateDate = optionalTime(statement, 10);
        user->systemGroup = group;
    }
    return user;
}

} // namespace

StandInUserStore::StandInUserStore(SpringConfiguration& container) : m_container(container)
{
}

// The condition becomes part of the SQL text, while the value is bound. At most one value is
// bound, the text if both are given, so the condition must hold one placeholder when a value is
// passed and none otherwise.
QList<std::shared_ptr<SystemUser>> StandInUserStore::selectUsers(const QString& condition,
                                                                 const std::optional<QString>& text,
                                                                 const std::optional<qint64>& number) const
{
    DatabaseTransaction transaction(m_container.connection(), DatabaseTransaction::Mode::Deferred);
    QList<std::shared_ptr<SystemUser>> users;
    {
        // The inner block destroys the statement before the commit, so no open read is left on the
        // connection when the transaction ends.
        DatabaseStatement statement(m_container.connection(),
                                    userColumns + condition + QStringLiteral(" ORDER BY u.system_user_id"));
        if (text)
            statement.bindText(1, *text);
        else if (number)
            statement.bindInt64(1, *number);
        while (statement.step())
            users.append(readUser(statement));
    }
    transaction.commit();
    return users;
}

std::shared_ptr<SystemUser> StandInUserStore::findByUsername(const QString& username) const
{
    // The name is bound as given, without trimming or lower-casing, so the caller must bring it
    // into the stored form first. If several rows matched, the one with the lowest key would be
    // taken; no match gives null.
    const QList<std::shared_ptr<SystemUser>> found =
        selectUsers(QStringLiteral(" WHERE u.username = ?"), username, std::nullopt);
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<SystemUser> StandInUserStore::findById(qint64 systemUserId) const
{
    const QList<std::shared_ptr<SystemUser>> found =
        selectUsers(QStringLiteral(" WHERE u.system_user_id = ?"), std::nullopt, systemUserId);
    return found.isEmpty() ? nullptr : found.first();
}

QList<std::shared_ptr<SystemUser>> StandInUserStore::all() const
{
    return selectUsers(QString(), std::nullopt, std::nullopt);
}

QList<qint64> StandInUserStore::idsOfGroup(qint64 systemGroupId) const
{
    QList<qint64> ids;
    // Reads the whole users and keeps their keys, in ascending order. Dereferencing the key relies
    // on the key column never being NULL.
    for (const std::shared_ptr<SystemUser>& user :
         selectUsers(QStringLiteral(" WHERE u.system_group_id = ?"), std::nullopt, systemGroupId))
        ids.append(*user->systemUserId);
    return ids;
}

bool StandInUserStore::groupExists(qint64 systemGroupId) const
{
    DatabaseStatement statement(m_container.connection(),
                                QStringLiteral("SELECT 1 FROM system_group WHERE system_group_id = ?"));
    statement.bindInt64(1, systemGroupId);
    // The selected constant is never read; whether a row comes back is the whole answer.
    return statement.step();
}

// The password is written exactly as it stands in the object, so it must already be in its stored
// form. The new key is put into the caller's object, which is why the parameter is not const.
void StandInUserStore::insert(SystemUser& user) const
{
    DatabaseConnection& connection = m_container.connection();
    DatabaseTransaction transaction(connection);
    DatabaseStatement statement(connection,
                                QStringLiteral("INSERT INTO system_user (name, email, username, password, "
                                               "system_group_id, last_update_date) VALUES (?, ?, ?, ?, ?, ?)"));
    bindOptional(statement, 1, user.name);
    bindOptional(statement, 2, user.email);
    bindOptional(statement, 3, user.username);
    bindOptional(statement, 4, user.password);
    bindOptional(statement, 5, user.systemGroupId);
    // A given date is kept, otherwise the current time is stored. That time is not copied into the
    // object, whose date stays empty until the user is read again.
    statement.bindInt64(6, user.lastUpdateDate ? user.lastUpdateDate->toMSecsSinceEpoch()
                                               : QDateTime::currentMSecsSinceEpoch());
    statement.execute();
    // The id belongs to the latest insert on this connection, so it must be read before another
    // insert runs there.
    user.systemUserId = connection.lastInsertRowId();
    transaction.commit();
}

// Leaves the password column alone, so a user object without a password cannot erase the stored
// one; updatePassword changes it. The other fields are all overwritten, and an empty optional
// clears its column. The date in the object is ignored in favour of the current time.
void StandInUserStore::update(const SystemUser& user) const
{
    DatabaseStatement statement(m_container.connection(),
                                QStringLiteral("UPDATE system_user SET name = ?, email = ?, username = ?, "
                                               "system_group_id = ?, last_update_date = ? WHERE system_user_id = ?"));
    bindOptional(statement, 1, user.name);
    bindOptional(statement, 2, user.email);
    bindOptional(statement, 3, user.username);
    bindOptional(statement, 4, user.systemGroupId);
    statement.bindInt64(5, QDateTime::currentMSecsSinceEpoch());
    // Without a key this binds NULL, and in SQL a comparison with NULL is never true, so no row
    // would be changed.
    bindOptional(statement, 6, user.systemUserId);
    statement.execute();
}

// Writes the text as it is, with no conversion here; the caller must pass the stored form, not the
// typed password.
void StandInUserStore::updatePassword(qint64 systemUserId, const QString& storedForm) const
{
    DatabaseStatement statement(
        m_container.connection(),
        QStringLiteral("UPDATE system_user SET password = ?, last_update_date = ? WHERE system_user_id = ?"));
    statement.bindText(1, storedForm);
    statement.bindInt64(2, QDateTime::currentMSecsSinceEpoch());
    statement.bindInt64(3, systemUserId);
    statement.execute();
}

// The table and column names below are this file's own constants, never input.
std::optional<std::optional<qint64>> StandInUserStore::owner(const QString& table, const QString& keyColumn,
                                                             qint64 key) const
{
    // Names of tables and columns cannot be bound as parameters, so they are put into the text,
    // while the key is bound.
    DatabaseStatement statement(m_container.connection(),
                                QStringLiteral("SELECT system_user_id FROM %1 WHERE %2 = ?").arg(table, keyColumn));
    statement.bindInt64(1, key);
    if (!statement.step())
        return std::nullopt;
    // The result has two levels. An empty outer optional means that no such row exists; a filled
    // outer one with an empty inner one means that the row exists but has no owner. Callers must
    // test the outer level first.
    return optionalNumber(statement, 0);
}

void StandInUserStore::setOwner(const QString& table, const QString& keyColumn, qint64 key,
                                qint64 systemUserId) const
{
    DatabaseStatement statement(m_container.connection(),
                                QStringLiteral("UPDATE %1 SET system_user_id = ? WHERE %2 = ?").arg(table, keyColumn));
    // The parameters follow the order in the SQL text, new owner first and key second, which is
    // the reverse of the method's own arguments. A key that matches no row changes nothing.
    statement.bindInt64(1, systemUserId);
    statement.bindInt64(2, key);
    statement.execute();
}

QSet<qint64> StandInUserStore::ownedBy(const QString& table, const QString& keyColumn, qint64 systemUserId) const
{
    // The markers are filled by number, not by position: for templates this gives SELECT
    // template_id FROM template WHERE system_user_id = ?. Rows without an owner match no user and
    // so appear in nobody's set.
    DatabaseStatement statement(m_container.connection(),
                                QStringLiteral("SELECT %2 FROM %1 WHERE system_user_id = ?").arg(table, keyColumn));
    statement.bindInt64(1, systemUserId);
    QSet<qint64> keys;
    while (statement.step())
        keys.insert(statement.columnInt64(0));
    return keys;
}

std::optional<std::optional<qint64>> StandInUserStore::templateOwner(qint64 templateId) const
{
    return owner(QStringLiteral("template"), QStringLiteral("template_id"), templateId);
}

void StandInUserStore::setTemplateOwner(qint64 templateId, qint64 systemUserId) const
{
    setOwner(QStringLiteral("template"), QStringLiteral("template_id"), templateId, systemUserId);
}

QSet<qint64> StandInUserStore::templatesOf(qint64 systemUserId) const
{
    return ownedBy(QStringLiteral("template"), QStringLiteral("template_id"), systemUserId);
}

std::optional<std::optional<qint64>> StandInUserStore::visitOwner(qint64 patientVisitId) const
{
    return owner(QStringLiteral("patient_visit"), QStringLiteral("patient_visit_id"), patientVisitId);
}

void StandInUserStore::setVisitOwner(qint64 patientVisitId, qint64 systemUserId) const
{
    setOwner(QStringLiteral("patient_visit"), QStringLiteral("patient_visit_id"), patientVisitId, systemUserId);
}

QSet<qint64> StandInUserStore::visitsOf(qint64 systemUserId) const
{
    return ownedBy(QStringLiteral("patient_visit"), QStringLiteral("patient_visit_id"), systemUserId);
}
