// The settings store: one key-value table, with the password and bearer token stored sealed.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "db/database.hpp"

namespace vyrn::db {

// Insert-or-update in one statement, so concurrent writers of one key leave one row and the row
// keeps its ID. Sealed keys are sealed first. A failure ends the process.
void createSetting(Database& db, std::string_view key, std::string_view value);
// The same within the transaction `tx`, so the setting changes together with what else it writes.
void createSetting(Database& db, Transaction& tx, std::string_view key, std::string_view value);

// Several settings in one transaction (one disk sync at start-up instead of one per key); each
// is written as createSetting writes it.
void createSettings(Database& db, std::initializer_list<std::pair<std::string_view, std::string_view>> settings);

// The value, unsealed for sealed keys; empty when absent, NULL or unreadable.
std::string getSetting(Database& db, std::string_view key);

// Several settings read in one statement, each as getSetting reads it; every asked key is in
// the map (empty when absent).
using SettingValues = std::map<std::string, std::string, std::less<>>;
SettingValues getSettings(Database& db, std::initializer_list<std::string_view> keys);

// One value of getSettings' answer, moved out; empty when the key was not asked for.
inline std::string takeSetting(SettingValues& values, std::string_view key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : std::move(it->second);
}

}  // namespace vyrn::db
