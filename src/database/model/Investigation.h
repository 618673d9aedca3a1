#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/InvestigationFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A laboratory or radiology examination of a visit, with the files that
// hold its results. The investigation search loads investigations without
// their files unless asked for them; such a record has investigationFiles
// none for its whole life (it is never completed afterwards), so a caller
// that needs the files loads the investigation again asking for them.
//
// Its JSON form leaves out the members that are none.
struct Investigation : AbstractModel {
    std::optional<qint64> investigationId;
    std::optional<qint64> patientId;
    std::optional<qint64> patientVisitId;
    std::optional<QString> investigationType; // an InvestigationType value
    std::optional<QString> name;
    std::optional<QString> notes;
    std::optional<QDateTime> creationDate; // when the investigation was made, as entered
    std::optional<QDateTime> lastUpdateDate;
    std::optional<QList<std::shared_ptr<InvestigationFile>>> investigationFiles;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(investigationId)

    // name as it is.
    std::optional<QString> displayName() const override { return name; }
    // Tests the investigation, then each of its files in order.
    void validate() override;

    // The date of creationDate in the current language's date form; none
    // without a date.
    virtual std::optional<QString> displayInvestigationDate() const;
    // The label of the investigation type in the current language; none
    // without a type.
    virtual std::optional<QString> displayInvestigationType() const;

    // The bytes of all its files' contents; none and files without content
    // count 0, and so does a files set that was not loaded.
    qint64 investigationFilesSize() const;
};
