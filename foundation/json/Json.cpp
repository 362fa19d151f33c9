/*
 * Holds JSON values in memory and parses UTF-8 text into them under limits on size and nesting.
 * ParseJson runs a JsonReader over the text, which descends recursively and collects unfinished
 * array elements and object members on shared stacks, moving them into their container when its
 * bracket closes. Objects are vectors sorted by name, so lookups are binary searches and each way
 * of adding a member must keep that order. The first fault stops the parse, and its kind and byte
 * offset become the error text.
 */
#include "foundation/json/Json.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CLocale.h"
#include "foundation/text/Digits.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <system_error>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvex::Native::Core::Security
{

// ---- JsonValue ---------------------------------------------------------------------

JsonValue::JsonValue(std::string value) noexcept : type_(JsonType::String)
{
    ::new (&string_) std::string(std::move(value));
}

// The tag says which of the overlapping members is alive; the placement new below starts that
// member's lifetime, since no constructor has run for it yet.
JsonValue::JsonValue(Object value) noexcept : type_(JsonType::Object)
{
    ::new (&object_) Object(std::move(value));
}

JsonValue::JsonValue(Array value) noexcept : type_(JsonType::Array)
{
    ::new (&array_) Array(std::move(value));
}

// Starts out as Null because CopyFrom requires it.
JsonValue::JsonValue(const JsonValue& other) : type_(JsonType::Null), integer_(0)
{
    CopyFrom(other);
}

// Gives the strong guarantee at the price of a full deep copy, even when both sides are plain
// numbers.
JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other)
    {
        // Copy first so that a failed allocation leaves this value as it was, and so
        // that assigning a value its own descendant works.
        JsonValue copy(other);
        Destroy();
        MoveFrom(std::move(copy));
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this == &other)
    {
        return *this;
    }
    // Only objects and arrays have children, so for the other types the old content can be
    // destroyed straight away without losing `other`.
    if (type_ != JsonType::Object && type_ != JsonType::Array)
    {
        // Nothing here can own `other`.
        Destroy();
        MoveFrom(std::move(other));
    }
    else
    {
        // `other` may be a descendant of this value: detach it before the tree goes.
        JsonValue taken;
        taken.MoveFrom(std::move(other));
        Destroy();
        MoveFrom(std::move(taken));
    }
    return *this;
}

// Requires this value to be Null.
void JsonValue::CopyFrom(const JsonValue& other)
{
    switch (other.type_)
    {
    case JsonType::Null:
        break;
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
        ::new (&string_) std::string(other.string_);
        break;
    case JsonType::Object:
        ::new (&object_) Object(other.object_);
        break;
    case JsonType::Array:
        ::new (&array_) Array(other.array_);
        break;
    }
    // The tag is written last: if copying a string, object or array throws, this value still says
    // Null and nobody tries to destroy a member that was never built.
    type_ = other.type_;
}

// Gives nullptr both for a missing name and for a value that is not an object, so a caller needs
// no type check first. The pointer leads into the object's vector, so adding or erasing members
// invalidates it.
const JsonValue* JsonValue::Find(std::string_view name) const noexcept
{
    if (type_ != JsonType::Object)
    {
        return nullptr;
    }
    const auto found = object_.find(name);
    return found != object_.end() ? &found->second : nullptr;
}

// The sort order is case-sensitive, so a binary search cannot serve here and members are scanned
// one by one. When several names differ only in case, the first in byte order wins: "ID" is found
// before "id", because capitals have lower byte values.
const JsonValue* JsonValue::FindInsensitive(std::string_view name) const noexcept
{
    if (type_ != JsonType::Object)
    {
        return nullptr;
    }
    for (const auto& member : object_)
    {
        if (Orvex::Native::Core::Text::EqualsIgnoringAsciiCase(member.first, name))
        {
            return &member.second;
        }
    }
    return nullptr;
}

// ---- JsonObject --------------------------------------------------------------------

JsonObject::const_iterator JsonObject::LowerBound(std::string_view name) const noexcept
{
    // Finds the first member whose name is not less than `name`. This is either the member itself
    // or the place where it must be inserted: among "a" and "c", looking for "b" yields "c". It
    // relies on the members being sorted by unsigned bytes.
    return std::lower_bound(members_.begin(), members_.end(), name,
                            [](const value_type& member, std::string_view key) { return member.first < key; });
}

JsonObject::iterator JsonObject::LowerBound(std::string_view name) noexcept
{
    return std::lower_bound(members_.begin(), members_.end(), name,
                            [](const value_type& member, std::string_view key) { return member.first < key; });
}

JsonObject::const_iterator JsonObject::find(std::string_view name) const noexcept
{
    // The lower bound may be a different, larger name, so equality is checked before it counts as
    // a hit.
    const auto at = LowerBound(name);
    return (at != members_.end() && at->first == name) ? at : members_.end();
}

JsonObject::iterator JsonObject::find(std::string_view name) noexcept
{
    const auto at = LowerBound(name);
    return (at != members_.end() && at->first == name) ? at : members_.end();
}

// Keeps an existing member and drops the new value; the flag tells which happened. Use
// insert_or_assign to replace it instead.
std::pair<JsonObject::iterator, bool> JsonObject::emplace(std::string name, JsonValue value)
{
    auto at = LowerBound(name);
    if (at != members_.end() && at->first == name)
    {
        return {at, false};
    }
    // Inserting at the lower bound keeps the vector sorted. It shifts the later members and may
    // reallocate, so iterators and references obtained earlier are no longer usable.
    at = members_.emplace(at, std::move(name), std::move(value));
    return {at, true};
}

JsonObject::iterator JsonObject::insert_or_assign(std::string name, JsonValue value)
{
    auto at = LowerBound(name);
    if (at != members_.end() && at->first == name)
    {
        at->second = std::move(value);
        return at;
    }
    return members_.emplace(at, std::move(name), std::move(value));
}

// Adds a default value when the name is absent, so merely reading through this operator can change
// the object. The reference lasts only until the next insertion or erasure.
JsonValue& JsonObject::operator[](std::string_view name)
{
    auto at = LowerBound(name);
    if (at != members_.end() && at->first == name)
    {
        return at->second;
    }
    return members_.emplace(at, std::string(name), JsonValue())->second;
}

std::size_t JsonObject::erase(std::string_view name)
{
    const auto at = find(name);
    if (at == members_.end())
    {
        return 0;
    }
    members_.erase(at);
    return 1;
}

// ---- Reader ------------------------------------------------------------------------

namespace
{

// Bounds the recursion and thereby the stack use. The root has depth 0 and a value at depth 64 is
// still accepted: 64 arrays around a number pass, while 65 arrays around a number fail at the
// number.
constexpr int kMaximumDepth = 64;

// Parsing records one of these compact codes, and the text is looked up only once, when ParseJson
// reports the failure.
enum class JsonFault : std::uint8_t
{
    None,
    Empty,
    TooLarge,
    TrailingData,
    NestingLimit,
    Incomplete,
    UnsupportedToken,
    InvalidLiteral,
    ArrayMissingComma,
    DuplicateProperty,
    MissingColon,
    ObjectMissingComma,
    NumberIncomplete,
    InvalidIntegerComponent,
    EmptyFraction,
    EmptyExponent,
    NumberOutOfRange,
    MissingOpeningQuote,
    MissingClosingQuote,
    ControlCharacter,
    EscapeIncomplete,
    InvalidEscape,
    UnicodeEscapeIncomplete,
    UnicodeEscapeNotHex,
    IncompleteSurrogatePair,
    InvalidSurrogatePair,
    UnexpectedLowSurrogate,
};

// The switch has no default; the return after it serves only values outside the enumeration.
const wchar_t* FaultMessage(JsonFault fault) noexcept
{
    switch (fault)
    {
    case JsonFault::None:
        return L"";
    case JsonFault::Empty:
        return L"JSON payload is empty.";
    case JsonFault::TooLarge:
        return L"JSON payload exceeds the permitted size.";
    case JsonFault::TrailingData:
        return L"JSON payload contains trailing data.";
    case JsonFault::NestingLimit:
        return L"JSON payload exceeds the permitted nesting depth.";
    case JsonFault::Incomplete:
        return L"JSON value is incomplete.";
    case JsonFault::UnsupportedToken:
        return L"JSON value has an unsupported token.";
    case JsonFault::InvalidLiteral:
        return L"JSON literal is invalid.";
    case JsonFault::ArrayMissingComma:
        return L"JSON array is missing a comma.";
    case JsonFault::DuplicateProperty:
        return L"JSON object contains a duplicate property.";
    case JsonFault::MissingColon:
        return L"JSON object property is missing a colon.";
    case JsonFault::ObjectMissingComma:
        return L"JSON object is missing a comma.";
    case JsonFault::NumberIncomplete:
        return L"JSON number is incomplete.";
    case JsonFault::InvalidIntegerComponent:
        return L"JSON number has an invalid integer component.";
    case JsonFault::EmptyFraction:
        return L"JSON number has an empty fraction.";
    case JsonFault::EmptyExponent:
        return L"JSON number has an empty exponent.";
    case JsonFault::NumberOutOfRange:
        return L"JSON number is outside the supported numeric range.";
    case JsonFault::MissingOpeningQuote:
        return L"JSON string is missing an opening quote.";
    case JsonFault::MissingClosingQuote:
        return L"JSON string is missing a closing quote.";
    case JsonFault::ControlCharacter:
        return L"JSON string contains a control character.";
    case JsonFault::EscapeIncomplete:
        return L"JSON string escape is incomplete.";
    case JsonFault::InvalidEscape:
        return L"JSON string contains an invalid escape.";
    case JsonFault::UnicodeEscapeIncomplete:
        return L"JSON Unicode escape is incomplete.";
    case JsonFault::UnicodeEscapeNotHex:
        return L"JSON Unicode escape contains a non-hexadecimal character.";
    case JsonFault::IncompleteSurrogatePair:
        return L"JSON string has an incomplete Unicode surrogate pair.";
    case JsonFault::InvalidSurrogatePair:
        return L"JSON string has an invalid Unicode surrogate pair.";
    case JsonFault::UnexpectedLowSurrogate:
        return L"JSON string has an unexpected low Unicode surrogate.";
    }
    return L"";
}

// Digits come out lowest first and are appended in reverse: 305 is stored as 5, 0, 3. The do loop
// makes zero yield "0" rather than nothing, and 24 places exceed the 20 digits of the largest
// 64-bit value.
void AppendDecimal(std::size_t value, std::wstring& out)
{
    wchar_t digits[24];
    std::size_t count = 0;
    do
    {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0)
    {
        out.push_back(digits[--count]);
    }
}

constexpr bool IsWhitespace(char c) noexcept
{
    // One bit per accepted character code. The test against ' ' comes first and keeps the shift
    // count at 32 or below, since shifting a 64-bit value by 64 or more is undefined.
    constexpr std::uint64_t kMask = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\n') | (1ULL << '\r');
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kMask >> u) & 1) != 0;
}

constexpr bool IsDigit(char c) noexcept
{
    // Characters below '0' wrap round to large unsigned values, so one comparison covers both
    // ends: '/' gives 255 and ':' gives 10, and both are refused.
    return static_cast<unsigned char>(c - '0') < 10;
}

// Packs a code point into one to four bytes, six bits per continuation byte: 0xE9 becomes C3 A9
// and 0x20AC becomes E2 82 AC. Surrogate values must not be passed; ParseUnicodeEscape combines or
// rejects them beforehand.
void AppendUtf8(std::uint32_t scalar, std::string& out)
{
    if (scalar < 0x80)
    {
        out.push_back(static_cast<char>(scalar));
    }
    else if (scalar < 0x800)
    {
        const char bytes[2] = {static_cast<char>(0xC0 | (scalar >> 6)), static_cast<char>(0x80 | (scalar & 0x3F))};
        out.append(bytes, 2);
    }
    else if (scalar < 0x10000)
    {
        const char bytes[3] = {static_cast<char>(0xE0 | (scalar >> 12)),
                               static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (scalar & 0x3F))};
        out.append(bytes, 3);
    }
    else
    {
        const char bytes[4] = {
            static_cast<char>(0xF0 | (scalar >> 18)), static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)), static_cast<char>(0x80 | (scalar & 0x3F))};
        out.append(bytes, 4);
    }
}

// The fallback number conversion must not follow the process locale.
using Orvex::Native::Core::Text::CLocale;

// Hashes a member name for the duplicate check of large objects.
inline std::uint64_t HashName(std::string_view name) noexcept
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : name)
    {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    // The tables use only the low bits of the hash as a slot number, so higher bits are folded
    // into them here.
    return hash ^ (hash >> 29);
}

// Objects up to this many members check duplicates by a linear scan; larger ones
// switch to a hash table.
constexpr std::size_t kLinearDuplicateScanLimit = 32;

} // namespace

// Parses one document from a byte range that must outlive the reader; the position is never
// rewound, so each document takes a new reader. Nested containers share the value and member
// stacks: each one remembers the stack size at its start as its frame, owns everything above it,
// and cuts the stack back to it when done.
class JsonReader
{
public:
    JsonReader(const char* begin, const char* end) noexcept : begin_(begin), position_(begin), end_(end) {}

    // Leaves the result in `out`, which must be a fresh Null value because values are built into
    // it without destroying earlier content. False means Fault and FaultOffset describe the
    // reason.
    bool ParseDocument(JsonValue& out)
    {
        root_ = &out;
        // Most documents are small; a large one gets room for its elements up front
        // (only the part it uses is ever touched).
        values_.reserve(16);
        members_.reserve(16);
        keys_.reserve(16);
        SkipWhitespace();
        if (!ParseValue(0, Target{Slot::Root, 0}))
        {
            return false;
        }
        SkipWhitespace();
        // A second value or stray text is refused: "1 2" stops at offset 2, and "truex" at the x.
        if (position_ != end_)
        {
            return Fail(JsonFault::TrailingData);
        }
        return true;
    }

    JsonFault Fault() const noexcept { return fault_; }
    // Meaningful only after a failure; until then faultAt_ is null.
    std::size_t FaultOffset() const noexcept { return static_cast<std::size_t>(faultAt_ - begin_); }

private:
    // Where a parsed value goes. Values are parsed in place on the reader's stacks, which
    // nested containers grow; a target is resolved to a reference only when the value
    // is stored, after any nested parsing.
    enum class Slot : std::uint8_t
    {
        Root,
        Element,
        Member,
    };
    // Holds an index instead of a pointer because parsing a nested container may grow the vector
    // and move the very slot meant here. `index` is unused for Root.
    struct Target
    {
        Slot slot;
        std::size_t index;
    };

    // The reference holds only until the stack it points into grows, so call this after nested
    // parsing and not before.
    JsonValue& At(Target target) noexcept
    {
        switch (target.slot)
        {
        case Slot::Element:
            return values_[target.index];
        case Slot::Member:
            return members_[target.index].second;
        case Slot::Root:
            break;
        }
        return *root_;
    }

    // Reports at the current position, so callers must have moved it to the offending byte.
    // Returning false lets them write `return Fail(...)`.
    bool Fail(JsonFault fault) noexcept { return Fail(fault, position_); }

    bool Fail(JsonFault fault, const char* at) noexcept
    {
        // Outer levels pass a nested failure on without calling Fail again, so the innermost fault
        // and its place survive.
        fault_ = fault;
        faultAt_ = at;
        return false;
    }

    void SkipWhitespace() noexcept
    {
        while (position_ != end_ && IsWhitespace(*position_))
        {
            ++position_;
        }
    }

    enum class Continuation
    {
        Next,
        Closed,
        Missing,
    };

    // After an array element or object member: a comma (another entry follows), the
    // closing bracket, or neither.
    Continuation AfterEntry(char close) noexcept
    {
        SkipWhitespace();
        if (position_ != end_ && *position_ == ',')
        {
            ++position_;
            // Object parsing needs this skip, since ParseString expects the quote right at the
            // position. A trailing comma is not accepted: in "[1,]" the next value starts at "]"
            // and fails as an unsupported token.
            SkipWhitespace();
            return Continuation::Next;
        }
        if (position_ != end_ && *position_ == close)
        {
            ++position_;
            return Continuation::Closed;
        }
        return Continuation::Missing;
    }

    // Chooses the parser from the first byte and stores the result at `target`, whose slot must
    // still be Null. The depth test comes before anything is read, so elements and members are
    // checked as they are entered, while an empty container costs no further level.
    bool ParseValue(int depth, Target target)
    {
        if (depth > kMaximumDepth)
        {
            return Fail(JsonFault::NestingLimit);
        }
        SkipWhitespace();
        if (position_ == end_)
        {
            return Fail(JsonFault::Incomplete);
        }
        switch (*position_)
        {
        case '"':
        {
            std::string_view text;
            if (!ParseString(text))
            {
                return false;
            }
            // `text` may view the scratch buffer, which the next string overwrites, so the value
            // takes its own copy now.
            JsonValue& out = At(target);
            ::new (&out.string_) std::string(text);
            // Set after the string exists, so that a failed allocation leaves a Null slot which
            // can still be destroyed.
            out.type_ = JsonType::String;
            return true;
        }
        case '{':
            return ParseObject(depth, target);
        case '[':
            return ParseArray(depth, target);
        case 't':
            if (!ParseLiteral("true", 4))
            {
                return false;
            }
            At(target).type_ = JsonType::Boolean;
            At(target).boolean_ = true;
            return true;
        case 'f':
            if (!ParseLiteral("false", 5))
            {
                return false;
            }
            At(target).type_ = JsonType::Boolean;
            At(target).boolean_ = false;
            return true;
        case 'n':
            // The target is already Null, so there is nothing to store.
            return ParseLiteral("null", 4);
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            // A reference is fine here because reading a number pushes nothing on the stacks.
            return ParseNumber(At(target));
        default:
            return Fail(JsonFault::UnsupportedToken);
        }
    }

    bool ParseLiteral(const char* literal, std::size_t length) noexcept
    {
        // The length is compared first so that memcmp stays inside the input. What follows the
        // word is left to the caller: in "[nullx]" the array reports a missing comma.
        if (static_cast<std::size_t>(end_ - position_) < length || std::memcmp(position_, literal, length) != 0)
        {
            return Fail(JsonFault::InvalidLiteral);
        }
        position_ += length;
        return true;
    }

    // Collects elements above `frame` and moves them out at the end. For [1,[2,3],4] the outer
    // frame is 0 and the inner array is bound for index 1; its frame is 2, so 2 and 3 sit at
    // indexes 2 and 3. Closing it moves both into index 1 and cuts the stack to 2, so that 4 lands
    // at index 2.
    bool ParseArray(int depth, Target target)
    {
        ++position_; // "["
        SkipWhitespace();
        if (position_ != end_ && *position_ == ']')
        {
            ++position_;
            JsonValue& out = At(target);
            ::new (&out.array_) JsonValue::Array();
            out.type_ = JsonType::Array;
            return true;
        }
        const std::size_t frame = values_.size();
        for (;;)
        {
            const std::size_t index = values_.size();
            // The slot is reserved before its value is parsed, so elements keep their order and
            // nested containers stack above it.
            values_.emplace_back();
            if (!ParseValue(depth + 1, Target{Slot::Element, index}))
            {
                // Drops this array's elements on failure, leaving the enclosing container's part
                // of the stack as it was.
                values_.resize(frame);
                return false;
            }
            const Continuation next = AfterEntry(']');
            if (next == Continuation::Next)
            {
                continue;
            }
            if (next == Continuation::Closed)
            {
                break;
            }
            values_.resize(frame);
            return Fail(JsonFault::ArrayMissingComma);
        }
        // Resolved only now, since parsing the elements may have moved the target slot. Moving
        // them out allocates separate storage and leaves the stack itself in place.
        JsonValue& out = At(target);
        ::new (&out.array_)
            JsonValue::Array(std::make_move_iterator(values_.begin() + static_cast<std::ptrdiff_t>(frame)),
                             std::make_move_iterator(values_.end()));
        out.type_ = JsonType::Array;
        values_.resize(frame);
        return true;
    }

    // True when a member of the current object (members_[frame..]) already has `name`.
    // Large objects keep a hash table of member indexes in `table`.
    bool IsDuplicate(std::size_t frame, std::string_view name, std::vector<std::uint32_t>& table)
    {
        // Finished nested objects have already removed their members, so all entries from `frame`
        // upwards belong to this object.
        const std::size_t count = members_.size() - frame;
        if (count < kLinearDuplicateScanLimit)
        {
            const MemberKey key = KeyOf(name);
            for (std::size_t i = frame; i < members_.size(); ++i)
            {
                // Up to eight bytes, prefix and length settle equality; longer names can share
                // both, as "property1" and "property2" do, and need a full comparison.
                if (keys_[i] == key && (name.size() <= 8 || SameName(members_[i].first, name)))
                {
                    return true;
                }
            }
            return false;
        }
        // Keeps the table less than half full, so the probe loop below always meets an empty slot
        // and ends. The first table, at 32 members, has 128 slots; at 64 members it is rebuilt
        // with 256.
        if (table.empty() || count * 2 >= table.size())
        {
            Rehash(frame, table, count);
        }
        // Capacities are powers of two, so the mask replaces a division and also wraps the probe
        // back to slot 0.
        const std::size_t mask = table.size() - 1;
        for (std::size_t slot = HashName(name) & mask;; slot = (slot + 1) & mask)
        {
            const std::uint32_t entry = table[slot];
            if (entry == 0)
            {
                return false;
            }
            if (SameName(members_[frame + entry - 1].first, name))
            {
                return true;
            }
        }
    }

    // Rebuilds the table (slots hold member index + 1, 0 is empty) for `count` members.
    void Rehash(std::size_t frame, std::vector<std::uint32_t>& table, std::size_t count)
    {
        std::size_t capacity = 64;
        // Four slots per member leave room for the count to double before the next rebuild.
        while (capacity < count * 4)
        {
            capacity *= 2;
        }
        table.assign(capacity, 0);
        for (std::size_t i = 0; i < count; ++i)
        {
            InsertIndex(table, HashName(members_[frame + i].first), static_cast<std::uint32_t>(i));
        }
    }

    static void InsertIndex(std::vector<std::uint32_t>& table, std::uint64_t hash, std::uint32_t index) noexcept
    {
        // The name must not be in the table yet and a free slot must exist; neither is checked
        // here.
        const std::size_t mask = table.size() - 1;
        std::size_t slot = hash & mask;
        while (table[slot] != 0)
        {
            slot = (slot + 1) & mask;
        }
        table[slot] = index + 1;
    }

    bool ParseObject(int depth, Target target)
    {
        ++position_; // "{"
        SkipWhitespace();
        if (position_ != end_ && *position_ == '}')
        {
            ++position_;
            JsonValue& out = At(target);
            ::new (&out.object_) JsonObject();
            out.type_ = JsonType::Object;
            return true;
        }
        const std::size_t frame = members_.size();
        // Belongs to this object alone and stays empty, without allocating, until IsDuplicate
        // meets 32 members.
        std::vector<std::uint32_t> table;
        for (;;)
        {
            std::string_view name;
            if (!ParseString(name))
            {
                PopMembers(frame);
                return false;
            }
            // Must precede the push, or the name would find itself.
            if (IsDuplicate(frame, name, table))
            {
                PopMembers(frame);
                return Fail(JsonFault::DuplicateProperty);
            }
            const std::size_t index = members_.size();
            members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
            // members_ and keys_ grow and shrink together: keys_[i] always describes members_[i].
            keys_.push_back(KeyOf(name));
            SkipWhitespace();
            if (position_ == end_ || *position_ != ':')
            {
                PopMembers(frame);
                return Fail(JsonFault::MissingColon);
            }
            // A rebuild in IsDuplicate covers only the members before this one, so the new one is
            // added here. It has to happen before the value is parsed, because `name` may view the
            // scratch buffer that the next string overwrites.
            if (!table.empty())
            {
                InsertIndex(table, HashName(name), static_cast<std::uint32_t>(index - frame));
            }
            ++position_;
            if (!ParseValue(depth + 1, Target{Slot::Member, index}))
            {
                PopMembers(frame);
                return false;
            }
            const Continuation next = AfterEntry('}');
            if (next == Continuation::Next)
            {
                continue;
            }
            if (next == Continuation::Closed)
            {
                break;
            }
            PopMembers(frame);
            return Fail(JsonFault::ObjectMissingComma);
        }
        JsonValue& out = At(target);
        ::new (&out.object_) JsonObject();
        // Tagged while still empty, so that a failed allocation in FinishObject leaves a valid
        // object behind. `out` may itself lie in members_, below `frame`, which neither
        // FinishObject nor PopMembers disturbs.
        out.type_ = JsonType::Object;
        FinishObject(frame, out.object_.members_);
        PopMembers(frame);
        return true;
    }

    // Moves the members of the current object into `stored` in name order. Only their
    // indexes are sorted, so every member moves once.
    void FinishObject(std::size_t frame, std::vector<JsonObject::value_type>& stored)
    {
        const std::size_t count = members_.size() - frame;
        // One allocation of the final size; the push_back calls below then never move members a
        // second time.
        stored.reserve(count);
        const auto first = members_.begin() + static_cast<std::ptrdiff_t>(frame);
        bool sorted = true;
        // Names that arrive in order skip the sort and move over as a block. Prefixes decide where
        // they differ; equal ones fall back to the full names.
        for (std::size_t i = 1; i < count && sorted; ++i)
        {
            const std::uint64_t before = keys_[frame + i - 1].prefix;
            const std::uint64_t after = keys_[frame + i].prefix;
            sorted = before != after ? before < after
                                     : NameLess(first[static_cast<std::ptrdiff_t>(i - 1)].first,
                                                first[static_cast<std::ptrdiff_t>(i)].first);
        }
        if (sorted)
        {
            stored.assign(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
            return;
        }
        // Sort keys carry the first eight bytes of the name, so most comparisons need
        // no look at the names themselves.
        order_.resize(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            order_[i] = SortKey{keys_[frame + i].prefix, static_cast<std::uint32_t>(i)};
        }
        // Duplicates were refused earlier, so no two entries compare equal and an unstable sort
        // gives a single possible result. The resulting order must match the one LowerBound
        // searches by.
        std::sort(order_.begin(), order_.end(),
                  [&first](const SortKey& a, const SortKey& b)
                  {
                      if (a.prefix != b.prefix)
                      {
                          return a.prefix < b.prefix;
                      }
                      return NameLess(first[a.index].first, first[b.index].first);
                  });
        for (const SortKey& key : order_)
        {
            stored.push_back(std::move(first[key.index]));
        }
    }

    // The index refers to the member's place relative to the object's frame, so sorting swaps
    // these small records instead of whole members.
    struct SortKey
    {
        std::uint64_t prefix;
        std::uint32_t index;
    };

    // A member name's length and first eight bytes, kept beside each member on the stack:
    // equal keys are the only candidates for equal names, and names of up to eight
    // bytes are equal exactly when their keys are.
    struct MemberKey
    {
        std::uint64_t prefix;
        std::size_t size;
        bool operator==(const MemberKey&) const = default;
    };

    // The size is needed beside the prefix because of the zero padding: a one-byte name "a" and
    // the same name followed by a zero byte have equal prefixes.
    static MemberKey KeyOf(std::string_view name) noexcept { return MemberKey{NamePrefix(name), name.size()}; }

    // Shrinks both stacks together; cutting only one would pair later names with the wrong keys.
    void PopMembers(std::size_t frame)
    {
        members_.resize(frame);
        keys_.resize(frame);
    }

    // The first eight bytes of a name as a big-endian number (zero-padded), which orders
    // like the bytes themselves.
    static std::uint64_t NamePrefix(std::string_view name) noexcept
    {
        // Starting from zero supplies the padding. "ab" is loaded as the bytes 61 62 00 and so on,
        // and after the byte swap reads 0x6162000000000000, which is above every prefix beginning
        // with "aa".
        std::uint64_t raw = 0;
        std::memcpy(&raw, name.data(), name.size() < 8 ? name.size() : 8);
        if constexpr (std::endian::native == std::endian::little)
        {
            return __builtin_bswap64(raw);
        }
        else
        {
            return raw;
        }
    }

    // Byte-wise (unsigned) order of member names; short names are compared inline.
    static bool NameLess(const std::string& a, const std::string& b) noexcept
    {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
        const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
        if (common <= 16)
        {
            for (std::size_t i = 0; i < common; ++i)
            {
                if (x[i] != y[i])
                {
                    return x[i] < y[i];
                }
            }
        }
        else if (const int order = std::memcmp(x, y, common); order != 0)
        {
            return order < 0;
        }
        // With all common bytes equal the shorter name comes first: "item" before "items".
        return a.size() < b.size();
    }

    static bool SameName(const std::string& a, std::string_view b) noexcept
    {
        // The empty test guards b[0], which an empty view does not have; comparing the first bytes
        // spares most unequal names the memcmp call.
        return a.size() == b.size() && (b.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), b.size()) == 0));
    }

    // Walks the JSON number grammar once, adding up the integer part on the way. Whole numbers
    // that fit a signed 64-bit integer are stored as Integer; all others, including any with a
    // fraction or exponent such as 1.0 or 1e3, go through ConvertDouble and become Number.
    bool ParseNumber(JsonValue& out)
    {
        const char* const start = position_;
        const bool negative = *position_ == '-';
        if (negative)
        {
            ++position_;
            if (position_ == end_)
            {
                return Fail(JsonFault::NumberIncomplete);
            }
        }
        std::uint64_t magnitude = 0;
        int digits = 0;
        // A leading zero stands alone: in "01" the number ends after the 0, and the 1 is then
        // refused by whoever continues after the value.
        if (*position_ == '0')
        {
            ++position_;
            digits = 1;
        }
        else if (*position_ >= '1' && *position_ <= '9')
        {
            while (position_ != end_ && IsDigit(*position_))
            {
                // Nineteen digits stay below 10^19 and cannot overflow 64 bits. Later digits are
                // only counted, and a count above 19 keeps the truncated magnitude from being
                // used.
                if (digits < 19)
                {
                    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*position_ - '0');
                }
                ++digits;
                ++position_;
            }
        }
        else
        {
            return Fail(JsonFault::InvalidIntegerComponent);
        }
        bool integral = true;
        if (position_ != end_ && *position_ == '.')
        {
            integral = false;
            ++position_;
            if (position_ == end_ || !IsDigit(*position_))
            {
                return Fail(JsonFault::EmptyFraction);
            }
            while (position_ != end_ && IsDigit(*position_))
            {
                ++position_;
            }
        }
        if (position_ != end_ && (*position_ == 'e' || *position_ == 'E'))
        {
            integral = false;
            ++position_;
            if (position_ != end_ && (*position_ == '+' || *position_ == '-'))
            {
                ++position_;
            }
            if (position_ == end_ || !IsDigit(*position_))
            {
                return Fail(JsonFault::EmptyExponent);
            }
            while (position_ != end_ && IsDigit(*position_))
            {
                ++position_;
            }
        }
        if (integral && digits <= 19)
        {
            // Up to 19 digits fit in 64 bits unsigned; the signed range decides.
            constexpr std::uint64_t kMaxPositive = 9223372036854775807ULL;
            // 9223372036854775807 is the last positive Integer; 9223372036854775808 has 19 digits
            // as well but becomes a Number.
            if (!negative && magnitude <= kMaxPositive)
            {
                out.type_ = JsonType::Integer;
                out.integer_ = static_cast<std::int64_t>(magnitude);
                return true;
            }
            if (negative && magnitude <= kMaxPositive + 1)
            {
                out.type_ = JsonType::Integer;
                // The magnitude 2^63 has no positive signed counterpart to negate, so it is mapped
                // directly. "-0" ends up as the Integer 0, whereas "-0.0" is a Number.
                out.integer_ = magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
                return true;
            }
        }
        double number = 0.0;
        if (!ConvertDouble(start, position_, number))
        {
            return Fail(JsonFault::NumberOutOfRange);
        }
        out.type_ = JsonType::Number;
        out.number_ = number;
        return true;
    }

    // Converts the number text [first, last) (already checked against the grammar) to
    // the nearest double. Fails when the whole text is not used or the result is not
    // finite; results below the double range become zero or subnormal.
    static bool ConvertDouble(const char* first, const char* last, double& number)
    {
        // from_chars ignores the locale and needs no terminator, so it can work on the input
        // directly. It reports too large and too small values with the same error and leaves
        // `number` unchanged.
        const auto converted = std::from_chars(first, last, number);
        if (converted.ec == std::errc() && converted.ptr == last)
        {
            return std::isfinite(number);
        }
        if (converted.ec != std::errc::result_out_of_range)
        {
            return false;
        }
        // Out of range: tell an underflow (accepted) from an overflow (rejected). The
        // C conversion needs a terminated copy; a text of any length the document limit
        // allows may land here, so a long one is copied to the heap.
        const locale_t locale = CLocale();
        // Without a C locale the conversion might expect another decimal separator, so the number
        // is refused instead.
        if (locale == static_cast<locale_t>(nullptr))
        {
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(last - first);
        char local[4097];
        std::string heap;
        char* buffer = local;
        // The local buffer takes up to 4,096 characters plus the terminator; a std::string brings
        // its own terminator.
        if (length >= sizeof(local))
        {
            heap.assign(first, length);
            buffer = heap.data();
        }
        else
        {
            std::memcpy(buffer, first, length);
            buffer[length] = '\0';
        }
        char* stop = nullptr;
        errno = 0;
        const double value = strtod_l(buffer, &stop, locale);
        // 1e-400 comes back as zero and passes, while 1e400 comes back as infinity and fails.
        if (stop != buffer + length || !std::isfinite(value))
        {
            return false;
        }
        number = value;
        return true;
    }

    // Finds the first byte in [from, end_) that is a quote, a backslash or below 0x20.
    const char* ScanPlain(const char* from) const noexcept
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i controlLimit = _mm_set1_epi8(0x1F);
        // Loads only full blocks of 16, so nothing beyond end_ is read; the plain loop below
        // handles the rest.
        while (end_ - from >= 16)
        {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i isQuote = _mm_cmpeq_epi8(chunk, quote);
            const __m128i isBackslash = _mm_cmpeq_epi8(chunk, backslash);
            // Unsigned chunk <= 0x1F exactly when max(chunk, 0x1F) == 0x1F.
            const __m128i isControl = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controlLimit), controlLimit);
            // Bit i of the mask stands for byte i, so the lowest set bit is the earliest hit: a
            // quote at byte 5 and a control character at byte 9 give 0x220, whose five trailing
            // zeros select byte 5.
            const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(isQuote, isBackslash), isControl));
            if (mask != 0)
            {
                return from + __builtin_ctz(static_cast<unsigned>(mask));
            }
            from += 16;
        }
#endif
        // Finishes the last 15 bytes or fewer, or does the whole scan where SSE2 is unavailable.
        // Returning end_ means no such byte was found.
        while (from != end_)
        {
            // As a signed char, bytes from 0x80 up would be negative and pass for control
            // characters.
            const unsigned char c = static_cast<unsigned char>(*from);
            if (c == '"' || c == '\\' || c < 0x20)
            {
                return from;
            }
            ++from;
        }
        return from;
    }

    // Reads a string. `decoded` views the input itself when the string has no escapes,
    // else the reader's scratch buffer (valid until the next string is read).
    bool ParseString(std::string_view& decoded)
    {
        if (position_ == end_ || *position_ != '"')
        {
            return Fail(JsonFault::MissingOpeningQuote);
        }
        ++position_;
        const char* run = position_;
        const char* stop = ScanPlain(run);
        if (stop != end_ && *stop == '"')
        {
            // The common case: no escapes, nothing to decode.
            decoded = std::string_view(run, static_cast<std::size_t>(stop - run));
            position_ = stop + 1;
            return true;
        }
        // One buffer serves all strings that need decoding, so its capacity is reused.
        std::string& text = scratch_;
        text.clear();
        for (;;)
        {
            // Plain stretches are copied whole and escapes decoded between them: for a\tb the loop
            // appends "a", then a tab, then "b" once the closing quote is found.
            text.append(run, static_cast<std::size_t>(stop - run));
            position_ = stop;
            if (position_ == end_)
            {
                return Fail(JsonFault::MissingClosingQuote);
            }
            const char c = *position_;
            if (c == '"')
            {
                ++position_;
                decoded = text;
                return true;
            }
            // ScanPlain stops only at a quote, a backslash or a control character, so whatever is
            // neither of the first two is the third.
            if (c != '\\')
            {
                return Fail(JsonFault::ControlCharacter);
            }
            ++position_;
            if (position_ == end_)
            {
                return Fail(JsonFault::EscapeIncomplete);
            }
            switch (*position_)
            {
            case '"':
            case '\\':
            case '/':
                text.push_back(*position_);
                ++position_;
                break;
            case 'b':
                text.push_back('\b');
                ++position_;
                break;
            case 'f':
                text.push_back('\f');
                ++position_;
                break;
            case 'n':
                text.push_back('\n');
                ++position_;
                break;
            case 'r':
                text.push_back('\r');
                ++position_;
                break;
            case 't':
                text.push_back('\t');
                ++position_;
                break;
            case 'u':
                // Steps over the "u" so that the position is at the first digit, as
                // ParseUnicodeEscape expects.
                ++position_;
                if (!ParseUnicodeEscape(text))
                {
                    return false;
                }
                break;
            default:
                return Fail(JsonFault::InvalidEscape);
            }
            run = position_;
            stop = ScanPlain(run);
        }
    }

    // Reads four hexadecimal digits at the position. On a non-digit the position stays
    // on it and false is returned.
    bool ReadHex4(std::uint32_t& value) noexcept
    {
        // At least four bytes must remain; both callers check this first. Each digit shifts the
        // earlier ones up by four bits, so "00e9" gives 0xE9.
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int digit = Text::HexDigitValue(position_[i]);
            if (digit < 0)
            {
                position_ += i;
                return false;
            }
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        position_ += 4;
        return true;
    }

    // Decodes the digits after "\u" (and a following low surrogate escape) into UTF-8.
    bool ParseUnicodeEscape(std::string& text)
    {
        if (end_ - position_ < 4)
        {
            return Fail(JsonFault::UnicodeEscapeIncomplete);
        }
        std::uint32_t unit = 0;
        if (!ReadHex4(unit))
        {
            return Fail(JsonFault::UnicodeEscapeNotHex);
        }
        // A low surrogate is valid only after a high one, which the branch below consumes together
        // with it. The position has already passed the digits, so four is subtracted to report
        // their start.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            return Fail(JsonFault::UnexpectedLowSurrogate, position_ - 4);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (end_ - position_ < 2 || position_[0] != '\\' || position_[1] != 'u')
            {
                return Fail(JsonFault::IncompleteSurrogatePair);
            }
            position_ += 2;
            const char* const lowStart = position_;
            std::uint32_t low = 0;
            // ReadHex4 may have moved the position by now, hence the saved start for the report.
            // The length test must come first, as ReadHex4 does not check it.
            if (end_ - position_ < 4 || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF)
            {
                return Fail(JsonFault::InvalidSurrogatePair, lowStart);
            }
            // Each half contributes ten bits above 0x10000: D83D and DE00 give 0x10000 + 0x3D x
            // 0x400 + 0x200 = 0x1F600. The largest pair gives 0x10FFFF.
            unit = 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00);
        }
        AppendUtf8(unit, text);
        return true;
    }

    const char* begin_;
    const char* position_;
    const char* end_;
    JsonFault fault_ = JsonFault::None;
    const char* faultAt_ = nullptr;
    // Elements of all arrays still open, outermost first.
    std::vector<JsonValue> values_;
    std::vector<JsonObject::value_type> members_;
    // Working space for FinishObject, shared by all objects; nested ones are finished before the
    // outer one begins sorting, so their uses never overlap.
    std::vector<SortKey> order_;
    std::vector<MemberKey> keys_;
    JsonValue* root_ = nullptr;
    // Decoded text of the latest string with escapes; views handed out by ParseString may point
    // here.
    std::string scratch_;
};

// Returns true with the parsed tree in `value` and an empty `error`. On failure `value` is reset
// to a default one and `error` holds the message with a zero-based byte offset: "[1 2]" gives
// "JSON array is missing a comma. Offset 3." A text of exactly `maxBytes` is still accepted.
bool ParseJson(std::string_view utf8, JsonValue& value, std::wstring& error, std::size_t maxBytes)
{
    // `value` is replaced only once parsing is over, so the text may even live inside it.
    error.clear();
    JsonFault fault = JsonFault::None;
    // Stays 0 for empty and oversized texts, which are refused before any byte is read.
    std::size_t offset = 0;
    if (utf8.empty())
    {
        fault = JsonFault::Empty;
    }
    else if (utf8.size() > maxBytes)
    {
        fault = JsonFault::TooLarge;
    }
    else
    {
        JsonReader reader(utf8.data(), utf8.data() + utf8.size());
        JsonValue parsed;
        if (reader.ParseDocument(parsed))
        {
            value = std::move(parsed);
            return true;
        }
        // Fault and offset are copied out here because the reader ends with this block.
        fault = reader.Fault();
        offset = reader.FaultOffset();
    }
    // If the text lives inside `value`, it is gone after this line; the message is therefore built
    // from the saved fault and offset alone.
    value = JsonValue();
    error = FaultMessage(fault);
    error += L" Offset ";
    AppendDecimal(offset, error);
    error += L'.';
    return false;
}

} // namespace Orvex::Native::Core::Security
