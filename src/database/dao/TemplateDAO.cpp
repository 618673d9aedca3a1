/*
 * Reads and stores templates through the generic data access, adding a type criterion and list
 * forms of save and remove. Both list forms look for null elements first, then run the
 * single-record calls inside one transaction, so a failure part-way leaves none of the list's
 * changes stored.
 */
#include "database/dao/TemplateDAO.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Checked before the first write, so a bad list changes nothing.
void refuseNullElements(const TemplateDAO::RecordList& templates)
{
    if (std::any_of(templates.cbegin(), templates.cend(), [](const auto& entry) { return !entry; }))
        throw std::invalid_argument("The list of templates holds a null template");
}

} // namespace

TemplateDAO::TemplateDAO(SpringConfiguration& configuration)
    : AbstractDAO(configuration, QStringLiteral("Template"), QStringLiteral("templateId"))
{
}

std::shared_ptr<TemplateDAO> TemplateDAO::instance()
{
    return instanceOf<TemplateDAO>();
}

TemplateDAO::RecordList TemplateDAO::find(TemplateSearch* search)
{
    return AbstractDAO::find(search, Metamodel::QTemplate(QStringLiteral("template")));
}

void TemplateDAO::addCriteria(TemplateSearch& search, const Metamodel::QTemplate& path, Query::SqlQuery& query)
{
    // Without a type no condition is added here, so templates of every type match.
    if (search.templateType)
        query.where(path.templateType.eq(*search.templateType));
}

void TemplateDAO::save(const RecordList& templates)
{
    refuseNullElements(templates);
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Template>& entry : templates) {
        validate(*entry);
        // 0 and -1 mean "no key", as for save(): inserted, not lost in an
        // update that finds no row.
        const std::optional<qint64> key = entry->id();
        // Both calls pass a single Template, so they reach the one-record overloads and not this
        // method again. Key 7 goes to change(); none, 0 or -1 goes to save().
        if (key && *key != 0 && *key != -1)
            change(*entry);
        else
            save(*entry);
    }
    transaction.commit();
}

void TemplateDAO::remove(const RecordList& templates)
{
    if (templates.isEmpty())
        return;
    refuseNullElements(templates);
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Template>& entry : templates)
        remove(*entry);
    transaction.commit();
}

// Sets no required fields: a template without a type or texts passes.
void TemplateDAO::validate(Template& model)
{
    nullEmptyStrings(&model);
}
