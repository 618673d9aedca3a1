#pragma once

struct sqlite3;

// What a backup script may do on the database it is restored into, for as
// long as the object lives: make and fill its own objects. It may not reach
// other files, change the connection's settings, or end the transaction it
// runs in.
class ScriptAuthorization {
public:
    explicit ScriptAuthorization(sqlite3* handle);
    ~ScriptAuthorization();

    ScriptAuthorization(const ScriptAuthorization&) = delete;
    ScriptAuthorization& operator=(const ScriptAuthorization&) = delete;

private:
    sqlite3* m_handle;
};
