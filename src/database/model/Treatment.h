/*
 * Declares the treatment record, whose members stay empty until they are set, with its descriptor,
 * id and validation.
 */
#pragma once

#include "database/model/AbstractModel.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A treatment of a visit, as free text.
struct Treatment : AbstractModel {
    std::optional<qint64> treatmentId;
    std::optional<qint64> patientVisitId;
    std::optional<qint64> patientId;
    std::optional<QString> treatmentDescription;
    std::optional<QDateTime> lastUpdateDate;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(treatmentId)

    // treatmentDescription as it is.
    std::optional<QString> displayName() const override { return treatmentDescription; }
    // Clears blank texts in the record, then throws ValidationException when no description is
    // left.
    void validate() override;
};
