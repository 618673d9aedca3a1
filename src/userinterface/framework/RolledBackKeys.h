#pragma once

#include <QList>

#include <functional>
#include <memory>
#include <optional>

// What a save on the main computer gives the records that it inserts (their
// keys, the keys of their owners) names nothing once its transaction has
// rolled back. A form that keeps its records for the user's next try takes
// those values back, so that the retry inserts the records again instead of
// taking them for stored ones. Collect the records that are new before the
// save, then run the save through run().
//
// The records are held by reference for the length of run() only. Window
// thread only, like the forms that use it.
class RolledBackKeys {
public:
    // The record's fields are cleared should the save fail.
    template <class Record, class... Fields>
    void clearOnFailure(Record& record, Fields... fields)
    {
        m_undo.append([&record, fields...] { ((void)((record.*fields) = std::nullopt), ...); });
    }

    // Every record of the list that has no key yet (key holds none): its
    // key and the further fields are cleared should the save fail.
    template <class Record, class... Fields>
    void clearNewOnFailure(const std::optional<QList<std::shared_ptr<Record>>>& records,
                           std::optional<qint64> Record::*key, Fields... fields)
    {
        if (!records)
            return;
        for (const std::shared_ptr<Record>& record : *records) {
            if (record && !((*record).*key))
                clearOnFailure(*record, key, fields...);
        }
    }

    // Runs the save; when it throws, clears what was collected and lets the
    // failure go on.
    void run(const std::function<void()>& save) const;

private:
    QList<std::function<void()>> m_undo;
};
