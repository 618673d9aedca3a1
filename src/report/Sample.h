#pragma once

#include "report/AbstractReport.h"

// A descriptor for trying out a template under development. Its name keeps
// the source file's extension and no compiled template of that name is
// carried, so filling it fails.
class Sample final : public AbstractReport {
public:
    Sample();

    Parameter<QString> sample_title;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
