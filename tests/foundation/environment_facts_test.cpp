/*
 * Checks how environment variables are read, set and expanded, and how numeric IP addresses are
 * classified. Each environment test works through its own ScopedEnvironment, setting or unsetting
 * the variables its expected values depend on. Text goes in and comes out as wide strings, while
 * the process environment holds UTF-8, so many cases probe the conversion between the two.
 */
#include "foundation/network/IpAddressKind.h"
#include "foundation/platform/EnvironmentFacts.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Platform::Foundation;
using Orvex::Tests::ScopedEnvironment;

// Makes wide text printable for trace messages; anything outside ASCII becomes '?'. The cast to
// unsigned keeps a negative wchar_t from passing the comparison.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t ch : text)
    {
        out.push_back(static_cast<std::uint32_t>(ch) < 128 ? static_cast<char>(ch) : '?');
    }
    return out;
}

TEST(EnvironmentRead, ReadsSetVariablesAndRefusesBadNames)
{
    ScopedEnvironment environment;
    environment.Set("ORVEX_TEST_READ", "caf\xC3\xA9");
    environment.Set("ORVEX_TEST_EMPTY", "");
    // An overlong form of NUL, which is not valid UTF-8, so the variable exists but can't be read.
    environment.Set("ORVEX_TEST_BAD_UTF8", "\xC0\x80");
    environment.Unset("ORVEX_TEST_UNSET");

    EXPECT_EQ(ReadEnvironmentVariable(L"ORVEX_TEST_READ"), std::optional<std::wstring>(L"caf\u00E9"));
    // A variable set to nothing gives an empty string, not the missing result of an unset one.
    EXPECT_EQ(ReadEnvironmentVariable(L"ORVEX_TEST_EMPTY"), std::optional<std::wstring>(L""));
    EXPECT_FALSE(ReadEnvironmentVariable(L"ORVEX_TEST_BAD_UTF8"));
    EXPECT_FALSE(ReadEnvironmentVariable(L"ORVEX_TEST_UNSET"));
    EXPECT_FALSE(ReadEnvironmentVariable(L""));
    EXPECT_FALSE(ReadEnvironmentVariable(L"ORVEX_TEST_READ=x"));
    EXPECT_FALSE(ReadEnvironmentVariable(L"ORVEX_TEST_R\u00C9AD"));
    // The explicit length of 17 keeps the NUL and the X after the 15-character name. Cut at the
    // NUL, the name would match the variable set above and the read would succeed.
    EXPECT_FALSE(ReadEnvironmentVariable(std::wstring(L"ORVEX_TEST_READ\0X", 17)));
}

TEST(EnvironmentSet, SetsOverwritesAndRefusesInvalidText)
{
    ScopedEnvironment environment;
    environment.Unset("ORVEX_TEST_SET");

    OperationResult result = SetProcessEnvironmentVariable(L"ORVEX_TEST_SET", L"/data/\u00E9t\u00E9");
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.nativeError, 0u);
    ASSERT_NE(std::getenv("ORVEX_TEST_SET"), nullptr);
    EXPECT_STREQ(std::getenv("ORVEX_TEST_SET"), "/data/\xC3\xA9t\xC3\xA9");

    EXPECT_TRUE(SetProcessEnvironmentVariable(L"ORVEX_TEST_SET", L"second").succeeded);
    EXPECT_STREQ(std::getenv("ORVEX_TEST_SET"), "second");

    struct RefusedCase
    {
        const char* name;
        std::wstring variable;
        std::wstring value;
    };
    // The lengths 16 and 3 keep the embedded NULs, which C strings would cut: "a\0b" would be
    // stored as "a" without an error.
    const std::vector<RefusedCase> refused = {
        {"empty name", L"", L"x"},
        {"name with equals", L"ORVEX_TEST_SET=", L"x"},
        {"surrogate in name", std::wstring(L"ORVEX_TEST_SET") + static_cast<wchar_t>(0xD800), L"x"},
        {"surrogate in value", L"ORVEX_TEST_SET", std::wstring(1, static_cast<wchar_t>(0xDFFF))},
        {"beyond unicode in value", L"ORVEX_TEST_SET", std::wstring(1, static_cast<wchar_t>(0x110000))},
        {"nul in name", std::wstring(L"ORVEX_TEST_SET\0X", 16), L"x"},
        {"nul in value", L"ORVEX_TEST_SET", std::wstring(L"a\0b", 3)},
    };
    for (const RefusedCase& c : refused)
    {
        SCOPED_TRACE(c.name);
        result = SetProcessEnvironmentVariable(c.variable, c.value);
        EXPECT_FALSE(result.succeeded);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
        // A refused call must leave the earlier value in place, whether the name or the value was
        // bad.
        EXPECT_STREQ(std::getenv("ORVEX_TEST_SET"), "second");
    }
}

struct ExpandCase
{
    std::wstring input;
    std::wstring expected;
};

TEST(EnvironmentExpand, ExpandsTildeAndVariableReferences)
{
    ScopedEnvironment environment;
    environment.Set("HOME", "/Users/a");
    environment.Unset("X");
    environment.Set("A", "x");
    // Unset because "$Ab" must be read as the longest possible name, not as "$A" followed by b; an
    // inherited value would change the result. "_" is unset as well, since shells commonly set it.
    environment.Unset("Ab");
    environment.Unset("_");
    // The value looks like a reference itself. It must come out as "$A", which shows that inserted
    // text is not expanded again.
    environment.Set("ORVEX_TEST_DOLLAR", "$A");
    environment.Set("ORVEX_TEST_WIDE", "\xC3\xA9");

    // The tilde counts only at the start and when a slash or the end follows. References that are
    // unset, unclosed or not a name stay as written. In "$$A" the first dollar is kept and the
    // second starts a reference, giving "$x".
    const std::vector<ExpandCase> cases = {
        {L"~/Movies", L"/Users/a/Movies"},
        {L"~", L"/Users/a"},
        {L"~user/x", L"~user/x"},
        {L"a~/x", L"a~/x"},
        {L"/x/~", L"/x/~"},
        {L"$X/x", L"$X/x"},
        {L"${X}", L"${X}"},
        {L"${X", L"${X"},
        {L"a${A", L"a${A"},
        {L"$1", L"$1"},
        {L"ends in $", L"ends in $"},
        {L"${}", L"${}"},
        {L"$$A", L"$x"},
        {L"$A$A", L"xx"},
        {L"${A}b", L"xb"},
        {L"$Ab", L"$Ab"},
        {L"$A/b", L"x/b"},
        {L"$_", L"$_"},
        {L"$ORVEX_TEST_DOLLAR", L"$A"},
        {L"$ORVEX_TEST_WIDE!", L"\u00E9!"},
        {L"~/$A/${A}", L"/Users/a/x/x"},
        {L"$\u00C9", L"$\u00C9"},
        {L"", L""},
    };
    for (const ExpandCase& c : cases)
    {
        SCOPED_TRACE(Narrow(c.input));
        EXPECT_EQ(ExpandEnvironmentVariables(c.input), c.expected);
    }
}

// Expansion relies on HOME alone and looks up no other source for the folder.
TEST(EnvironmentExpand, KeepsTheTildeWithoutHome)
{
    ScopedEnvironment environment;
    environment.Unset("HOME");
    EXPECT_EQ(ExpandEnvironmentVariables(L"~/Movies"), L"~/Movies");
}

TEST(IpAddress, ClassifiesNumericAddressesOnly)
{
    struct Case
    {
        std::wstring text;
        IpAddressKind kind;
    };
    // The form must be strict: all four IPv4 parts, no spaces or brackets, and ASCII digits, so
    // the Arabic digit U+0664 is refused. An IPv4 address inside "::ffff:" counts as IPv6. The
    // length of 12 keeps the text after the NUL, which would otherwise hide behind a valid
    // address.
    const std::vector<Case> cases = {
        {L"192.168.0.1", IpAddressKind::IPv4},
        {L"0.0.0.0", IpAddressKind::IPv4},
        {L"::1", IpAddressKind::IPv6},
        {L"::", IpAddressKind::IPv6},
        {L"fe80::1:2", IpAddressKind::IPv6},
        {L"::ffff:192.168.0.1", IpAddressKind::IPv6},
        {L"example.com", IpAddressKind::None},
        {L"localhost", IpAddressKind::None},
        {L"", IpAddressKind::None},
        {L"256.1.1.1", IpAddressKind::None},
        {L"1.2.3", IpAddressKind::None},
        {L" 1.2.3.4", IpAddressKind::None},
        {L"[::1]", IpAddressKind::None},
        {L"1.2.3.\u0664", IpAddressKind::None},
        {L"\u00E9::1", IpAddressKind::None},
        {std::wstring(L"1.2.3.4\0junk", 12), IpAddressKind::None},
        {std::wstring(200, L'1'), IpAddressKind::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ClassifyIpAddress(c.text), c.kind);
    }
}

} // namespace
