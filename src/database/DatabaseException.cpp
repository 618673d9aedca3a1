#include "database/DatabaseException.h"

DatabaseException::DatabaseException(const QString& message, int resultCode, const QString& sql)
    : std::runtime_error(message.toStdString())
    , m_resultCode(resultCode)
    , m_sql(sql)
{
}
