// The disc's database: tables (db/table.hpp), their records (db/records.hpp), player models and
// scales (db/models.hpp) and the roster-mod folder (db/roster_mod.hpp).
#pragma once

#include "kovo_assets/db/models.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/db/table.hpp"
