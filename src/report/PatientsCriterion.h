#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The patients report's two criterion texts, read for what they mean and
// never pasted into a statement. A peer on the network may send any text
// in them; only the forms that the report itself builds from the chosen ids
// are understood, with a list of ids allowed where the report puts one:
//
//   AND city_preset_id = 12
//   AND city_preset_id IN (12, 13)
//   AND (medical_problem_preset_id = 5 OR diagnosis_preset_id = 5)
//
// Keywords in any case, blanks anywhere between the parts, each id with or
// without single quotes around it. A blank text means no condition. The
// result is an OR of "column IN ids" over the columns that the criterion may
// name, whose ids are then bound. Any other text is refused with
// ValidationException (ErrorCode::ERROR): the report is not made rather than
// made without the filter that was asked for.
//
// No state; any thread.
struct PatientsCriterion {
    struct Alternative {
        QString column; // one of the allowed column names, as written in the schema
        QList<qint64> ids;
    };

    // Empty: the criterion sets no condition.
    QList<Alternative> alternatives;

    bool isEmpty() const { return alternatives.isEmpty(); }

    // At most this many ids in one criterion, so that the statement stays
    // far within the engine's limit of bound parameters.
    static constexpr int maximumIds = 400;

    // allowedColumns: the column names this criterion may use.
    static PatientsCriterion parse(const QString& text, const QStringList& allowedColumns);

    // The criterion on one column alone.
    static PatientsCriterion forId(const QString& column, qint64 id);
};
