// How a record lists its fields for the JSON codec (nx/json_codec.hpp): once, in the order they
// are written, each with its key and whether an empty value is left out.
//
//   struct Session {
//       std::int64_t AgeS = 0;
//       static constexpr std::string_view kJsonName = "Session";  // named in type errors
//       template <class V, class Self>
//       static void jsonFields(V& v, Self& self) { v.field("ageS", self.AgeS, Omit::Never); }
//   };
//
// A record whose keys depend on its contents (the modern rule's event and action, by their type)
// also has `static bool writesField(const T&, std::string_view key)`: the writer leaves out
// every field for which it is false. Reading takes every listed field still.
#pragma once

#include <concepts>
#include <string_view>

namespace vyrn::records {

enum class Omit { Never, WhenEmpty };

template <class T>
concept JsonRecord = requires {
    { T::kJsonName } -> std::convertible_to<std::string_view>;
};

}  // namespace vyrn::records
