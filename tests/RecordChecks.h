#pragma once

// Checks shared by the record tests: the field table against the expected
// names, columns and flags, that every field reads and writes its own
// member, and the text key of a failed validate().

#include "bean/ApplicationState.h"
#include "database/model/AbstractModel.h"
#include "database/model/Preset.h"
#include "exception/ValidationException.h"
#include "utility/TextBundle.h"

#include <QSet>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<AbstractModel>)

namespace RecordChecks {

// A cached preset and a cache of them, for the display operations that look
// preset names up in ApplicationState.
inline std::shared_ptr<Preset> preset(qint64 id, const QString& name)
{
    auto result = std::make_shared<Preset>();
    result->presetId = id;
    result->name = name;
    return result;
}

inline std::shared_ptr<PresetList> presets(std::initializer_list<std::shared_ptr<Preset>> entries)
{
    return std::make_shared<PresetList>(entries);
}

struct ExpectedField {
    const char* name;
    const char* column; // nullptr: no column
    unsigned flags;
};

// The whole table, in order: nothing missing, nothing extra, nothing twice.
inline void compareFields(const RecordDescriptor& descriptor, const QList<ExpectedField>& expected)
{
    QSet<QString> seen;
    for (const FieldDescriptor& field : descriptor.fields) {
        QVERIFY2(!seen.contains(field.name), qPrintable(field.name));
        seen.insert(field.name);
    }
    QCOMPARE(descriptor.fields.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const FieldDescriptor& field = descriptor.fields.at(i);
        QCOMPARE(field.name, QString::fromLatin1(expected[i].name));
        QCOMPARE(field.column, expected[i].column ? QString::fromLatin1(expected[i].column) : QString());
        QCOMPARE(field.flags, expected[i].flags);
    }
    QVERIFY(descriptor.keyField() != nullptr);
    QCOMPARE(descriptor.keyField(), &descriptor.fields.first());
}

inline QVariant sampleValue(const FieldDescriptor& field)
{
    switch (field.kind) {
    case FieldKind::Text:
        return QStringLiteral("sample");
    case FieldKind::Long:
        return QVariant::fromValue(qint64(4294967301));
    case FieldKind::Integer:
        return 17;
    case FieldKind::Double:
        return 2.5;
    case FieldKind::Boolean:
        return true;
    case FieldKind::DateTime:
        return QDateTime::fromMSecsSinceEpoch(1457186820001);
    case FieldKind::Bytes:
        return QByteArray("\x00\x01\xff", 3);
    case FieldKind::LongList:
        return QVariant::fromValue(QList<qint64>{1, 2});
    case FieldKind::TextList:
        return QVariant::fromValue(QList<QString>{QStringLiteral("a")});
    case FieldKind::Record:
        return QVariant::fromValue(field.child()->create());
    case FieldKind::RecordList:
        return QVariant::fromValue(ReflectableList{field.child()->create()});
    }
    return QVariant();
}

// Each field, written alone into a new record, is read back by that field
// and by no other: no two fields share a member.
inline void compareMembersIndependent(const RecordDescriptor& descriptor)
{
    for (const FieldDescriptor& written : descriptor.fields) {
        const std::shared_ptr<Reflectable> record = descriptor.create();
        QVERIFY(record);
        QCOMPARE(&record->descriptor(), &descriptor);
        for (const FieldDescriptor& field : descriptor.fields)
            QVERIFY2(!field.get(*record).isValid(), qPrintable(field.name + QStringLiteral(" starts set")));
        const QVariant sample = sampleValue(written);
        written.set(*record, sample);
        for (const FieldDescriptor& field : descriptor.fields) {
            const QVariant read = field.get(*record);
            if (&field != &written) {
                QVERIFY2(!read.isValid(), qPrintable(written.name + QStringLiteral(" also sets ") + field.name));
                continue;
            }
            QVERIFY2(read.isValid(), qPrintable(written.name));
            if (field.kind == FieldKind::Record)
                QCOMPARE(read.value<ReflectablePointer>(), sample.value<ReflectablePointer>());
            else if (field.kind == FieldKind::RecordList)
                QCOMPARE(read.value<ReflectableList>(), sample.value<ReflectableList>());
            else
                QCOMPARE(read, sample);
        }
        written.set(*record, QVariant());
        QVERIFY2(!written.get(*record).isValid(), qPrintable(written.name));
    }
}

// The name of the text key that validate() raised, or "" when it passed.
inline QString failureOf(AbstractModel& record)
{
    try {
        record.validate();
    } catch (const ValidationException& failure) {
        return failure.textKey() ? value(*failure.textKey()) : QStringLiteral("(no text key)");
    }
    return QString();
}

// Makes the given texts the current bundle.
inline void useTexts(const QHash<QString, QString>& texts)
{
    ApplicationState::textBundle(std::make_shared<TextBundle>(texts, QStringList(texts.keys())));
}

} // namespace RecordChecks

Q_DECLARE_METATYPE(RecordChecks::ExpectedField)
Q_DECLARE_METATYPE(const RecordDescriptor*)
