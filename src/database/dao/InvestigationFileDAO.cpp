/*
 * Gives access to the stored files of investigations, mostly through the generic owned-record
 * base. It adds a filter by investigation, a bulk delete by that same key, and the checks a file
 * must pass.
 */
#include "database/dao/InvestigationFileDAO.h"

#include "database/DatabaseStatement.h"

InvestigationFileDAO::InvestigationFileDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("InvestigationFile"), QStringLiteral("investigationFileId"),
                     QStringLiteral("investigationFile"))
{
}

std::shared_ptr<InvestigationFileDAO> InvestigationFileDAO::instance()
{
    return instanceOf<InvestigationFileDAO>();
}

void InvestigationFileDAO::addCriteria(InvestigationFileSearch& search, const Metamodel::QInvestigationFile& path,
                                       Query::SqlQuery& query)
{
    // The column comes from the path passed in, so the same criterion works on this table and on
    // the alias that the investigation search joins.
    if (search.investigationId)
        query.where(path.investigationId.eq(*search.investigationId));
}

void InvestigationFileDAO::removeOfInvestigation(qint64 investigationId)
{
    const RecordDescriptor& descriptor = InvestigationFile::staticDescriptor();
    DatabaseTransaction transaction(connection());
    // Table and column names come from the record's descriptor and only the key is bound. An
    // investigation without files simply deletes no rows.
    DatabaseStatement statement(connection(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                                  .arg(descriptor.table, descriptor.columnOf(QStringLiteral("investigationId"))));
    statement.bindInt64(1, investigationId);
    statement.execute();
    transaction.commit();
}

void InvestigationFileDAO::validate(InvestigationFile& investigationFile)
{
    nullEmptyStrings(&investigationFile);
    if (!investigationFile.file)
        throw ValidationException(ErrorCode::INVESTIGATION_FILE_REQUIRED);
    if (!investigationFile.fileName)
        throw ValidationException(ErrorCode::INVESTIGATION_FILE_NAME_REQUIRED);
}
