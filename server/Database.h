#pragma once
// One connection to the score database, SQLite file or PostgreSQL server, behind one small
// interface so that the store's SQL and logic exist once. Statements are written with $1, $2, ...
// placeholders and every value is bound, never spliced into the text. Failures throw
// std::runtime_error.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace server {

using SqlParam = std::variant<std::monostate, std::int64_t, double, std::string>;  // monostate: NULL
using SqlRow = std::vector<std::optional<std::string>>;  // each column as text, nullopt for NULL

class Database {
public:
    virtual ~Database() = default;

    // Runs one statement (prepared once per connection and kept) and returns its rows.
    virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    // A write transaction; writers of other connections wait for it.
    virtual void begin() = 0;
    virtual void commit() = 0;
    // Runs `sql` (a constant statement, nothing bound) as the transaction's last statement and
    // commits, in one exchange with the database when it is another server: a row lock that
    // `sql` takes is then held for no round trip. `sql`'s rows.
    virtual std::vector<SqlRow> commitWith(const std::string& sql) = 0;
    virtual void rollback() = 0;
    // Holds `keys` until the transaction ends, so two writers cannot both decide on one of them.
    virtual void lockKeys(std::vector<std::int64_t> keys) = 0;
    // Bytes the database takes on disk.
    virtual std::int64_t sizeBytes() = 0;
    // A consistent copy of the whole database into the file `path`, taken while others write.
    virtual void backup(const std::string& path) = 0;
    // "sqlite" or "postgresql".
    virtual const char* kind() const = 0;
    // True once the connection is lost (a restarted database server): it is not used again.
    virtual bool broken() const = 0;
};

// `target` is a postgresql:// (or postgres://) URL, anything else a SQLite file.
// Creates or upgrades the schema. Nothing, with `error` set, when that fails.
std::unique_ptr<Database> connectDatabase(const std::string& target, std::string* error);

bool isPostgresUrl(const std::string& target);

std::int64_t asInt(const std::optional<std::string>& text);
double asDouble(const std::optional<std::string>& text);

}  // namespace server
