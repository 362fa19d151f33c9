/*
 * Builds JSON text by appending to one string. JsonWriter's calls share a single flag, separate_,
 * that tells whether the next item needs a comma: a value or a closed container sets it, an opened
 * container or a member name clears it. No stack of open containers is kept, so the calls must
 * come in valid JSON order. The free functions share the writer's escaping, and the array
 * serializer drives a writer over a local string.
 */
#include "foundation/json/JsonWriter.h"

#include "foundation/json/Json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core::Security
{
namespace
{

// 0 for bytes copied as they are; otherwise the letter of the short escape, or 'u'.
constexpr std::array<char, 256> MakeEscapeTable()
{
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
    {
        table[static_cast<std::size_t>(c)] = 'u';
    }
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}

constexpr std::array<char, 256> kEscapeTable = MakeEscapeTable();

// The one escaper of the libraries: every JSON string they write goes through it.
void AppendEscaped(std::string_view utf8, std::string& out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char* run = utf8.data();
    const char* const end = utf8.data() + utf8.size();
    for (const char* p = run; p != end; ++p)
    {
        // Where char is signed, bytes from 0x80 up are negative; the cast keeps the table index
        // within 0 to 255.
        const unsigned char c = static_cast<unsigned char>(*p);
        const char escape = kEscapeTable[c];
        if (escape == 0)
        {
            continue;
        }
        // Plain bytes are copied in runs, not singly. For a"b the quote flushes "a", adds the
        // two-byte escape and restarts the run at "b", which the append after the loop writes.
        out.append(run, static_cast<std::size_t>(p - run));
        if (escape == 'u')
        {
            const char sequence[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(sequence, 6);
        }
        else
        {
            const char sequence[2] = {'\\', escape};
            out.append(sequence, 2);
        }
        run = p + 1;
    }
    out.append(run, static_cast<std::size_t>(end - run));
}

void AppendQuoted(std::string_view utf8, std::string& out)
{
    out.push_back('"');
    AppendEscaped(utf8, out);
    out.push_back('"');
}

} // namespace

std::string EscapeJsonString(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 8);
    AppendEscaped(utf8, out);
    return out;
}

bool TrySerializeJsonStringArray(const std::vector<JsonValue>& items, std::string& json)
{
    // Two brackets, then two quotes and a comma for each item: ["a","bc"] is estimated at 2 + 4 +
    // 5 = 11 for 10 characters. Escapes can exceed the estimate, and the string then grows.
    std::size_t estimate = 2;
    for (const auto& item : items)
    {
        const std::string* text = item.String();
        if (text == nullptr)
        {
            return false;
        }
        estimate += text->size() + 3;
    }
    std::string out;
    out.reserve(estimate);
    JsonWriter writer(out);
    writer.BeginArray();
    for (const auto& item : items)
    {
        writer.String(*item.String());
    }
    writer.EndArray();
    // The result is handed over only when complete, so a false return leaves the caller's string
    // untouched.
    json.swap(out);
    return true;
}

// ---- JsonWriter --------------------------------------------------------------------

void JsonWriter::Separate()
{
    if (separate_)
    {
        out_.push_back(',');
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    Separate();
    out_.push_back('{');
    separate_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    out_.push_back('}');
    // The closed container is itself a value in its parent, so a sibling after it needs a comma,
    // even when the container was empty.
    separate_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Separate();
    out_.push_back('[');
    separate_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    out_.push_back(']');
    separate_ = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view utf8)
{
    Separate();
    AppendQuoted(utf8, out_);
    out_.push_back(':');
    separate_ = false;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8)
{
    Separate();
    AppendQuoted(utf8, out_);
    separate_ = true;
    return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value)
{
    Separate();
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof(digits), value);
    out_.append(digits, written.ptr);
    separate_ = true;
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    if (!std::isfinite(value))
    {
        throw std::invalid_argument("JSON cannot hold an infinite or NaN number");
    }
    // The shortest round-trip form is at most 24 characters ("-2.2250738585072014e-308").
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof(digits), value);
    if (written.ec != std::errc())
    {
        throw std::invalid_argument("JSON number could not be written");
    }
    // Nothing is appended before this point, so either throw above leaves the output and separate_
    // unchanged.
    Separate();
    out_.append(digits, written.ptr);
    const std::string_view text(digits, static_cast<std::size_t>(written.ptr - digits));
    if (text.find_first_of(".e") == std::string_view::npos)
    {
        // "1" or "-0" would read back as an Integer.
        out_.append(".0");
    }
    separate_ = true;
    return *this;
}

JsonWriter& JsonWriter::Boolean(bool value)
{
    Separate();
    out_.append(value ? "true" : "false");
    separate_ = true;
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    Separate();
    out_.append("null");
    separate_ = true;
    return *this;
}

// The text is neither parsed nor escaped. An empty text would still count as a value and leave a
// comma with nothing beside it.
JsonWriter& JsonWriter::Raw(std::string_view json)
{
    Separate();
    out_.append(json);
    separate_ = true;
    return *this;
}

} // namespace Orvex::Native::Core::Security
