/*
 * Keeps saved logins and declined origins in memory, reads and writes them as one JSON document,
 * merges in single logins or a CSV export, and lists them by origin. ReadCredentials and
 * ImportPasswordCsv fill a second vault and move it into the caller's one only after everything
 * was accepted, so a refused input leaves the old content in place. CSV rows go through SaveLogin,
 * which gives them the same checks and the same replacing of known logins as a single save.
 * Nothing here takes a lock, so a vault shared between threads needs one around these calls.
 */
#include "browser-common/OBrowserVault.h"

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserText.h"
#include "foundation/core/RandomIdentifier.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/Ascii.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

constexpr std::size_t kMaxCsvBytes = 4194304;
// One header row and kMaxVaultEntries data rows: 1 + 3000.
constexpr std::size_t kMaxCsvRows = 3001;
constexpr std::size_t kMaxCsvFields = 16;
constexpr std::size_t kMaxCsvFieldBytes = 32768;
// Three bytes for each unit of kMaxVaultTextLength: 3 * 4194304.
constexpr std::size_t kMaxVaultDocumentBytes = 12582912;

CoreResult Invalid()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"oBrowser.passwords.invalid");
}

// The bytes are overwritten before clear(), which only resets the length and would leave them in
// the buffer.
void EraseBytes(std::string& bytes) noexcept
{
    ::Orvex::Platform::Foundation::SecureErase(bytes.data(), bytes.size());
    bytes.clear();
}

void ErasePasswords(std::vector<Login>& logins) noexcept
{
    for (Login& login : logins)
    {
        EraseText(login.password);
    }
}

// The origin must already be in the form WebOrigin gives, so an entry that still carries a longer
// address is refused; SaveLogin reduces it first, ReadCredentials does not. The user name may be
// empty, the password may not. Lengths count wide units.
bool Valid(const Login& login)
{
    return !login.id.empty() && login.id.size() <= 127 && IsWebUrl(login.origin) &&
           login.origin == WebOrigin(login.origin) && login.username.size() <= 1024 && !login.password.empty() &&
           login.password.size() <= 4096;
}

using Rows = std::vector<std::vector<std::wstring>>;

// Erases every parsed field when it goes, whatever the way out.
struct ParsedRows
{
    Rows rows;
    std::vector<std::wstring> row;
    // Collects UTF-8 bytes and is converted only once complete, so a character of several bytes is
    // never cut.
    std::string field;
    ~ParsedRows()
    {
        for (auto& r : rows)
        {
            for (auto& f : r)
            {
                EraseText(f);
            }
        }
        for (auto& f : row)
        {
            EraseText(f);
        }
        EraseBytes(field);
    }
};

// Walks the bytes once, with the open field and row kept in `parsed` so that they are erased even
// when Wide throws on malformed UTF-8. The line x,"a""b" gives the fields x and a"b: the doubled
// quote adds one quote character, the last one closes the field. Separators are ASCII and cannot
// occur inside a multi-byte UTF-8 character.
bool SplitCsv(std::string_view bytes, ParsedRows& parsed)
{
    bool quoted = false;
    // Set once a quoted field has ended; until the next comma or line end no other character may
    // follow.
    bool closed = false;
    const auto endField = [&]() -> bool
    {
        if (parsed.row.size() >= kMaxCsvFields)
        {
            return false;
        }
        parsed.row.push_back(Wide(parsed.field));
        EraseBytes(parsed.field);
        closed = false;
        return true;
    };
    const auto endRow = [&]() -> bool
    {
        // A blank line arrives here as one empty field and is dropped, so it neither counts as a
        // row nor fails the column check of the import.
        if (parsed.row.size() == 1 && parsed.row[0].empty())
        {
            parsed.row.clear();
            return true;
        }
        if (parsed.rows.size() >= kMaxCsvRows)
        {
            return false;
        }
        parsed.rows.push_back(std::move(parsed.row));
        // A moved-from vector has no promised content, so it is emptied before the next row uses
        // it.
        parsed.row.clear();
        return true;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes[i];
        if (quoted)
        {
            if (c == '"')
            {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"')
                {
                    parsed.field.push_back('"');
                    ++i;
                }
                else
                {
                    quoted = false;
                    closed = true;
                }
            }
            else
            {
                parsed.field.push_back(c);
            }
        }
        else if (c == ',')
        {
            if (!endField())
            {
                return false;
            }
        }
        else if (c == '\n' || c == '\r')
        {
            if (!endField() || !endRow())
            {
                return false;
            }
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            {
                ++i;
            }
        }
        else if (closed || c == '\0')
        {
            // Refuses text after a closing quote, as in "a"b.
            return false;
        }
        else if (c == '"')
        {
            // A quote may only open a field; a"b without surrounding quotes is refused.
            if (!parsed.field.empty())
            {
                return false;
            }
            quoted = true;
        }
        else
        {
            parsed.field.push_back(c);
        }
        if (parsed.field.size() > kMaxCsvFieldBytes)
        {
            return false;
        }
    }
    if (quoted)
    {
        return false;
    }
    // The last row needs no line end. After a final line end field and row are both empty and
    // nothing is added, while a text ending in "a," still gets its empty second field.
    if (!parsed.field.empty() || !parsed.row.empty() || closed)
    {
        if (!endField() || !endRow())
        {
            return false;
        }
    }
    return true;
}

} // namespace

void EraseText(std::wstring& text) noexcept
{
    ::Orvex::Platform::Foundation::SecureErase(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// Walks the tree recursively and overwrites string values in place; the keys of objects are left
// as they are.
void EraseJsonStrings(Security::JsonValue& value) noexcept
{
    if (const std::string* text = value.String())
    {
        // The accessors hand out const pointers, but the tree came in as a mutable reference, so
        // the const is cast away to reach the characters.
        auto& owned = const_cast<std::string&>(*text);
        ::Orvex::Platform::Foundation::SecureErase(owned.data(), owned.size());
    }
    else if (const auto* object = value.ObjectValue())
    {
        for (const auto& member : *object)
        {
            EraseJsonStrings(const_cast<Security::JsonValue&>(member.second));
        }
    }
    else if (const auto* array = value.ArrayValue())
    {
        for (const Security::JsonValue& entry : *array)
        {
            EraseJsonStrings(const_cast<Security::JsonValue&>(entry));
        }
    }
}

// Inside the initialisers the parameter hides the member of the same name, so each std::move takes
// from the parameter.
Login::Login(std::wstring id, std::wstring origin, std::wstring username, std::wstring password)
    : id(std::move(id)), origin(std::move(origin)), username(std::move(username)), password(std::move(password))
{
}

// Because a destructor is declared, the header has to declare the move operations too; without
// them a move of a Login would silently copy the password.
Login::~Login()
{
    EraseText(password);
}

// The address is first reduced to its origin, so a path or query has no part in the decision.
bool CredentialOriginAllowed(std::wstring_view address)
{
    if (!IsWebUrl(address))
    {
        return false;
    }
    const std::wstring origin = WebOrigin(address);
    if (origin.starts_with(L"https://"))
    {
        return true;
    }
    for (const std::wstring_view loopback : {L"http://localhost", L"http://127.0.0.1", L"http://[::1]"})
    {
        if (origin == loopback || origin.starts_with(std::wstring(loopback) + L":"))
        {
            return true;
        }
    }
    return false;
}

// Accepts the document as a whole or not at all: one bad entry, a repeated id or a repeated pair
// of origin and user name refuses everything. Both arrays must be present, though they may be
// empty. Text that cannot be converted throws std::invalid_argument instead of giving a failure
// result, and the vault is untouched then as well.
CoreResult ReadCredentials(std::wstring_view text, CredentialVault& vault)
{
    if (text.size() > kMaxVaultTextLength)
    {
        return Invalid();
    }
    std::string utf8 = Utf8(text);
    Security::JsonValue root;
    std::wstring error;
    const bool parsed = Security::ParseJson(utf8, root, error, kMaxVaultDocumentBytes);
    // The UTF-8 copy holds the passwords and is not needed once the tree exists, so it goes before
    // the result is judged.
    EraseBytes(utf8);
    if (!parsed || root.ObjectValue() == nullptr)
    {
        return Invalid();
    }
    const auto* logins = Security::JsonArrayValue(root.Find("logins"));
    const auto* blocked = Security::JsonArrayValue(root.Find("blocked"));
    if (logins == nullptr || blocked == nullptr || logins->size() > kMaxVaultEntries ||
        blocked->size() > kMaxVaultEntries)
    {
        return Invalid();
    }
    CredentialVault read;
    std::unordered_set<std::wstring> ids;
    std::unordered_set<std::wstring> identities;
    for (const Security::JsonValue& element : *logins)
    {
        // Text gives an empty string for a missing member, so a missing id, origin or password
        // fails in Valid, while a missing user name counts as an empty one.
        Login login(Text(&element, "id"), Text(&element, "origin"), Text(&element, "username"),
                    Text(&element, "password"));
        // The line feed keeps the two parts of the key apart; without a separator "ab" with "c"
        // and "a" with "bc" would look like the same login.
        if (!Valid(login) || !ids.insert(login.id).second ||
            !identities.insert(login.origin + L'\n' + login.username).second)
        {
            return Invalid();
        }
        read.logins.push_back(std::move(login));
    }
    for (const Security::JsonValue& element : *blocked)
    {
        if (element.String() == nullptr)
        {
            return Invalid();
        }
        std::wstring origin = Wide(*element.String());
        // A declined site must be stored as a bare origin of the kind for which saving is possible
        // in the first place.
        if (!CredentialOriginAllowed(origin) || origin != WebOrigin(origin))
        {
            return Invalid();
        }
        read.blocked.push_back(std::move(origin));
    }
    // The checks are over and the remaining moves cannot throw, so the vault changes completely or
    // not at all.
    ErasePasswords(vault.logins);
    vault.logins = std::move(read.logins);
    vault.blocked = std::move(read.blocked);
    return CoreResult{};
}

// Writes the members under the names ReadCredentials looks for. Throws when a text cannot be
// converted, and does not check the length of the result; ImportPasswordCsv does that itself.
std::wstring WriteCredentials(const CredentialVault& vault)
{
    std::string out = "{\"logins\":[";
    for (std::size_t i = 0; i < vault.logins.size(); ++i)
    {
        const Login& login = vault.logins[i];
        out += i == 0 ? "{\"id\":" : ",{\"id\":";
        out += Quote(login.id);
        out += ",\"origin\":" + Quote(login.origin);
        out += ",\"username\":" + Quote(login.username);
        // The quoted password gets a named string because a temporary inside the expression could
        // not be erased afterwards.
        std::string password = Quote(login.password);
        out += ",\"password\":";
        out += password;
        EraseBytes(password);
        out += "}";
    }
    out += "],\"blocked\":[";
    for (std::size_t i = 0; i < vault.blocked.size(); ++i)
    {
        out += (i == 0 ? "" : ",") + Quote(vault.blocked[i]);
    }
    out += "]}";
    std::wstring text;
    try
    {
        // The document is erased on both ways out, since it holds all the passwords; the exception
        // then goes on to the caller.
        text = Wide(out);
    }
    catch (...)
    {
        EraseBytes(out);
        throw;
    }
    EraseBytes(out);
    return text;
}

// Updates the login with the same origin and user name or appends a new one; the user name is
// compared exactly, case included. A caller that passes its own id must keep it unique, since
// ReadCredentials refuses a document with the same id twice.
CoreResult SaveLogin(CredentialVault& vault, Login login)
{
    // Must come before the check and the search, which both rely on the reduced form.
    login.origin = WebOrigin(login.origin);
    if (login.id.empty() && !Core::Platform::TryCreateRandomIdentifier(L"login", login.id))
    {
        return Invalid();
    }
    if (!Valid(login))
    {
        return Invalid();
    }
    for (Login& stored : vault.logins)
    {
        if (stored.origin == login.origin && stored.username == login.username)
        {
            // The old password is overwritten first, because the assignment would only release or
            // reuse its buffer.
            EraseText(stored.password);
            stored.password = std::move(login.password);
            return CoreResult{};
        }
    }
    // Checked after the search, so a full vault still takes a new password for a login it already
    // has.
    if (vault.logins.size() >= kMaxVaultEntries)
    {
        return Invalid();
    }
    vault.logins.push_back(std::move(login));
    return CoreResult{};
}

// The map both collects the logins of an origin and puts the origins in order. An empty filter
// keeps every login, an origin without a match does not appear, and the result carries ids and
// user names but no passwords.
std::vector<LoginGroup> GroupLogins(const CredentialVault& vault, std::wstring_view filter)
{
    const std::wstring query = Core::Text::AsciiLowered(filter);
    std::map<std::wstring, std::vector<LoginIdentity>> groups;
    for (const Login& login : vault.logins)
    {
        if (!query.empty() && Core::Text::AsciiLowered(login.origin).find(query) == std::wstring::npos &&
            Core::Text::AsciiLowered(login.username).find(query) == std::wstring::npos)
        {
            continue;
        }
        groups[login.origin].push_back({login.id, login.username});
    }
    std::vector<LoginGroup> result;
    for (auto& [origin, identities] : groups)
    {
        // Names that differ only in case compare equal here; the stable sort leaves them in vault
        // order.
        std::stable_sort(identities.begin(), identities.end(),
                         [](const LoginIdentity& a, const LoginIdentity& b)
                         { return Core::Text::AsciiLowered(a.username) < Core::Text::AsciiLowered(b.username); });
        result.push_back({origin, std::move(identities)});
    }
    return result;
}

// The header row decides which column is which, so their order is free and further columns are
// ignored: with name,url,username,password the indexes are 1, 2 and 3. Any failure, thrown or
// returned, leaves the vault as it was and both counts at 0.
CoreResult ImportPasswordCsv(std::string_view bytes, CredentialVault& vault, std::uint64_t& imported,
                             std::uint64_t& skipped)
{
    imported = 0;
    skipped = 0;
    if (bytes.size() > kMaxCsvBytes)
    {
        return Invalid();
    }
    // A UTF-8 byte order mark would otherwise become part of the first header name, and a leading
    // "url" would not be found.
    if (bytes.size() > 2 && bytes.starts_with("\xEF\xBB\xBF"))
    {
        bytes.remove_prefix(3);
    }
    try
    {
        ParsedRows parsed;
        if (!SplitCsv(bytes, parsed) || parsed.rows.empty())
        {
            return Invalid();
        }
        const std::vector<std::wstring>& header = parsed.rows[0];
        // Gives header.size() when the name is absent, which the check below uses as "not found".
        const auto column = [&](std::wstring_view name)
        { return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin()); };
        const std::size_t url = column(L"url");
        const std::size_t username = column(L"username");
        const std::size_t password = column(L"password");
        if (url == header.size() || username == header.size() || password == header.size())
        {
            return Invalid();
        }
        // Rows are merged into a copy, so a bad row far down does not leave half an import behind.
        CredentialVault copy = vault;
        std::uint64_t importedRows = 0;
        std::uint64_t skippedRows = 0;
        for (std::size_t i = 1; i < parsed.rows.size(); ++i)
        {
            const std::vector<std::wstring>& row = parsed.rows[i];
            // Equal lengths are also what makes the three column indexes valid for this row.
            if (row.size() != header.size())
            {
                return Invalid();
            }
            // Tested before the address, so a row without a password is skipped even when its
            // address would fail the import.
            if (row[password].empty())
            {
                ++skippedRows;
                continue;
            }
            if (!IsWebUrl(row[url]))
            {
                return Invalid();
            }
            // Rows for the same login replace each other: the last password wins, and each of them
            // counts as imported.
            if (CoreResult saved = SaveLogin(copy, Login({}, row[url], row[username], row[password])); saved.Failed())
            {
                return saved;
            }
            ++importedRows;
        }
        // A trial write shows whether ReadCredentials could take the merged vault back; the text
        // is full of passwords and is erased at once.
        std::wstring written = WriteCredentials(copy);
        const bool tooLong = written.size() > kMaxVaultTextLength;
        EraseText(written);
        if (tooLong)
        {
            return Invalid();
        }
        ErasePasswords(vault.logins);
        vault.logins = std::move(copy.logins);
        vault.blocked = std::move(copy.blocked);
        imported = importedRows;
        skipped = skippedRows;
        return CoreResult{};
    }
    catch (...)
    {
        return Invalid();
    }
}

} // namespace Orvex::Native::Core::OBrowser
