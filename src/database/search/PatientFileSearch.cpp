/*
 * Describes the patient file criteria, whose descriptor, built on the first call, consists of the
 * common fields alone.
 */
#include "database/search/PatientFileSearch.h"

const RecordDescriptor& PatientFileSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("PatientFileSearch");
        built.create = [] { return std::make_shared<PatientFileSearch>(); };
        built.fields = commonFields();
        return built;
    }();
    return descriptor;
}
