#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core::Security
{

// Writes compact JSON text (no white space) onto the end of a string the caller owns,
// so that a caller holding secrets in the text can wipe that one string afterwards:
// the writer keeps no copy of what it wrote.
//
// The writer places the commas between members and elements and the colon after a
// member name; the caller opens and closes the containers in order and gives every
// member a name before its value. Strings and member names are UTF-8 and are escaped
// exactly as EscapeJsonString escapes them (bytes from 0x80 up are not checked). No
// number depends on the process locale.
//
// What the writer produces, ParseJson reads back to the same values: an Integer stays
// an Integer and a Number stays a Number of the same double.
class JsonWriter
{
public:
    explicit JsonWriter(std::string& out) noexcept : out_(out) {}
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of the open object.
    JsonWriter& Key(std::string_view utf8);

    JsonWriter& String(std::string_view utf8);
    JsonWriter& Integer(std::int64_t value);
    // The shortest text that reads back as the same double, with ".0" added when that
    // text would otherwise read as an integer (so 1.0 is "1.0" and -0.0 is "-0.0").
    // Throws std::invalid_argument for infinities and NaN, which JSON cannot hold.
    JsonWriter& Number(double value);
    JsonWriter& Boolean(bool value);
    JsonWriter& Null();
    // A complete JSON value written by someone else, copied as it is.
    JsonWriter& Raw(std::string_view json);

private:
    // The comma before a member or element that follows another one.
    void Separate();

    std::string& out_;
    // True once a value ended where the next member or element needs a comma.
    bool separate_ = false;
};

} // namespace Orvex::Native::Core::Security
