/*
 * Turns the JSON of a release catalog and of a notes document into checked values, with no network
 * access, disk access or shared state. SelectReleaseCatalog goes first: it picks the newest and
 * the installed entry for one target. ReadReleaseNotes then takes such an entry, whose version the
 * notes document must match and whose title heads the text. Both read members through the same
 * small helpers, which end in Invalid as soon as a rule is broken.
 */
#include "runtime/ops/ReleaseCatalog.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <array>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

using Core::Security::JsonValue;

constexpr std::size_t kMaxDocumentBytes = 1048576;
constexpr std::size_t kMaxReleases = 100;
constexpr std::size_t kMaxTargets = 5;
constexpr std::size_t kMaxNotesItems = 20;
constexpr std::size_t kMaxItemBytes = 2000;
constexpr std::size_t kMaxItemCharacters = 1000;

[[noreturn]] void Invalid()
{
    throw ReleaseInformationError();
}

JsonValue Parse(std::string_view utf8)
{
    // Testing the size first spares the parser an oversized document. A root that is valid JSON
    // but no object, such as an array, is refused too, so callers can look up members directly.
    if (utf8.size() > kMaxDocumentBytes)
    {
        Invalid();
    }
    JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(utf8, root, error, Core::Security::kDefaultJsonMaxBytes) ||
        root.ObjectValue() == nullptr)
    {
        Invalid();
    }
    return root;
}

// Tab and line feed are the only control characters a release text may carry.
bool FollowsTextRule(std::wstring_view text) noexcept
{
    for (const wchar_t character : text)
    {
        if (character < 0x20 && character != L'\t' && character != L'\n')
        {
            return false;
        }
    }
    return true;
}

// A null `utf8` is refused like bad text, so a lookup result can be passed on untested. The byte
// limit bounds the conversion; the character limit then counts wchar_t units.
std::wstring CheckedText(const std::string* utf8, std::size_t maxCharacters, std::size_t maxBytes)
{
    if (utf8 == nullptr || utf8->size() > maxBytes)
    {
        Invalid();
    }
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(*utf8, wide) || wide.size() > maxCharacters || !FollowsTextRule(wide))
    {
        Invalid();
    }
    return wide;
}

std::wstring String(const JsonValue& object, std::string_view name, std::size_t maxCharacters)
{
    // UTF-8 needs at most four bytes per character, so this byte limit refuses nothing the
    // character limit would accept: 10 characters allow 40 bytes.
    return CheckedText(Core::Security::JsonString(object.Find(name)), maxCharacters, maxCharacters * 4);
}

// Whether the array holds `text`; elements after the match are not examined.
bool Contains(const JsonValue* value, std::wstring_view text)
{
    const JsonValue::Array* array = Core::Security::JsonArrayValue(value);
    // An unusable array is an error, not a false answer; false means that each element was
    // readable and none matched.
    if (array == nullptr || array->size() > kMaxTargets)
    {
        Invalid();
    }
    std::wstring element;
    for (const JsonValue& item : *array)
    {
        const std::string* utf8 = item.String();
        if (utf8 == nullptr || !Core::Text::TryUtf8ToWide(*utf8, element))
        {
            Invalid();
        }
        if (element == text)
        {
            return true;
        }
    }
    return false;
}

// With a prefix ending in "/releases/", the remainder "1.2.0/notes.json" passes, while
// "1.2.0/notes.json?x=1" fails because it no longer ends in the suffix.
bool IsNotesUrl(std::wstring_view url, std::wstring_view prefix) noexcept
{
    constexpr std::wstring_view kSuffix = L"notes.json";
    constexpr std::wstring_view kAllowed = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-./";
    if (prefix.empty() || !url.starts_with(prefix))
    {
        return false;
    }
    // The suffix may share the prefix's final "/": prefix + "notes.json" is a notes URL.
    const std::wstring_view rest = url.substr(prefix.size());
    const bool sharesSlash = prefix.ends_with(L'/') && rest == kSuffix;
    if (!sharesSlash && !rest.ends_with(L"/notes.json"))
    {
        return false;
    }
    // The prefix test is purely textual, so a ".." segment could still lead above the prefix once
    // the path is resolved.
    if (rest.find(L"..") != std::wstring_view::npos)
    {
        return false;
    }
    return rest.find_first_not_of(kAllowed) == std::wstring_view::npos;
}

void AppendNotes(std::wstring& out, const JsonValue* notes)
{
    struct Section
    {
        std::string_view member;
        std::wstring_view heading;
    };
    static constexpr std::array<Section, 4> kSections{{
        {"features", L"New features"},
        {"improvements", L"Improvements"},
        {"fixes", L"Fixes"},
        {"knownIssues", L"Known issues"},
    }};
    if (Core::Security::JsonObjectValue(notes) == nullptr)
    {
        Invalid();
    }
    for (const Section& section : kSections)
    {
        const JsonValue::Array* items = Core::Security::JsonArrayValue(notes->Find(section.member));
        if (items == nullptr || items->size() > kMaxNotesItems)
        {
            Invalid();
        }
        if (items->empty())
        {
            continue;
        }
        out.append(section.heading).push_back(L'\n');
        for (const JsonValue& item : *items)
        {
            out.append(L"\u2022 ")
                .append(CheckedText(item.String(), kMaxItemCharacters, kMaxItemBytes))
                .push_back(L'\n');
        }
        out.push_back(L'\n');
    }
}

ReleaseVersion StrictVersion(std::wstring_view text)
{
    const std::optional<ReleaseVersion> version = ParseReleaseVersion(text);
    if (!version)
    {
        Invalid();
    }
    return *version;
}

} // namespace

ReleaseInformationError::ReleaseInformationError() : std::runtime_error("Invalid release information") {}

std::optional<ReleaseVersion> ParseReleaseVersion(std::wstring_view text)
{
    std::array<std::uint16_t, 4> components{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t dot = text.find(L'.', start);
        const std::wstring_view part =
            text.substr(start, dot == std::wstring_view::npos ? text.size() - start : dot - start);
        // The count is tested before the store below, so a fifth component is refused instead of
        // written past the array. An empty part covers empty text and a doubled or trailing dot.
        // Five digits reach at most 99,999, so `value` cannot overflow.
        if (count == components.size() || part.empty() || part.size() > 5)
        {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (const wchar_t digit : part)
        {
            if (digit < L'0' || digit > L'9')
            {
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::uint32_t>(digit - L'0');
        }
        if (value > 65535)
        {
            return std::nullopt;
        }
        components[count++] = static_cast<std::uint16_t>(value);
        if (dot == std::wstring_view::npos)
        {
            break;
        }
        start = dot + 1;
    }
    // "2.10.3" arrives here with a count of 3 and gives {2, 10, 3, 0}; "2.10" stops at 2 and is
    // refused.
    if (count < 3)
    {
        return std::nullopt;
    }
    return ReleaseVersion{components[0], components[1], components[2], components[3]};
}

ReleaseCatalogSelection SelectReleaseCatalog(std::string_view catalog, std::wstring_view installedVersion,
                                             std::wstring_view target, std::wstring_view notesUrlPrefix)
{
    const JsonValue root = Parse(catalog);
    const std::int64_t* schema = Core::Security::JsonInteger(root.Find("schemaVersion"));
    const JsonValue::Array* releases = Core::Security::JsonArrayValue(root.Find("releases"));
    if (schema == nullptr || *schema != 1 || releases == nullptr || releases->size() > kMaxReleases)
    {
        Invalid();
    }
    const ReleaseVersion installed = StrictVersion(installedVersion);

    ReleaseCatalogSelection selection;
    ReleaseVersion latestVersion;
    for (const JsonValue& entry : *releases)
    {
        const bool* withdrawn = Core::Security::JsonBoolean(entry.Find("withdrawn"));
        if (entry.ObjectValue() == nullptr || withdrawn == nullptr)
        {
            Invalid();
        }
        // The tests stop at the first one that excludes the entry, so a withdrawn entry or one
        // from another channel may hold a bad version or URL without spoiling the catalog. An
        // entry that passes them must be valid, or the whole call throws.
        if (*withdrawn || String(entry, "channel", 10) != L"stable" || !Contains(entry.Find("targets"), target))
        {
            continue;
        }
        ReleaseSelection release;
        release.version = String(entry, "version", 32);
        release.title = String(entry, "title", 200);
        release.notesUrl = String(entry, "notesUrl", 512);
        const ReleaseVersion version = StrictVersion(release.version);
        if (!IsNotesUrl(release.notesUrl, notesUrlPrefix))
        {
            Invalid();
        }
        // Among equal versions the first entry stays the latest and the last one is
        // taken as the installed release.
        if (version == installed)
        {
            // This has to be a copy made before the move below, because one entry can be both the
            // installed and the latest release.
            selection.installed = release;
        }
        // latestVersion means nothing until `latest` is set, so the first match is taken
        // uncompared. Matches 1.2.0, 1.10.0 and 1.9.0 give 1.10.0, since components compare as
        // numbers.
        if (!selection.latest || version > latestVersion)
        {
            latestVersion = version;
            selection.latest = std::move(release);
        }
    }
    return selection;
}

std::wstring ReadReleaseNotes(std::string_view document, const ReleaseSelection& release, std::wstring_view target)
{
    const JsonValue root = Parse(document);
    if (String(root, "version", 32) != release.version || !Contains(root.Find("availableTargets"), target))
    {
        Invalid();
    }
    const bool* withdrawn = Core::Security::JsonBoolean(root.Find("withdrawn"));
    if (withdrawn == nullptr || *withdrawn)
    {
        Invalid();
    }
    std::wstring out = release.title;
    out.append(L"\n\n");
    AppendNotes(out, root.Find("notes"));
    const JsonValue::Array* targets = Core::Security::JsonArrayValue(root.Find("targets"));
    if (targets == nullptr || targets->size() > kMaxTargets)
    {
        Invalid();
    }
    // Without a match the general notes stand alone; several matching elements are appended in
    // document order.
    for (const JsonValue& element : *targets)
    {
        if (element.ObjectValue() == nullptr)
        {
            Invalid();
        }
        if (String(element, "target", 32) == target)
        {
            AppendNotes(out, element.Find("notes"));
        }
    }
    return out;
}

} // namespace Orvex::Native::Runtime::Ops
