// Persisted settings: bool, int and string values under string keys. A missing key, or one
// stored with another type, reads as false, 0 or the empty string. Every write is durable
// when it returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class KeyValueStore {
public:
    enum class Type { Bool, Int, String };
    struct Entry {
        std::string key;
        Type type;
        std::string text;  // the value as text: "true"/"false", decimal, or the string
    };

    virtual ~KeyValueStore() = default;
    [[nodiscard]] virtual bool getBool(std::string_view key) const = 0;
    [[nodiscard]] virtual int getInt(std::string_view key) const = 0;
    [[nodiscard]] virtual std::string getString(std::string_view key) const = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void remove(std::string_view key) = 0;
    [[nodiscard]] virtual bool contains(std::string_view key) const = 0;
    // Every key with its type and value, sorted by key (state dumps, tests).
    [[nodiscard]] virtual std::vector<Entry> entries() const = 0;
};

}  // namespace eng
