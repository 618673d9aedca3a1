/*
 * Limits the SQL a connection accepts while an object lives: the constructor registers a callback
 * that SQLite consults as it prepares statements, and the destructor takes it away.
 */
#include "database/dao/ScriptAuthorization.h"

#include <QByteArray>

#include <sqlite3.h>

namespace {

int scriptAuthorizer(void*, int action, const char*, const char* functionName, const char*, const char*)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        // A denied action makes the whole statement fail to prepare.
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (functionName != nullptr
            && (qstricmp(functionName, "load_extension") == 0 || qstricmp(functionName, "sqlcipher_export") == 0
                || qstricmp(functionName, "fts3_tokenizer") == 0))
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

} // namespace

ScriptAuthorization::ScriptAuthorization(sqlite3* handle)
    : m_handle(handle)
{
    sqlite3_set_authorizer(m_handle, &scriptAuthorizer, nullptr);
}

// The connection must still be open here, so it has to outlive this object.
ScriptAuthorization::~ScriptAuthorization()
{
    sqlite3_set_authorizer(m_handle, nullptr, nullptr);
}
