#pragma once
// The schema, as numbered steps. At start the service applies, in one transaction under an
// advisory lock (so copies starting together take turns), every step the database has not had.
#include <string>
#include <vector>

#include "Database.h"

namespace boards {

struct Migration {
    int version;
    const char* sql;
};

const std::vector<Migration>& Migrations();

// Brings the schema up to date; returns the versions it applied. Throws DatabaseUnavailable
// or DatabaseError.
std::vector<int> Migrate(Connection& c, const std::vector<Migration>& steps = Migrations());

}  // namespace boards
