/*
 * Picks the database backend from the prefix of the target string, and turns columns that arrive
 * as text back into numbers.
 */
#include "server/Database.h"

#include <cstdlib>

#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"

namespace server {

bool isPostgresUrl(const std::string& target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> connectDatabase(const std::string& target, std::string* error) {
    try {
        // An exception from either constructor becomes a null result plus its message.
        if (isPostgresUrl(target)) return std::make_unique<PostgresDatabase>(target);
        return std::make_unique<SqliteDatabase>(target);
    } catch (const std::exception& e) {
        *error = e.what();
        return nullptr;
    }
}

// NULL reads as 0, and so does text that does not start with a number.
std::int64_t asInt(const std::optional<std::string>& text) {
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

double asDouble(const std::optional<std::string>& text) { return text ? std::strtod(text->c_str(), nullptr) : 0; }

}  // namespace server
