#include "browser-host/BrowserHostAddress.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::BrowserHost;

TEST(BrowserHostAddress, CleanUrlKeepsWebAddressesWithoutTheirCredentials)
{
    const struct
    {
        const wchar_t* url;
        const wchar_t* cleaned;
    } cases[] = {
        {L"https://user:secret@example.test/path?q=1#top", L"https://example.test/path?q=1#top"},
        {L"http://user@example.test:8080/", L"http://example.test:8080/"},
        {L"HTTPS://Example.TEST", L"https://example.test/"},
        {L"https://example.test/Path/File", L"https://example.test/Path/File"},
        {L"https://example.test?x", L"https://example.test?x"},
        {L"about:blank", L"about:blank"},
        {L"", L""},
        {L"javascript:alert(1)", L""},
        {L"file:///etc/passwd", L""},
        {L"data:text/html,hi", L""},
        {L"About:blank", L""},
        {L"https://", L""},
        {L"https://user@/path", L""},
        {L"https:example.test", L""},
        {L"https://exa mple.test/", L""},
        {L"example.test", L""},
        {L"1http://example.test/", L""},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(CleanUrl(row.url), row.cleaned) << row.url;
    }
}

TEST(BrowserHostAddress, TypedAddressesAreBlankWhenEmptyAndRefusedWhenOverlong)
{
    EXPECT_EQ(Address(L""), L"about:blank");
    const std::wstring base = L"https://example.test/";
    const std::wstring longest = base + std::wstring(kMaxTypedAddressCharacters - base.size(), L'a');
    EXPECT_EQ(Address(longest), longest);
    EXPECT_EQ(Address(longest + L"a"), L"");
    EXPECT_EQ(Address(L"https://a:b@example.test/"), L"https://example.test/");
}

} // namespace
