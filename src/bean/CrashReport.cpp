/*
 * Lists the fields of a crash report in one table and writes a report as a JSON object by walking
 * the table that descriptor() returns. The name in each table entry is also its JSON key, and the
 * kind of the field picks the JSON form.
 */
#include "bean/CrashReport.h"

#include <QJsonArray>

// The table is built on the first call, which C++ makes safe against a second thread arriving
// meanwhile, and the same object is returned from then on. Each entry pairs a name with a member
// pointer, so a new member reaches the JSON only once it has an entry here.
const RecordDescriptor& CrashReport::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("CrashReport"),
        QString(),
        [] { return std::make_shared<CrashReport>(); },
        {
            makeField("appName", nullptr, &CrashReport::appName),
            makeField("appCode", nullptr, &CrashReport::appCode),
            makeField("errorMessage", nullptr, &CrashReport::errorMessage),
            makeField("exceptionClassName", nullptr, &CrashReport::exceptionClassName),
            makeField("stackTrace", nullptr, &CrashReport::stackTrace),
            makeField("versionName", nullptr, &CrashReport::versionName),
            makeField("operatingSystem", nullptr, &CrashReport::operatingSystem),
            makeField("stackTraceLineNumbers", nullptr, &CrashReport::stackTraceLineNumbers),
            makeField("versionCode", nullptr, &CrashReport::versionCode),
        },
    };
    return descriptor;
}

// Driven by the field table alone, so that the shared record codec can take
// its place without touching the callers.
QJsonObject CrashReport::toJson() const
{
    QJsonObject object;
    for (const FieldDescriptor& field : descriptor().fields) {
        if (!field.inJson())
            continue;
        const QVariant value = field.get(*this);
        // A field without a value is left out rather than written as null, so a reader of the JSON
        // has to take a missing key as none.
        if (!value.isValid())
            continue;
        switch (field.kind) {
        case FieldKind::Text:
            object.insert(field.name, value.toString());
            break;
        case FieldKind::Long:
            object.insert(field.name, QJsonValue(value.toLongLong()));
            break;
        case FieldKind::Integer:
            object.insert(field.name, value.toInt());
            break;
        case FieldKind::Double:
            object.insert(field.name, value.toDouble());
            break;
        case FieldKind::Boolean:
            object.insert(field.name, value.toBool());
            break;
        case FieldKind::DateTime:
            // Written as milliseconds since 1 January 1970 UTC, whatever the time zone of the
            // value: 2 January 1970 00:00 UTC becomes 86400000.
            object.insert(field.name, QJsonValue(value.toDateTime().toMSecsSinceEpoch()));
            break;
        case FieldKind::Bytes:
            // Base64 is plain ASCII, so the Latin-1 conversion loses nothing; the bytes 01 02 03
            // become "AQID".
            object.insert(field.name, QString::fromLatin1(value.toByteArray().toBase64()));
            break;
        case FieldKind::LongList: {
            // A valid but empty list still writes its key, with an empty array.
            QJsonArray array;
            for (qint64 item : value.value<QList<qint64>>())
                array.append(QJsonValue(item));
            object.insert(field.name, array);
            break;
        }
        case FieldKind::TextList:
            object.insert(field.name, QJsonArray::fromStringList(value.toStringList()));
            break;
        case FieldKind::Record:
        case FieldKind::RecordList:
            // A crash report has no nested records.
            break;
        }
    }
    return object;
}
