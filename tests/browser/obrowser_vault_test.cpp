#include "browser-common/OBrowserVault.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core::OBrowser;

std::wstring VaultDocument(const std::wstring& logins, const std::wstring& blocked = L"")
{
    return L"{\"logins\":[" + logins + L"],\"blocked\":[" + blocked + L"]}";
}

std::wstring LoginJson(const std::wstring& id, const std::wstring& origin, const std::wstring& user)
{
    return L"{\"id\":\"" + id + L"\",\"origin\":\"" + origin + L"\",\"username\":\"" + user +
           L"\",\"password\":\"pw\"}";
}

TEST(OBrowserVault, OnlyHttpsAndLoopbackOriginsMayHoldLogins)
{
    struct Case
    {
        std::wstring address;
        bool allowed;
    };
    const Case cases[] = {
        {L"https://bank.test/login", true}, {L"http://localhost", true},      {L"http://localhost:8080/a", true},
        {L"http://127.0.0.1:3000", true},   {L"http://[::1]/", true},         {L"http://bank.test/", false},
        {L"http://localhost.test/", false}, {L"http://localhostx:80", false}, {L"bank.test", false},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(CredentialOriginAllowed(row.address), row.allowed)
            << std::string(row.address.begin(), row.address.end());
    }
}

TEST(OBrowserVault, DocumentsReadOnlyWithCanonicalUniqueLogins)
{
    CredentialVault vault;
    ASSERT_TRUE(ReadCredentials(VaultDocument(LoginJson(L"a", L"https://s.test", L"u") + L"," +
                                                  LoginJson(L"b", L"https://s.test", L""),
                                              L"\"https://no.test\""),
                                vault)
                    .Succeeded());
    ASSERT_EQ(vault.logins.size(), 2u);
    EXPECT_EQ(vault.blocked, std::vector<std::wstring>{L"https://no.test"});
    CredentialVault again;
    ASSERT_TRUE(ReadCredentials(WriteCredentials(vault), again).Succeeded());
    EXPECT_EQ(again.logins[1].password, L"pw");

    const std::wstring refused[] = {
        VaultDocument(LoginJson(L"a", L"https://s.test", L"u") + L"," + LoginJson(L"a", L"https://t.test", L"u")),
        VaultDocument(LoginJson(L"a", L"https://s.test", L"u") + L"," + LoginJson(L"b", L"https://s.test", L"u")),
        VaultDocument(LoginJson(L"a", L"https://s.test/path", L"u")),
        VaultDocument(LoginJson(L"a", L"https://S.test", L"u")),
        VaultDocument(LoginJson(L"a", L"https://s.test/", L"u")),
        VaultDocument(LoginJson(std::wstring(128, L'i'), L"https://s.test", L"u")),
        VaultDocument(L"", L"\"http://plain.test\""),
        L"{\"logins\":[]}",
    };
    for (const std::wstring& text : refused)
    {
        EXPECT_EQ(ReadCredentials(text, vault).messageKey, L"oBrowser.passwords.invalid");
        EXPECT_EQ(vault.logins.size(), 2u);
    }
}

TEST(OBrowserVault, SavingReplacesThePasswordOfTheSameOriginAndUser)
{
    CredentialVault vault;
    ASSERT_TRUE(SaveLogin(vault, Login({}, L"https://Site.test/login", L"me", L"one")).Succeeded());
    ASSERT_EQ(vault.logins.size(), 1u);
    EXPECT_EQ(vault.logins[0].origin, L"https://site.test");
    EXPECT_TRUE(vault.logins[0].id.starts_with(L"login_"));
    const std::wstring id = vault.logins[0].id;
    ASSERT_TRUE(SaveLogin(vault, Login({}, L"https://site.test/other", L"me", L"two")).Succeeded());
    ASSERT_EQ(vault.logins.size(), 1u);
    EXPECT_EQ(vault.logins[0].id, id);
    EXPECT_EQ(vault.logins[0].password, L"two");
    EXPECT_TRUE(SaveLogin(vault, Login({}, L"https://site.test", L"you", L"")).Failed());
    EXPECT_TRUE(SaveLogin(vault, Login({}, L"https://site.test", L"you", std::wstring(4097, L'p'))).Failed());
    EXPECT_TRUE(SaveLogin(vault, Login({}, L"https://site.test", L"", L"p")).Succeeded());

    CredentialVault full;
    for (int i = 0; i < 3000; ++i)
    {
        full.logins.emplace_back(L"l" + std::to_wstring(i), L"https://s.test", L"u" + std::to_wstring(i), L"p");
    }
    EXPECT_TRUE(SaveLogin(full, Login({}, L"https://s.test", L"new", L"p")).Failed());
    EXPECT_TRUE(SaveLogin(full, Login({}, L"https://s.test", L"u7", L"q")).Succeeded());
}

TEST(OBrowserVault, LoginsAreGroupedByOriginAndFilteredInAnyCase)
{
    CredentialVault vault;
    vault.logins.emplace_back(L"1", L"https://b.test", L"zed", L"p");
    vault.logins.emplace_back(L"2", L"https://a.test", L"Bob", L"p");
    vault.logins.emplace_back(L"3", L"https://b.test", L"amy", L"p");
    vault.logins.emplace_back(L"4", L"https://b.test", L"am", L"p");
    const auto all = GroupLogins(vault, L"");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].origin, L"https://a.test");
    ASSERT_EQ(all[1].identities.size(), 3u);
    EXPECT_EQ(all[1].identities[0].username, L"am");
    EXPECT_EQ(all[1].identities[1].username, L"amy");
    EXPECT_EQ(all[1].identities[2].username, L"zed");
    const auto bob = GroupLogins(vault, L"BOB");
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_EQ(bob[0].identities[0].id, L"2");
    EXPECT_EQ(GroupLogins(vault, L"A.TEST").size(), 1u);
}

TEST(OBrowserVault, PasswordFilesImportByTheirHeaderColumns)
{
    struct Case
    {
        const char* name;
        std::string csv;
        bool imports;
        std::uint64_t imported;
        std::uint64_t skipped;
    };
    const Case cases[] = {
        {"header only", "name,url,username,password\n", true, 0, 0},
        {"no password column", "url,username\nhttps://a.test,u\n", false, 0, 0},
        {"empty password skipped", "url,username,password\nhttps://a.test,u,\nhttps://b.test,v,p\n", true, 1, 1},
        {"url that is not a web address", "url,username,password\nhttps://a.test,u,p\nftp://b.test,v,p\n", false, 0, 0},
        {"byte order mark and CRLF", "\xEF\xBB\xBFurl,username,password\r\nhttps://a.test,u,p\r\n", true, 1, 0},
        {"quote inside an unquoted field", "url,username,password\nhttps://a.test,u\"x,p\n", false, 0, 0},
        {"text after a closing quote", "url,username,password\nhttps://a.test,\"u\"x,p\n", false, 0, 0},
        {"quotes left open", "url,username,password\nhttps://a.test,u,\"p\n", false, 0, 0},
        {"row of another width", "url,username,password\nhttps://a.test,u\n", false, 0, 0},
        {"blank lines", "url,username,password\n\n\nhttps://a.test,u,p", true, 1, 0},
        {"nothing", "", false, 0, 0},
        {"seventeen fields", "url,username,password,a,b,c,d,e,f,g,h,i,j,k,l,m,n\n", false, 0, 0},
    };
    for (const Case& row : cases)
    {
        CredentialVault vault;
        vault.logins.emplace_back(L"kept", L"https://kept.test", L"k", L"p");
        std::uint64_t imported = 9;
        std::uint64_t skipped = 9;
        const auto result = ImportPasswordCsv(row.csv, vault, imported, skipped);
        EXPECT_EQ(result.Succeeded(), row.imports) << row.name;
        EXPECT_EQ(imported, row.imported) << row.name;
        EXPECT_EQ(skipped, row.skipped) << row.name;
        EXPECT_EQ(vault.logins.size(), 1 + row.imported) << row.name;
    }
}

TEST(OBrowserVault, QuotedFieldsKeepCommasLineBreaksAndDoubledQuotes)
{
    CredentialVault vault;
    std::uint64_t imported = 0;
    std::uint64_t skipped = 0;
    ASSERT_TRUE(
        ImportPasswordCsv("url,username,password\nhttps://a.test,\"a,b\nc\"\"d\",\"p\"\n", vault, imported, skipped)
            .Succeeded());
    ASSERT_EQ(vault.logins.size(), 1u);
    EXPECT_EQ(vault.logins[0].username, L"a,b\nc\"d");
    // The same rows again update what is stored and count as imported.
    ASSERT_TRUE(
        ImportPasswordCsv("url,username,password\nhttps://a.test,\"a,b\nc\"\"d\",new\n", vault, imported, skipped)
            .Succeeded());
    EXPECT_EQ(imported, 1u);
    ASSERT_EQ(vault.logins.size(), 1u);
    EXPECT_EQ(vault.logins[0].password, L"new");
}

} // namespace
