#pragma once
// The score database in one SQLite file, in write-ahead-log mode.
#include <sqlite3.h>

#include <map>
#include <memory>

#include "server/Database.h"
#include "server/WalCheckpointer.h"

namespace server {

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlParam>& params) override;
    void begin() override;
    void commit() override;
    std::vector<SqlRow> commitWith(const std::string& sql) override;
    void rollback() override;
    void lockKeys(std::vector<std::int64_t>) override {}  // BEGIN IMMEDIATE already makes writers take turns
    std::int64_t sizeBytes() override;
    void backup(const std::string& path) override;
    const char* kind() const override { return "sqlite"; }
    bool broken() const override { return false; }

private:
    void exec(const char* sql);
    void migrate();
    [[noreturn]] void fail() const;

    std::string path_;
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::shared_ptr<WalCheckpointer> checkpointer_;  // released after the connection closes
};

}  // namespace server
