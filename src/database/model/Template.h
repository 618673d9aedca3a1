#pragma once

#include "database/model/AbstractModel.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A reusable text for one kind of long text field. The table links a template
// to its user through system_user_id; only SystemUser::templates reads that
// link, so the template itself has no field for it.
struct Template : public AbstractModel {
    std::optional<qint64> templateId;
    std::optional<QString> templateType; // value text of a TemplateType
    std::optional<QString> text;
    std::optional<QDateTime> lastUpdateDate;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(templateId)
    std::optional<QString> displayName() const override { return text; }
    // Every state is accepted; blank texts are kept as they are.
    void validate() override {}
};
