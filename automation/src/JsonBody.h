#pragma once

// A JSON object written member by member in one pass, keys in the order they are
// given, without whitespace. Texts go through JsonString, doubles through the %g
// form and integers through to_chars: nothing depends on the process locale.

#include "automation/src/ResponseProjections.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace Orvex::Native::Automation
{

class JsonBody
{
public:
    JsonBody() { out_.push_back('{'); }

    JsonBody& Text(const char* key, const std::wstring& value) { return Member(key, JsonString(value)); }
    // A constant word of the body's vocabulary, written as it stands.
    JsonBody& Word(const char* key, const char* value) { return Member(key, std::string("\"") + value + "\""); }
    JsonBody& Boolean(const char* key, bool value) { return Member(key, value ? "true" : "false"); }
    JsonBody& Signed(const char* key, std::int64_t value) { return Member(key, Decimal(value)); }
    JsonBody& Unsigned(const char* key, std::uint64_t value) { return Member(key, Decimal(value)); }
    JsonBody& Number(const char* key, double value) { return Member(key, JsonGeneralNumber(value)); }
    // A member whose value is already JSON (an object or an array).
    JsonBody& Member(const char* key, const std::string& json)
    {
        if (out_.size() > 1)
        {
            out_.push_back(',');
        }
        out_.push_back('"');
        out_ += key;
        out_ += "\":";
        out_ += json;
        return *this;
    }

    std::string Finish()
    {
        out_.push_back('}');
        return std::move(out_);
    }

    template <typename Integer> static std::string Decimal(Integer value)
    {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
        return std::string(buffer, end);
    }

private:
    std::string out_;
};

} // namespace Orvex::Native::Automation
