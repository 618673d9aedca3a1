/*
 * Keeps one row list as the single source for the error enum, its constant names and the table of
 * numbers and message keys in the source file. Each expansion passes its own macro as X and takes
 * only the columns it needs, so row order is the same in all of them and a constant's ordinal
 * finds its data. Callers go from constant to header number with value(), to a message with
 * textKey(), and from a received number back with errorCodeForNumber(). The last two return
 * optionals, so callers must handle an empty result. Numbers must stay distinct, or the way back
 * from number to constant becomes ambiguous.
 */
#pragma once

#include "enumeration/TextKey.h"
#include "utility/EnumSupport.h"

// X(constant, number, text key or none). The numbers travel in the
// "Error-Code" header between computers and must never change.
#define CLINIVERON_ERROR_CODES(X) \
    X(USERNAME_NOT_SPECIFIED, 1691, TextKey::usernameRequired) \
    X(PASSWORD_NOT_SPECIFIED, 1710, TextKey::passwordRequired) \
    X(INVALID_USERNAME_OR_PASSWORD, 2200, TextKey::invalidUsernameOrPassword) \
    X(NOT_AUTHORIZED, 1103, TextKey::notAuthorized) \
    X(NAME_REQUIRED, 1372, TextKey::nameRequired) \
    X(FULL_NAME_REQUIRED, 1395, TextKey::fullNameRequired) \
    X(GENDER_NOT_SPECIFIED, 1520, TextKey::genderRequired) \
    X(EITHER_TELEPHONE_OR_MOBILE_NEED_TO_BE_SUPPLIED, 3587, TextKey::telephoneAndMobileNotSubmitted) \
    X(IDENTIFICATION_CARD_NOT_SPECIFIED, 2494, TextKey::identificationCardNotSubmitted) \
    X(IDENTIFICATION_CARD_LENGTH_NOT_VALID, 2755, TextKey::invalidIdentificationCardLenght) \
    X(COUNTRY_NOT_SPECIFIED, 1647, TextKey::countryNotSubmitted) \
    X(GOVERNORATE_NOT_SPECIFIED, 1927, TextKey::governorateNotSubmitted) \
    X(CITY_REQUIRED, 1396, TextKey::cityNotSubmitted) \
    X(DISTRICT_NOT_SPECIFIED, 1697, TextKey::districtNotSubmitted) \
    X(ADDRESS_NOT_SPECIFIED, 1601, TextKey::addressNotSubmitted) \
    X(NAME_ALREADY_EXIST, 1390, TextKey::nameAlreadyExist) \
    X(IDENTIFICATION_CARD_ALREADY_EXIST, 2512, TextKey::identificationCardAlreadyExist) \
    X(USERNAME_NOT_VALID, 1407, TextKey::invalidUsernameCharacters) \
    X(PASSWORD_LENGTH_NOT_VALID, 1971, TextKey::invalidPasswordLength) \
    X(PASSWORD_NOT_VALID, 1426, TextKey::passwordCannotContainSpaces) \
    X(USERNAME_ALREADY_EXIST, 1709, TextKey::usernameAlreadyExist) \
    X(NO_SEARCH_CRITERIA_SUBMITTED, 2164, TextKey::noSearchCriteriaSubmitted) \
    X(PATIENT_NOT_SUBMITTED, 1653, TextKey::patientNotSubmitted) \
    X(ENTRY_DATE_NOT_SUBMITTED, 1903, TextKey::entryDateNotSubmitted) \
    X(HOSPITAL_ENTRY_ALREADY_REGISTERED, 2563, TextKey::hospitalEntryAlreadyRegistered) \
    X(EXIT_DATE_NOT_SUBMITTED, 1815, TextKey::exitDateNotSubmitted) \
    X(PATIENT_VISIT_DATE_NOT_SUBMITTED, 2330, TextKey::patientVisitDateNotSubmitted) \
    X(COMPLAINT_NAME_NOT_SUBMITTED, 2183, TextKey::complaintNotSelected) \
    X(PATIENT_VISIT_NOT_SUBMITTED, 1949, TextKey::patientVisitNotSubmitted) \
    X(REQUEST_DATA_EXCEEDED_MAXIMUM_SIZE, 2639, TextKey::requestDataExceededMaximumSize) \
    X(IDENTIFICATION_CARD_INVALID, 2025, TextKey::identificationCardInvalid) \
    X(TELEPHONE_NUMBER_NOT_VALID, 1842, TextKey::telephoneNumberInvalid) \
    X(MOBILE_NUMBER_NOT_VALID, 1606, TextKey::mobileNumberInvalid) \
    X(MAXIMUM_OPEN_PATIENT_VISIT_DAYS_NOT_VALID, 3066, TextKey::maximumNumberOfOpenPatientVisitDaysInvalid) \
    X(DIAGNOSIS_NOT_SELECTED, 2140, TextKey::diagnosisNotSelected) \
    X(DIAGNOSIS_TYPE_NOT_SPECIFIED, 2173, TextKey::diagnosisTypeNotSpecified) \
    X(EMAIL_REQUIRED, 1443, TextKey::emailRequired) \
    X(ONLY_ENGLISH_CHARACTERS_ALLOWED, 2385, TextKey::onlyEnglishInName) \
    X(EMAIL_NOT_VALID, 1159, TextKey::emailNotValid) \
    X(FAX_NUMBER_NOT_VALID, 1574, TextKey::faxNumberNotValid) \
    X(POSTAL_CODE_NOT_VALID, 1644, TextKey::postalCodeNotValid) \
    X(DISPLAY_FORMAT_NOT_VALID, 1885, TextKey::displayFormatNotValid) \
    X(MEDICAL_PROBLEM_REQUIRED, 1823, TextKey::medicalProblemRequired) \
    X(MEDICATION_REQUIRED, 1437, TextKey::medicationRequired) \
    X(ALLERGY_REQUIRED, 1232, TextKey::allergyRequired) \
    X(ALLERGY_TYPE_REQUIRED, 1649, TextKey::allergyTypeRequired) \
    X(INVESTIGATION_NAME_REQUIRED, 2084, TextKey::investigationNameRequired) \
    X(INVESTIGATION_FILE_REQUIRED, 2083, TextKey::investigationFileRequired) \
    X(INVESTIGATION_TYPE_REQUIRED, 2117, TextKey::investigationTypeRequired) \
    X(INVESTIGATION_FILE_NAME_REQUIRED, 2467, TextKey::investigationFileNameRequired) \
    X(INVESTIGATION_DATE_REQUIRED, 2081, TextKey::investigationDateRequired) \
    X(TREATMENT_REQUIRED, 1397, TextKey::treatmentRequired) \
    X(MEDICINE_REQUIRED, 1278, TextKey::medicineRequired) \
    X(PRESCRIPTION_INSTRUCTION_REQUIRED, 2595, TextKey::prescriptionInstructionRequired) \
    X(BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE, 2876, TextKey::bloodPressureMeasurementIncomplete) \
    X(GROUP_REQUIRED, 1101, TextKey::groupRequired) \
    X(TEMPERATURE_NOT_VALID, 1645, TextKey::temperatureNotValid) \
    X(BLOOD_PRESSURE_NOT_VALID, 1895, TextKey::bloodPressureNotValid) \
    X(PULSE_RATE_NOT_VALID, 1587, TextKey::pulseRateNotValid) \
    X(WEIGHT_NOT_VALID, 1255, TextKey::weightNotValid) \
    X(HEIGHT_NOT_VALID, 1240, TextKey::heightNotValid) \
    X(RESPIRATORY_RATE_NOT_VALID, 2062, TextKey::respiratoryRateNotValid) \
    X(OXYGEN_SATURATION_NOT_VALID, 2146, TextKey::oxygenSaturationNotValid) \
    X(PAIN_LEVEL_NOT_VALID, 1566, TextKey::painLevelNotValid) \
    X(BLOOD_GLUCOSE_LEVEL_NOT_VALID, 2263, TextKey::bloodGlucoseLevelNotValid) \
    X(BIRTH_DATE_NOT_VALID, 1557, TextKey::birthDateNotValid) \
    X(DECEASE_DATE_NOT_VALID, 1670, TextKey::deceaseDateNotValid) \
    X(SERVER_BUSY, 889, TextKey::serverBusy) \
    X(DURATION_BETWEEN_BACKUPS_REQUIRED, 2551, TextKey::durationBetweenBackupsRequired) \
    X(DURATION_BETWEEN_BACKUPS_NOT_VALID, 2646, TextKey::durationBetweenBackupsNotValid) \
    X(MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED, 2658, TextKey::maximumNumberOfBackupsRequired) \
    X(MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID, 2753, TextKey::maximumNumberOfBackupsNotValid) \
    X(BACKUP_LOCATION_REQUIRED, 1838, TextKey::backupLocationRequired) \
    X(BACKUP_LOCATION_DOES_NOT_EXIST, 2356, TextKey::backupLocationDoesNotExist) \
    X(OFFLINE_MODE_DISABLED, 1567, std::nullopt) \
    X(LIMIT_REQUIRED, 1087, std::nullopt) \
    X(ASSISTANT_DOCTOR_REQUIRED, 1956, TextKey::atLeastOneDoctorNeedToBeAdded) \
    X(TOTAL_INVESTIGATIONS_SIZE_TOO_BIG, 2614, TextKey::investigationFilesSizeTooBig) \
    X(TELEPHONE_NUMBER_ALREADY_EXIST, 2329, TextKey::telephoneNumberAlreadyExist) \
    X(MOBILE_PHONE_NUMBER_ALREADY_EXIST, 2566, TextKey::mobilePhoneNumberAlreadyExist) \
    X(ERROR, 1100, TextKey::error) \

// Enumerator values come from row position, counted from 0, not from the number column:
// INVALID_USERNAME_OR_PASSWORD is the third row, so it casts to 2 while value() gives 2200. Send
// value() and not the cast, because inserting, moving or removing a row shifts the ordinals of the
// rows after it. The list's last row ends in a backslash, so the blank line after it closes the
// macro; without that line the text that follows would be swallowed into the macro.
enum class ErrorCode : int {
// Number and key are dropped here, so the enum does not depend on TextKey. The helper macro is
// undefined right after its one use, which keeps its name out of the files that include this
// header.
#define CLINIVERON_ERROR_CODE_ENUMERATOR(constant, number, key) constant,
    CLINIVERON_ERROR_CODES(CLINIVERON_ERROR_CODE_ENUMERATOR)
#undef CLINIVERON_ERROR_CODE_ENUMERATOR
};

// Supplies what a C++ enum does not carry at run time: its names as text. An explicit
// specialization has to be declared before the first use that would instantiate
// EnumTraits<ErrorCode>, so it stays directly behind the enum, ahead of the functions.
template <>
struct EnumTraits<ErrorCode> {
    // Written out by hand, not derived from the type: renaming or moving the enum leaves this text
    // unchanged.
    static constexpr std::string_view qualifiedName = "enumeration.ErrorCode";
    // The # operator turns each constant into text exactly as spelled in its row, so names[0] is
    // "USERNAME_NOT_SPECIFIED" and renaming a constant changes its text as well. Wrapping each
    // literal in std::string_view lets std::array deduce both element type and length from the
    // rows; bare literals would give an array of const char*.
    static constexpr std::array names = {
#define CLINIVERON_ERROR_CODE_NAME(constant, number, key) std::string_view(#constant),
        CLINIVERON_ERROR_CODES(CLINIVERON_ERROR_CODE_NAME)
#undef CLINIVERON_ERROR_CODE_NAME
    };
};

// The code's number.
int value(ErrorCode code);

// The key of the code's message; none for the codes that have no message.
std::optional<TextKey> textKey(ErrorCode code);

// The constant that carries the number, as read from an "Error-Code" header.
std::optional<ErrorCode> errorCodeForNumber(int number);
