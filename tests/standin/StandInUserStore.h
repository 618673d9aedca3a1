#pragma once

#include "database/model/SystemUser.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class SpringConfiguration;

// What the main computer keeps beyond the data-access layer of this
// program: its users and groups (tables system_user and system_group), and
// who owns a template or recorded a visit (the system_user_id columns of
// template and patient_visit, which the records themselves do not carry).
// Every statement binds its values.
//
// Each function runs on the calling thread's connection of the container,
// inside the caller's transaction when one runs on that thread; failures of
// the engine are DatabaseException. No state of its own: any thread.
class StandInUserStore {
public:
    explicit StandInUserStore(SpringConfiguration& container);

    // ---- users and groups ----------------------------------------------------

    // The user of that user name (compared exactly) or key, with its group
    // and its stored password form; none when there is no such user.
    std::shared_ptr<SystemUser> findByUsername(const QString& username) const;
    std::shared_ptr<SystemUser> findById(qint64 systemUserId) const;
    // Every user with its group, in key order.
    QList<std::shared_ptr<SystemUser>> all() const;
    // The keys of the users of the group, in key order.
    QList<qint64> idsOfGroup(qint64 systemGroupId) const;
    bool groupExists(qint64 systemGroupId) const;

    // Inserts the user; the database gives the key, which is set in the record.
    void insert(SystemUser& user) const;
    // Name, e-mail address, user name, group and last-update time by key;
    // the stored password form is left alone.
    void update(const SystemUser& user) const;
    void updatePassword(qint64 systemUserId, const QString& storedForm) const;

    // ---- owners ----------------------------------------------------------------

    // The owner of a stored template: none when no row has the key; an
    // empty inner value when the row names no user.
    std::optional<std::optional<qint64>> templateOwner(qint64 templateId) const;
    void setTemplateOwner(qint64 templateId, qint64 systemUserId) const;
    QSet<qint64> templatesOf(qint64 systemUserId) const;

    // The same for the user who recorded a visit.
    std::optional<std::optional<qint64>> visitOwner(qint64 patientVisitId) const;
    void setVisitOwner(qint64 patientVisitId, qint64 systemUserId) const;
    QSet<qint64> visitsOf(qint64 systemUserId) const;

private:
    QList<std::shared_ptr<SystemUser>> selectUsers(const QString& condition,
                                                   const std::optional<QString>& text,
                                                   const std::optional<qint64>& number) const;
    std::optional<std::optional<qint64>> owner(const QString& table, const QString& keyColumn, qint64 key) const;
    void setOwner(const QString& table, const QString& keyColumn, qint64 key, qint64 systemUserId) const;
    QSet<qint64> ownedBy(const QString& table, const QString& keyColumn, qint64 systemUserId) const;

    SpringConfiguration& m_container;
};
