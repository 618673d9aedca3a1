#pragma once

#include "database/model/RecordDescriptor.h"
#include "report/Parameter.h"

#include <QList>
#include <QString>

#include <optional>

// A report descriptor: the name of one report template and one parameter for
// each parameter of that template. A report window makes the descriptor of
// its report, sets the values it wants and hands it to report filling or
// printing. Descriptors are plain values; any thread may use its own.
class AbstractReport : public Reflectable {
public:
    // The template's name; the template is "/reports/<name>.jasper".
    const QString& name() const { return m_name; }

    // The report language as the value text of a Language ("English",
    // "Arabic"). Report filling reads it only outside standalone mode; none
    // when the descriptor is made.
    std::optional<QString> language;

    // The parameter members that the descriptor's own class declares, in
    // declaration order; name and language are not parameters. The pointers
    // point into this descriptor.
    virtual QList<const ReportParameter*> parameters() const = 0;

protected:
    explicit AbstractReport(QString name) : m_name(std::move(name)) {}

    // The field table of a descriptor class: language, then its parameters.
    template <typename R>
    static RecordDescriptor describe(const char* typeName, QList<FieldDescriptor> parameterFields)
    {
        QList<FieldDescriptor> fields{makeField("language", nullptr, &AbstractReport::language)};
        fields.append(std::move(parameterFields));
        return RecordDescriptor{QString::fromLatin1(typeName), QString(),
                                [] { return std::make_shared<R>(); }, std::move(fields)};
    }

private:
    QString m_name;
};
