// The values the store's crash writer puts under each key in each round, shared by the writer
// and the test that checks what a killed writer left behind. Keys cycle through the three types
// and one key comes and goes (absent in even rounds) so removals are covered too. Round 0 is
// the empty store.
#pragma once

#include <optional>
#include <string>

#include "engine/services/KeyValueStore.hpp"

namespace test::crash {

inline constexpr int kKeys = 13;
inline constexpr const char* kRoundKey = "round";

inline std::string keyName(int k) { return "key" + std::to_string(k); }

// The entry (type and text as KeyValueStore::entries gives them) of key k after round r.
inline std::optional<eng::KeyValueStore::Entry> expected(int k, int r) {
    using Type = eng::KeyValueStore::Type;
    if (r == 0) return std::nullopt;
    if (k == kKeys - 1) {
        if (r % 2 == 0) return std::nullopt;
        return eng::KeyValueStore::Entry{keyName(k), Type::Int, std::to_string(r)};
    }
    switch (k % 3) {
        case 0:
            return eng::KeyValueStore::Entry{keyName(k), Type::Bool, r % 2 ? "true" : "false"};
        case 1:
            return eng::KeyValueStore::Entry{keyName(k), Type::Int, std::to_string(r * 7 + k)};
        default:
            // Lengths vary from round to round so rows move between pages.
            return eng::KeyValueStore::Entry{
                keyName(k), Type::String,
                "round " + std::to_string(r) + " " +
                    std::string(static_cast<std::size_t>((r * 131 + k * 17) % 900), 'x')};
    }
}

inline void writeKey(eng::KeyValueStore& store, int k, int r) {
    const auto e = expected(k, r);
    if (!e) {
        store.remove(keyName(k));
        return;
    }
    switch (e->type) {
        case eng::KeyValueStore::Type::Bool:
            store.setBool(e->key, e->text == "true");
            break;
        case eng::KeyValueStore::Type::Int:
            store.setInt(e->key, std::stoi(e->text));
            break;
        case eng::KeyValueStore::Type::String:
            store.setString(e->key, e->text);
            break;
    }
}

}  // namespace test::crash
