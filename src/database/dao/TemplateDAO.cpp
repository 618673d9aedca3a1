#include "database/dao/TemplateDAO.h"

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
    if (search.templateType)
        query.where(path.templateType.eq(*search.templateType));
}

void TemplateDAO::save(const RecordList& templates)
{
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Template>& entry : templates) {
        validate(*entry);
        // 0 and -1 mean "no key", as for save(): inserted, not lost in an
        // update that finds no row.
        const std::optional<qint64> key = entry->id();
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
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Template>& entry : templates)
        remove(*entry);
    transaction.commit();
}

void TemplateDAO::validate(Template& model)
{
    nullEmptyStrings(&model);
}
