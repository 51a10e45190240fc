#pragma once
// The score database on a PostgreSQL server (one connection), for several server instances
// sharing one set of tables.
#include <map>
#include <memory>
#include <pqxx/pqxx>

#include "server/Database.h"

namespace server {

class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(const std::string& url);

    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlParam>& params) override;
    void begin() override;
    void commit() override;
    std::vector<SqlRow> commitWith(const std::string& sql) override;
    void rollback() override;
    void lockKeys(std::vector<std::int64_t> keys) override;
    std::int64_t sizeBytes() override;
    void backup(const std::string& path) override;
    const char* kind() const override { return "postgresql"; }
    bool broken() const override { return !connection_.is_open(); }

private:
    void migrate();
    const std::string& prepared(const std::string& sql);

    pqxx::connection connection_;
    // The open write transaction, if any: BEGIN and COMMIT are sent as statements, so that the
    // last statement and COMMIT can go in one exchange (a pqxx::work sends COMMIT alone).
    std::unique_ptr<pqxx::nontransaction> work_;
    std::map<std::string, std::string> names_;  // statement text -> prepared name
};

}  // namespace server
