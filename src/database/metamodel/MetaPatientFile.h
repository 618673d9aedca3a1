/*
 * Names a patient file's members as text constants, including getter and setter names besides the
 * plain field names.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of PatientFile's fields and operations; see PropertyName.h.
struct MetaPatientFile {
    MetaPatientFile() = delete;

    CLINIVERON_PROPERTY_NAME(patientFileId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(fileTitle);
    CLINIVERON_PROPERTY_NAME(file);
    CLINIVERON_PROPERTY_NAME(fileName);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    // The get and set prefixes are part of the text, and the rest does not always repeat a field's
    // name: getPatientFileNote has the singular where the field is notes, and getPatientFileTitle
    // adds Patient to fileTitle.
    CLINIVERON_PROPERTY_NAME(getPatientFile);
    CLINIVERON_PROPERTY_NAME(getPatientFileId);
    CLINIVERON_PROPERTY_NAME(getPatientFileName);
    CLINIVERON_PROPERTY_NAME(getPatientFileNote);
    CLINIVERON_PROPERTY_NAME(getPatientFileTitle);
    CLINIVERON_PROPERTY_NAME(getPatientId);
    CLINIVERON_PROPERTY_NAME(setPatientFile);
    CLINIVERON_PROPERTY_NAME(setPatientFileId);
    CLINIVERON_PROPERTY_NAME(setPatientFileName);
    CLINIVERON_PROPERTY_NAME(setPatientFileNote);
    CLINIVERON_PROPERTY_NAME(setPatientFileTitle);
    CLINIVERON_PROPERTY_NAME(setPatientId);
};

} // namespace Metamodel
