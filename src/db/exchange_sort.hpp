// The order the rule and rule-group lists are shown in: ascending by the lower-cased key,
// byte-wise, by an exchange sort (entries whose keys are equal once lower-cased keep the order
// the exchanges leave them in, which the pages have always shown).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/utf8.hpp"

namespace vyrn::db {

// For each i, every later j is compared with i and swapped in when smaller.
template <class T, class Key>
void exchangeSort(std::vector<T>& items, Key key) {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) keys.push_back(platform::toLowerUnicode(key(item)));
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (keys[i] > keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(items[i], items[j]);
            }
        }
    }
}

}  // namespace vyrn::db
