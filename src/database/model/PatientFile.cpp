#include "database/model/PatientFile.h"

namespace {

// A JSON-only second name of a field: reads the field; writes it only when a
// value is given, so that a body that carries just the field's own name is
// not undone by the missing alias.
template <typename T>
FieldDescriptor alias(const char* name, T PatientFile::*member)
{
    FieldDescriptor field = makeField(name, nullptr, member);
    const auto assign = field.set;
    field.set = [assign](Reflectable& record, const QVariant& value) {
        if (value.isValid() && !value.isNull())
            assign(record, value);
    };
    return field;
}

} // namespace

const RecordDescriptor& PatientFile::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("PatientFile"),
        QStringLiteral("patient_file"),
        [] { return std::make_shared<PatientFile>(); },
        {
            makeField("patientFileId", "patient_file_id", &PatientFile::patientFileId, InJson | IsKey),
            makeField("patientId", "patient_id", &PatientFile::patientId),
            makeField("fileTitle", "file_title", &PatientFile::fileTitle),
            makeField("file", "file", &PatientFile::file),
            makeField("fileName", "file_name", &PatientFile::fileName),
            makeField("notes", "notes", &PatientFile::notes),
            makeField("lastUpdateDate", "last_update_date", &PatientFile::lastUpdateDate),
            alias("patientFile", &PatientFile::file),
            alias("patientFileName", &PatientFile::fileName),
            alias("patientFileNote", &PatientFile::notes),
            alias("patientFileTitle", &PatientFile::fileTitle),
        },
    };
    return descriptor;
}
