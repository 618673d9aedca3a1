/*
 * Describes a report with one text parameter, whose key sample_title the constructor and the
 * record descriptor must spell alike.
 */
#include "report/Sample.h"

Sample::Sample() : AbstractReport(QStringLiteral("Sample.jrxml")), sample_title(QStringLiteral("sample_title"))
{
}

QList<const ReportParameter*> Sample::parameters() const
{
    // Points into this object, so the list must not outlive it.
    return {&sample_title};
}

const RecordDescriptor& Sample::staticDescriptor()
{
    static const RecordDescriptor descriptor =
        describe<Sample>("Sample", {makeParameterField("sample_title", &Sample::sample_title)});
    return descriptor;
}
