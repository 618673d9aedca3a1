/*
 * Turns records into tables of text and back, and looks up a record's values by name or dotted
 * path. Field descriptors drive this: ownFields() picks the fields, keyOf() names the table entry,
 * and toText() and fromText() convert by field kind, so both directions use the same keys. value()
 * asks the fields first and then a table of named operations per record type, which is built on
 * first use and shared under a mutex. Conversion faults throw, while a name that cannot be found
 * is reported on stderr and gives an invalid QVariant.
 */
#include "database/serialization/UtilitiesProperty.h"

#include "database/model/Allergy.h"
#include "database/model/ApplicationInformation.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Patient.h"
#include "database/model/PatientFile.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemGroup.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "database/model/Treatment.h"
#include "database/search/AbstractSearch.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#include <unistd.h>
#define CLINIVERON_HAS_BACKTRACE 1
#endif

namespace {

// ---- field kinds -----------------------------------------------------------

QString kindName(const FieldDescriptor& field)
{
    // These names serve messages only. A record field without a child descriptor is called just
    // "record", so building an error text does not itself fail.
    switch (field.kind) {
    case FieldKind::Text:
        return QStringLiteral("QString");
    case FieldKind::Long:
        return QStringLiteral("qint64");
    case FieldKind::Integer:
        return QStringLiteral("int");
    case FieldKind::Double:
        return QStringLiteral("double");
    case FieldKind::Boolean:
        return QStringLiteral("bool");
    case FieldKind::DateTime:
        return QStringLiteral("QDateTime");
    case FieldKind::Bytes:
        return QStringLiteral("QByteArray");
    case FieldKind::LongList:
        return QStringLiteral("QList<qint64>");
    case FieldKind::TextList:
        return QStringLiteral("QList<QString>");
    case FieldKind::Record:
        return field.child ? field.child()->typeName : QStringLiteral("record");
    case FieldKind::RecordList:
        return QStringLiteral("QList<%1>").arg(field.child ? field.child()->typeName : QStringLiteral("record"));
    }
    return QStringLiteral("unknown");
}

[[noreturn]] void unsupported(const FieldDescriptor& field)
{
    throw Utilities::PropertyConversionException(
        QStringLiteral("Unsupported field type %1").arg(kindName(field)).toStdString());
}

bool onlyLowCharacters(const QString& text)
{
    // Empty text counts as blank too. Everything up to U+0020 is blank, control characters
    // included, but a no-break space (U+00A0) is content.
    for (const QChar character : text) {
        if (character.unicode() > 0x20)
            return false;
    }
    return true;
}

QString keyOf(const FieldDescriptor& field, const PropertyMarks& marks)
{
    // The first mark for a field wins, and a field without one goes by its own name. Writing and
    // reading must be given the same marks, or the entries are not found again.
    for (const Property& mark : marks) {
        if (mark.field == field.name)
            return mark.value;
    }
    return field.name;
}

// Used for writing; 5 March 2024 comes out as "5/3/2024 09:07:02.045". lenientDateTime() has its
// own pattern and must keep accepting this form.
const QString dateTimePattern = QStringLiteral("d/M/yyyy HH:mm:ss.zzz");

// ---- text to value ---------------------------------------------------------

[[noreturn]] void notConvertible(const FieldDescriptor& field, const char* what)
{
    throw Utilities::PropertyConversionException(
        QStringLiteral("The property of %1 is not %2").arg(field.name, QLatin1String(what)).toStdString());
}

qint64 wholeNumber(const FieldDescriptor& field, const QString& text, qint64 minimum, qint64 maximum)
{
    // toLongLong() by itself would put up with blanks in front of the number; the pattern refuses
    // them and admits ASCII digits only.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    if (!form.match(text).hasMatch())
        notConvertible(field, "a whole number");
    bool converted = false;
    const qint64 number = text.toLongLong(&converted);
    // Covers two cases: a number beyond 64 bits does not convert at all, while 3000000000 converts
    // but is above the maximum that fromText() passes for an Integer field.
    if (!converted || number < minimum || number > maximum)
        notConvertible(field, "a whole number of its width");
    return number;
}

double floatingNumber(const FieldDescriptor& field, const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    const QString trimmed = text.mid(begin, end - begin);
    // Accepts "1.", ".5", "2e3" and a type suffix as in "1.5f", as well as the exact words NaN and
    // Infinity. "1,5", "nan" and hexadecimal forms are refused.
    static const QRegularExpression form(
        QStringLiteral("^[+-]?(NaN|Infinity|(([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?)[fFdD]?)$"));
    if (!form.match(trimmed).hasMatch())
        notConvertible(field, "a decimal number");
    QString number = trimmed;
    // The suffix carries no value and is cut off, "1.5d" becoming "1.5". NaN and Infinity end in
    // other letters and stay whole.
    if (number.endsWith(QLatin1Char('f'), Qt::CaseInsensitive) || number.endsWith(QLatin1Char('d'), Qt::CaseInsensitive))
        number.chop(1);
    const bool negative = number.startsWith(QLatin1Char('-'));
    const QString magnitude = (negative || number.startsWith(QLatin1Char('+'))) ? number.mid(1) : number;
    if (magnitude == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (magnitude == QLatin1String("Infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    const std::string latin = number.toStdString();
    return std::strtod(latin.c_str(), nullptr);
}

// "d/M/yyyy HH:mm:ss.SSS" in local time; a part beyond its range carries
// into the next larger one (month 13 is January of the next year, 25 hours
// are a day and an hour).
QDateTime lenientDateTime(const FieldDescriptor& field, const QString& text)
{
    // At most nine digits per part keep the arithmetic below well inside 64 bits and the casts to
    // int within range.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{1,9})/([0-9]{1,9})/([0-9]{1,9}) ([0-9]{1,9}):([0-9]{1,9}):([0-9]{1,9})\\.([0-9]{1,9})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        notConvertible(field, "a date and time in the form d/M/yyyy HH:mm:ss.SSS");
    const auto part = [&match](int index) { return match.captured(index).toLongLong(); };
    const qint64 year = part(3);
    if (year < 1 || year > 9999)
        notConvertible(field, "a date of a supported year");
    // Months are added to 1 January, a day that every month has, so addMonths() never shortens the
    // date; the days follow after that. 31/2/2024 becomes 1 February plus 30 days, which is 2
    // March 2024. Day 0 is the last day of the month before.
    QDate date = QDate(static_cast<int>(year), 1, 1).addMonths(static_cast<int>(part(2) - 1)).addDays(part(1) - 1);
    const qint64 dayLength = 24LL * 60 * 60 * 1000;
    // The time is folded into milliseconds and split into whole days and a rest: 25:00:00.000
    // gives 90000000, which is one day and 3600000, or 01:00 on the next day.
    const qint64 withinDays = ((part(4) * 60 + part(5)) * 60 + part(6)) * 1000 + part(7);
    date = date.addDays(withinDays / dayLength);
    const QDateTime result(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(withinDays % dayLength)),
                           Qt::LocalTime);
    if (!result.isValid())
        notConvertible(field, "a date and time that exists");
    return result;
}

QVariant fromText(const FieldDescriptor& field, const QString& text)
{
    switch (field.kind) {
    case FieldKind::Text:
        return text;
    case FieldKind::Boolean:
        // Never fails: "TRUE" is true, and other text, "yes" and "1" included, is false.
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    case FieldKind::Integer:
        return static_cast<int>(wholeNumber(field, text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    case FieldKind::Long:
        return wholeNumber(field, text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case FieldKind::Double:
        return floatingNumber(field, text);
    case FieldKind::DateTime:
        return lenientDateTime(field, text);
    case FieldKind::Bytes:
    case FieldKind::LongList:
    case FieldKind::TextList:
    case FieldKind::Record:
    case FieldKind::RecordList:
        break;
    }
    // Reached by the list, record and byte kinds, which have no text form here. It does not
    // return, so the function needs no value after it.
    unsupported(field);
}

QString toText(const FieldDescriptor& field, const QVariant& value)
{
    // Comes before the look at the kind, so a field of an unsupported kind throws only when it
    // holds something. fromProperties() skips the empty text, which leaves such a field as
    // create() made it.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (field.kind) {
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldKind::Integer:
    case FieldKind::Long:
        return QString::number(value.toLongLong());
    case FieldKind::Double:
        return Utilities::decimalText(value.toDouble());
    case FieldKind::DateTime:
        // Converted to local time first because lenientDateTime() reads the text as local time.
        return value.toDateTime().toLocalTime().toString(dateTimePattern);
    case FieldKind::Bytes:
    case FieldKind::LongList:
    case FieldKind::TextList:
    case FieldKind::Record:
    case FieldKind::RecordList:
        break;
    }
    unsupported(field);
}

// ---- named operations ------------------------------------------------------

QVariant toVariant(const std::optional<QString>& value)
{
    // An empty optional becomes an invalid QVariant, which callers of value() see as none.
    return value ? QVariant(*value) : QVariant();
}

QVariant toVariant(const QString& value)
{
    return QVariant(value);
}

QVariant toVariant(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant toVariant(const std::optional<QByteArray>& value)
{
    return value ? QVariant(*value) : QVariant();
}

template <typename R, typename Result>
Utilities::RecordOperation operation(Result (R::*method)() const)
{
    // The cast to R is unchecked, so an operation may only be run on records of the type it was
    // registered for; value() keeps to this by looking it up under the record's own descriptor.
    // The method's result type selects the toVariant() overload, so a new result type needs a
    // fitting one.
    return [method](const Reflectable& record) { return toVariant((static_cast<const R&>(record).*method)()); };
}

using OperationsByName = QHash<QString, Utilities::RecordOperation>;

// Keyed by the address of the descriptor, not by the type name, so lookups and registrations must
// use the very same descriptor object. The mutex guards byType once the table is in use.
struct OperationTable {
    std::mutex mutex;
    QHash<const RecordDescriptor*, OperationsByName> byType;
};

template <typename R>
OperationsByName& recordOperations(OperationTable& table)
{
    // The returned reference points into byType, and a later insertion there may move the entries.
    // Callers must therefore finish with one type before asking for the next.
    OperationsByName& operations = table.byType[&R::staticDescriptor()];
    operations.insert(QStringLiteral("displayName"), operation(&R::displayName));
    operations.insert(QStringLiteral("id"), [](const Reflectable& record) {
        return toVariant(static_cast<const AbstractModel&>(record).id());
    });
    return operations;
}

// The operations without arguments that each record type declares and that
// windows name as table columns.
void addBuiltInOperations(OperationTable& table)
{
    // The quoted name is what value() matches against a path. If a method is renamed, its key has
    // to stay, or callers that pass the old text find nothing.
    recordOperations<Patient>(table).insert(QStringLiteral("cityDisplayName"), operation(&Patient::cityDisplayName));
    recordOperations<PatientVisit>(table).insert(QStringLiteral("displayDate"), operation(&PatientVisit::displayDate));
    recordOperations<Complaint>(table);
    recordOperations<Diagnosis>(table);
    recordOperations<Treatment>(table);
    recordOperations<Prescription>(table).insert(QStringLiteral("displayMedicine"),
                                                 operation(&Prescription::displayMedicine));
    OperationsByName& investigation = recordOperations<Investigation>(table);
    investigation.insert(QStringLiteral("displayInvestigationDate"), operation(&Investigation::displayInvestigationDate));
    investigation.insert(QStringLiteral("displayInvestigationType"), operation(&Investigation::displayInvestigationType));
    recordOperations<InvestigationFile>(table);
    OperationsByName& medicalProblem = recordOperations<MedicalProblem>(table);
    medicalProblem.insert(QStringLiteral("displayMedicalProblemStartDate"),
                          operation(&MedicalProblem::displayMedicalProblemStartDate));
    medicalProblem.insert(QStringLiteral("displayMedicalProblemEndDate"),
                          operation(&MedicalProblem::displayMedicalProblemEndDate));
    OperationsByName& medication = recordOperations<Medication>(table);
    medication.insert(QStringLiteral("displayMedicationStartDate"), operation(&Medication::displayMedicationStartDate));
    medication.insert(QStringLiteral("displayMedicationEndDate"), operation(&Medication::displayMedicationEndDate));
    OperationsByName& allergy = recordOperations<Allergy>(table);
    allergy.insert(QStringLiteral("displayAllergyStartDate"), operation(&Allergy::displayAllergyStartDate));
    allergy.insert(QStringLiteral("displayAllergyEndDate"), operation(&Allergy::displayAllergyEndDate));
    recordOperations<Preset>(table);
    recordOperations<Template>(table);
    recordOperations<Settings>(table);
    recordOperations<ApplicationInformation>(table);
    OperationsByName& patientFile = recordOperations<PatientFile>(table);
    patientFile.insert(QStringLiteral("getPatientFile"), operation(&PatientFile::getPatientFile));
    patientFile.insert(QStringLiteral("getPatientFileId"), operation(&PatientFile::getPatientFileId));
    patientFile.insert(QStringLiteral("getPatientFileName"), operation(&PatientFile::getPatientFileName));
    patientFile.insert(QStringLiteral("getPatientFileNote"), operation(&PatientFile::getPatientFileNote));
    patientFile.insert(QStringLiteral("getPatientFileTitle"), operation(&PatientFile::getPatientFileTitle));
    patientFile.insert(QStringLiteral("getPatientId"), operation(&PatientFile::getPatientId));
    recordOperations<SystemUser>(table);
    OperationsByName& group = recordOperations<SystemGroup>(table);
    group.insert(QStringLiteral("getGroupName"), operation(&SystemGroup::getGroupName));
    group.insert(QStringLiteral("getPrivileges"), operation(&SystemGroup::getPrivileges));
    group.insert(QStringLiteral("getSystemGroupId"), operation(&SystemGroup::getSystemGroupId));
}

OperationTable& operationTable()
{
    // Built once, by whichever thread comes first; others wait for the initialiser, so filling the
    // table needs no lock. It is never deleted, which keeps it usable while other static objects
    // are being destroyed.
    static OperationTable* table = [] {
        auto* built = new OperationTable;
        addBuiltInOperations(*built);
        return built;
    }();
    return *table;
}

// The common criteria every search type inherits: not part of the type itself.
struct InheritedCriteria : AbstractSearch {
    // Collected on the first call and kept, since ownFields() asks for each field of a search.
    static const QSet<QString>& names()
    {
        static const QSet<QString> common = [] {
            QSet<QString> collected;
            for (const FieldDescriptor& field : commonFields())
                collected.insert(field.name);
            return collected;
        }();
        return common;
    }
};

void reportLookupFailure(const QString& description)
{
    const QByteArray text = description.toUtf8();
    // The text goes through "%s" because it contains the caller's path, and a percent sign in that
    // must not be read as a format.
    std::fprintf(stderr, "%s\n", text.constData());
#ifdef CLINIVERON_HAS_BACKTRACE
    // The stack shows which caller asked for the bad name; calls beyond 32 frames are cut off.
    void* frames[32];
    const int count = backtrace(frames, 32);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
#endif
    std::fflush(stderr);
}

const FieldDescriptor* ownField(const Reflectable& record, const QString& name)
{
    // Returns null also for the common criteria of a search, though its descriptor may list them.
    // The pointer is the descriptor's own field, not a copy.
    for (const FieldDescriptor* field : Utilities::ownFields(record)) {
        if (field->name == name)
            return field;
    }
    return nullptr;
}

} // namespace

namespace Utilities {

QString decimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    if (value == 0.0)
        return sign + QStringLiteral("0.0");

    char buffer[64];
    // Without a precision, to_chars() gives the fewest digits that read back as the same double:
    // 1234.5 becomes "1.2345e+03". The code below splits that into the digits "12345" and the
    // exponent 3.
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const std::size_t marker = scientific.find('e');
    QString digits;
    for (std::size_t i = 0; i < marker; ++i) {
        if (scientific[i] != '.')
            digits.append(QLatin1Char(scientific[i]));
    }
    const int exponent = std::atoi(scientific.c_str() + marker + 1);

    // Values from 0.001 up to but not including 10000000 are written plainly, others with an
    // exponent.
    if (exponent >= -3 && exponent < 7) {
        // For 0.00123 the digits are "123" and the exponent is -3, so two zeros go in front,
        // giving "0.00123".
        if (exponent < 0)
            return sign + QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
        const qsizetype integerLength = exponent + 1;
        QString integerPart = digits.left(integerLength);
        // For 1200 the digits are only "12" while the integer part needs four places, so zeros
        // fill it up; the empty fraction then becomes "0" and the result is "1200.0".
        if (integerPart.size() < integerLength)
            integerPart += QString(integerLength - integerPart.size(), QLatin1Char('0'));
        QString fraction = digits.mid(integerLength);
        if (fraction.isEmpty())
            fraction = QStringLiteral("0");
        return sign + integerPart + QLatin1Char('.') + fraction;
    }
    QString fraction = digits.mid(1);
    if (fraction.isEmpty())
        fraction = QStringLiteral("0");
    // 12345678 becomes "1.2345678E7" and 0.00001 becomes "1.0E-5": no plus sign and no padding of
    // the exponent.
    return sign + digits.left(1) + QLatin1Char('.') + fraction + QLatin1Char('E') + QString::number(exponent);
}

QList<const FieldDescriptor*> ownFields(const Reflectable& object)
{
    const bool criteria = dynamic_cast<const AbstractSearch*>(&object) != nullptr;
    QList<const FieldDescriptor*> fields;
    // Common criteria are left out by name, so a search type that declares a field with one of
    // those names loses it here as well. The pointers are valid as long as the descriptor is.
    for (const FieldDescriptor& field : object.descriptor().fields) {
        if (criteria && InheritedCriteria::names().contains(field.name))
            continue;
        fields.append(&field);
    }
    return fields;
}

PropertyTable toProperties(const Reflectable& record, const PropertyMarks& marks)
{
    PropertyTable table;
    // A field without a value still gets an entry, with empty text. One unsupported field that
    // holds a value makes the whole call throw.
    for (const FieldDescriptor* field : ownFields(record))
        table.insert(keyOf(*field, marks), toText(*field, field->get(record)));
    return table;
}

std::shared_ptr<Reflectable> fromProperties(const PropertyTable& table, const RecordDescriptor& type,
                                            const PropertyMarks& marks)
{
    std::shared_ptr<Reflectable> record = type.create();
    for (const FieldDescriptor* field : ownFields(*record)) {
        const auto found = table.constFind(keyOf(*field, marks));
        // A missing entry and a blank one are treated alike: the field keeps what create() gave
        // it. Without the blank test, an empty text for a number or date would throw.
        if (found == table.constEnd() || onlyLowCharacters(found.value()))
            continue;
        field->set(*record, fromText(*field, found.value()));
    }
    return record;
}

bool hasProperty(const Reflectable* record)
{
    if (!record)
        return false;
    // A record counts as filled by visible text, by a true Boolean, or by a value of another kind
    // that is not null. Blank text and false say nothing, but a number 0 does count.
    for (const FieldDescriptor* field : ownFields(*record)) {
        const QVariant value = field->get(*record);
        if (!value.isValid() || value.isNull())
            continue;
        if (field->kind == FieldKind::Text) {
            if (!onlyLowCharacters(value.toString()))
                return true;
            continue;
        }
        if (field->kind == FieldKind::Boolean) {
            if (value.toBool())
                return true;
            continue;
        }
        return true;
    }
    return false;
}

void addRecordOperation(const RecordDescriptor& type, const QString& name, RecordOperation operation)
{
    OperationTable& table = operationTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Replaces an operation already registered under that name, built-in ones included. Only the
    // address of type is stored, so the descriptor must live as long as the table.
    table.byType[&type].insert(name, std::move(operation));
}

std::optional<RecordOperation> recordOperation(const RecordDescriptor& type, const QString& name)
{
    OperationTable& table = operationTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto operations = table.byType.constFind(&type);
    if (operations == table.byType.constEnd())
        return std::nullopt;
    const auto found = operations->constFind(name);
    if (found == operations->constEnd())
        return std::nullopt;
    // Hands out a copy, so the operation runs after the lock is released. It may then look up or
    // register operations itself without waiting on a mutex its own thread holds.
    return found.value();
}

QVariant value(const Reflectable* record, const QString& path)
{
    if (!record)
        throw std::invalid_argument("Utilities::value of none");
    const QString typeName = record->descriptor().typeName;
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    // Only the first step is resolved here: for "a.b.c" the head is "a", and "b.c" is looked up in
    // the record found there. Steps before a dot must be fields; operations can only stand at the
    // end.
    if (dot >= 0) {
        const QString head = path.left(dot);
        if (const FieldDescriptor* field = ownField(*record, head)) {
            const QVariant step = field->get(*record);
            // None in the middle of a path throws, whereas none in the last field is returned as
            // an ordinary result. Callers with optional links have to be ready for the exception.
            if (!step.isValid() || step.isNull())
                throw std::invalid_argument(
                    QStringLiteral("Utilities::value: %1.%2 is none on the path \"%3\"").arg(typeName, head, path).toStdString());
            if (field->kind != FieldKind::Record) {
                reportLookupFailure(QStringLiteral("Utilities::value: no field or operation \"%1\" in the %2 %3.%4")
                                        .arg(path.mid(dot + 1), kindName(*field), typeName, head));
                return QVariant();
            }
            // The temporary pointer lives until the nested call has returned, so the record stays
            // alive during the lookup.
            return value(step.value<ReflectablePointer>().get(), path.mid(dot + 1));
        }
    } else if (const FieldDescriptor* field = ownField(*record, path)) {
        return field->get(*record);
    }

    // Reached when no field matched, so a field hides an operation of the same name. A dotted path
    // whose head is no field also arrives here, and is looked up whole.
    const std::optional<RecordOperation> operation = recordOperation(record->descriptor(), path);
    if (!operation) {
        reportLookupFailure(QStringLiteral("Utilities::value: no field or operation \"%1\" in %2").arg(path, typeName));
        return QVariant();
    }
    // Failures of the operation itself are reported and not passed on, so the caller gets an
    // invalid QVariant, the same as for none. The exceptions thrown further up for a missing
    // record are outside this block and do reach the caller.
    try {
        return (*operation)(*record);
    } catch (const std::exception& failure) {
        reportLookupFailure(QStringLiteral("Utilities::value: %1.%2 failed: %3")
                                .arg(typeName, path, QString::fromUtf8(failure.what())));
    } catch (...) {
        reportLookupFailure(QStringLiteral("Utilities::value: %1.%2 failed").arg(typeName, path));
    }
    return QVariant();
}

} // namespace Utilities
