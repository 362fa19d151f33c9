#pragma once

#include "foundation/core/Export.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one strict JSON reader of the libraries and the helpers that JSON writers use.
// Documents are UTF-8; the reader turns them into a JsonValue tree, keeps integers apart
// from floating-point numbers, rejects duplicate member names and limits nesting.
namespace Orvex::Native::Core::Security
{

enum class JsonType : std::uint8_t
{
    Null = 0,
    Boolean = 1,
    Integer = 2,
    Number = 3,
    String = 4,
    Object = 5,
    Array = 6,
};

class JsonValue;

// The members of a JSON object: unique UTF-8 names mapped to values, kept sorted by
// byte-wise comparison of the names (so iteration runs in name order, not in the order
// of the source text). Lookups take a string view and build no string. The members sit
// in one sorted block: adding or removing a member invalidates references and
// iterators into the object (reading never does).
class ORVEX_EXPORT JsonObject
{
public:
    using value_type = std::pair<std::string, JsonValue>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = std::vector<value_type>::iterator;

    JsonObject() = default;

    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    std::size_t size() const noexcept;
    bool empty() const noexcept;

    // The member with exactly this name, or end().
    const_iterator find(std::string_view name) const noexcept;
    iterator find(std::string_view name) noexcept;
    bool contains(std::string_view name) const noexcept;

    // Adds a member unless one with that name exists; returns the member and whether it
    // was added (an existing member keeps its value).
    std::pair<iterator, bool> emplace(std::string name, JsonValue value);
    // Adds the member or replaces the value of the existing one.
    iterator insert_or_assign(std::string name, JsonValue value);
    // The value of the named member, added as Null when missing.
    JsonValue& operator[](std::string_view name);
    // Removes the named member; returns how many were removed (0 or 1).
    std::size_t erase(std::string_view name);
    void clear() noexcept;

private:
    friend class JsonReader;
    iterator LowerBound(std::string_view name) noexcept;
    const_iterator LowerBound(std::string_view name) const noexcept;

    std::vector<value_type> members_;
};

// One JSON value: exactly one of null, Boolean, 64-bit integer, double, UTF-8 string,
// object or array. A default-constructed value is Null. A tree owns its children.
//
// The accessors return a pointer to the stored alternative when the value holds that
// kind and null otherwise; Integer() never converts a Number and Number() never
// converts an Integer. A member function cannot be called through a null pointer in
// C++, so chained lookups through members that may be missing use the free functions
// below (JsonFind, JsonString, ...), which accept null and pass it on.
class ORVEX_EXPORT JsonValue
{
public:
    using Object = JsonObject;
    using Array = std::vector<JsonValue>;

    JsonValue() noexcept : type_(JsonType::Null), integer_(0) {}
    explicit JsonValue(bool value) noexcept : type_(JsonType::Boolean), boolean_(value) {}
    explicit JsonValue(std::int64_t value) noexcept : type_(JsonType::Integer), integer_(value) {}
    explicit JsonValue(double value) noexcept : type_(JsonType::Number), number_(value) {}
    explicit JsonValue(std::string value) noexcept;
    explicit JsonValue(Object value) noexcept;
    explicit JsonValue(Array value) noexcept;
    // A string literal would otherwise silently become the Boolean true.
    JsonValue(const char*) = delete;

    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // The kind number: 0 Null, 1 Boolean, 2 Integer, 3 Number, 4 String, 5 Object, 6 Array.
    int Type() const noexcept { return static_cast<int>(type_); }
    JsonType Kind() const noexcept { return type_; }

    const bool* Boolean() const noexcept { return type_ == JsonType::Boolean ? &boolean_ : nullptr; }
    const std::int64_t* Integer() const noexcept { return type_ == JsonType::Integer ? &integer_ : nullptr; }
    const double* Number() const noexcept { return type_ == JsonType::Number ? &number_ : nullptr; }
    const std::string* String() const noexcept { return type_ == JsonType::String ? &string_ : nullptr; }
    const Object* ObjectValue() const noexcept { return type_ == JsonType::Object ? &object_ : nullptr; }
    const Array* ArrayValue() const noexcept { return type_ == JsonType::Array ? &array_ : nullptr; }

    // The value of the member with exactly this name when this is an object; else null.
    const JsonValue* Find(std::string_view name) const noexcept;
    // The first member, in name order, whose name has the length of `name` and equals
    // it with ASCII A-Z folded to lower case; else null.
    const JsonValue* FindInsensitive(std::string_view name) const noexcept;

private:
    friend class JsonReader;
    void Destroy() noexcept;
    void MoveFrom(JsonValue&& other) noexcept;
    void CopyFrom(const JsonValue& other);

    JsonType type_;
    union
    {
        bool boolean_;
        std::int64_t integer_;
        double number_;
        std::string string_;
        Object object_;
        Array array_;
    };
};

// Moving and destroying values is inline: the reader and every tree move them often.
inline void JsonValue::Destroy() noexcept
{
    switch (type_)
    {
    case JsonType::String:
        string_.~basic_string();
        break;
    case JsonType::Object:
        object_.~JsonObject();
        break;
    case JsonType::Array:
        array_.~vector();
        break;
    default:
        break;
    }
    type_ = JsonType::Null;
}

// Requires this value to hold nothing to release. Leaves `other` Null.
inline void JsonValue::MoveFrom(JsonValue&& other) noexcept
{
    switch (other.type_)
    {
    case JsonType::Null:
        return;
    case JsonType::Boolean:
        boolean_ = other.boolean_;
        break;
    case JsonType::Integer:
        integer_ = other.integer_;
        break;
    case JsonType::Number:
        number_ = other.number_;
        break;
    case JsonType::String:
        ::new (&string_) std::string(std::move(other.string_));
        other.string_.~basic_string();
        break;
    case JsonType::Object:
        ::new (&object_) JsonObject(std::move(other.object_));
        other.object_.~JsonObject();
        break;
    case JsonType::Array:
        ::new (&array_) Array(std::move(other.array_));
        other.array_.~vector();
        break;
    }
    type_ = other.type_;
    other.type_ = JsonType::Null;
}

inline JsonValue::JsonValue(JsonValue&& other) noexcept : type_(JsonType::Null)
{
    MoveFrom(std::move(other));
}

inline JsonValue::~JsonValue()
{
    // Scalars and Null own nothing: no call for them.
    if (type_ >= JsonType::String)
    {
        Destroy();
    }
}

inline JsonObject::const_iterator JsonObject::begin() const noexcept
{
    return members_.begin();
}
inline JsonObject::const_iterator JsonObject::end() const noexcept
{
    return members_.end();
}
inline std::size_t JsonObject::size() const noexcept
{
    return members_.size();
}
inline bool JsonObject::empty() const noexcept
{
    return members_.empty();
}
inline bool JsonObject::contains(std::string_view name) const noexcept
{
    return find(name) != end();
}
inline void JsonObject::clear() noexcept
{
    members_.clear();
}

// Null-tolerant forms of the accessors, for lookups that chain through members that
// may be missing: JsonString(JsonFind(JsonFind(&root, "a"), "b")) is null when "a" or
// "b" is missing or "b" is not a string.
inline const JsonValue* JsonFind(const JsonValue* value, std::string_view name) noexcept
{
    return value != nullptr ? value->Find(name) : nullptr;
}
inline const JsonValue* JsonFindInsensitive(const JsonValue* value, std::string_view name) noexcept
{
    return value != nullptr ? value->FindInsensitive(name) : nullptr;
}
inline const bool* JsonBoolean(const JsonValue* value) noexcept
{
    return value != nullptr ? value->Boolean() : nullptr;
}
inline const std::int64_t* JsonInteger(const JsonValue* value) noexcept
{
    return value != nullptr ? value->Integer() : nullptr;
}
inline const double* JsonNumber(const JsonValue* value) noexcept
{
    return value != nullptr ? value->Number() : nullptr;
}
inline const std::string* JsonString(const JsonValue* value) noexcept
{
    return value != nullptr ? value->String() : nullptr;
}
inline const JsonObject* JsonObjectValue(const JsonValue* value) noexcept
{
    return value != nullptr ? value->ObjectValue() : nullptr;
}
inline const JsonValue::Array* JsonArrayValue(const JsonValue* value) noexcept
{
    return value != nullptr ? value->ArrayValue() : nullptr;
}

// The size limit most callers pass to ParseJson.
inline constexpr std::size_t kDefaultJsonMaxBytes = 2097152;

// Parses one complete JSON document (RFC 8259) of at most `maxBytes` bytes, nested at
// most 64 containers deep. On success `value` holds the tree and `error` is empty. On
// failure `value` is Null and `error` holds an English sentence followed by
// " Offset <n>." with the zero-based byte position where parsing stopped. Never throws
// for bad input.
ORVEX_EXPORT bool ParseJson(std::string_view utf8, JsonValue& value, std::wstring& error, std::size_t maxBytes);

// The JSON string form of UTF-8 text, without the surrounding quotes: the quote, the
// backslash and control characters are escaped; "/" and bytes from 0x7F up are kept.
// JsonWriter (JsonWriter.h) writes every string in this form.
ORVEX_EXPORT std::string EscapeJsonString(std::string_view utf8);

// Writes the items, which must all be strings, as a JSON array of strings into `json`.
// Returns false and leaves `json` unchanged when an item is not a string.
ORVEX_EXPORT bool TrySerializeJsonStringArray(const std::vector<JsonValue>& items, std::string& json);

} // namespace Orvex::Native::Core::Security
