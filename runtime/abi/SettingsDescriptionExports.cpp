// The public description of the application settings: one JSON page of the settings a
// search matches, with their values and the catalog facts a client edits them by.
// Secrets and the internal state of the interface and other areas are never listed.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "foundation/json/Json.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/CoreSettingsView.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// The limit is inclusive: 1000000 is accepted and 1000001 is refused.
constexpr std::uint32_t kMaximumOffset = 1000000;
// Counted in wide characters before a leading equals sign is removed, so an exact search has room
// for 159 characters of key.
constexpr std::size_t kMaximumQueryLength = 160;
constexpr std::uint32_t kPageEntries = 16;
// Measured on the UTF-8 text after each entry, before it is converted for the host.
constexpr std::size_t kMaximumPageBytes = 262144;

// Takes a message key, not a text. Every refusal made here has the invalid-argument code,
// including those for an entry that cannot be shown and for a page that is too large.
OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// A setting is hidden by its category, by the start of its key or by its whole key. The
// comparisons are case-sensitive, so callers must pass the catalog's own spelling and not the
// folded key used for searching.
bool IsHiddenSetting(std::wstring_view key, std::wstring_view category) noexcept
{
    // Each prefix ends in a dot, so it covers the keys below that name and not others that merely
    // start alike: "updates.x" is hidden, "updatesX" is not.
    static constexpr std::array<std::wstring_view, 6> hiddenPrefixes = {
        L"automation.remote.", L"preview.guides.", L"guest.infoTemplate.",
        L"fileBrowser.",       L"updates.",        L"workspace.externalPanelWindows.",
    };
    // These hide one key each. Another key under the same parent stays listed, so a new internal
    // setting needs its own line here or a prefix above.
    static constexpr std::array<std::wstring_view, 10> hiddenKeys = {
        L"automation.localControls.scenePositionsInitialized",
        L"oBrowser.state",
        L"oBrowser.session",
        L"oBrowser.preferences",
        L"analytics.installationId",
        L"workspace.projectors.savedState",
        L"workspace.followMe.preferences",
        L"workspace.browserDocks.savedState",
        L"workspace.replayInputCards.order",
        L"workspace.actionCard.foldedIds",
    };
    if (category == L"Automation/Scripts and Tally" || category == L"Sound Effects")
    {
        return true;
    }
    for (std::wstring_view prefix : hiddenPrefixes)
    {
        if (key.starts_with(prefix))
        {
            return true;
        }
    }
    for (std::wstring_view hidden : hiddenKeys)
    {
        if (key == hidden)
        {
            return true;
        }
    }
    return false;
}

// A failed conversion throws instead of dropping characters, so one bad text ends the whole call
// and not just its own entry.
std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return utf8;
}

// Callers pass raw text. The quotes are added here and the escaping is done once, so text escaped
// beforehand would come out doubled.
void AppendJsonString(std::string& page, std::wstring_view text)
{
    page.push_back('"');
    page.append(Core::Security::EscapeJsonString(Utf8(text)));
    page.push_back('"');
}

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough and the
// error code needs no test. The function to_chars writes no ending zero, which is why the length
// comes from the returned pointer.
void AppendInteger(std::string& page, std::int64_t value)
{
    std::array<char, 24> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    page.append(buffer.data(), written.ptr);
}

// Seventeen significant digits in the shorter of fixed and exponent notation, trailing
// zeros dropped: 0.1 gives 0.10000000000000001 and 1920 gives 1920.
void AppendReal(std::string& page, double value)
{
    // With 17 digits, the longest form has a sign, a point and an exponent such as e-308, 24
    // characters in all, so it fits.
    std::array<char, 40> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17);
    page.append(buffer.data(), written.ptr);
}

// Query, key and label all go through this, so the search ignores the case of ASCII letters.
std::wstring AsciiFolded(std::wstring_view text)
{
    return Core::Text::AsciiLowered(text);
}

// Writes one entry; code 1 for a kind the page cannot show.
bool AppendEntry(std::string& page, const Core::SettingDescriptor& descriptor, const OrvexRuntimeCoreSettingView& view,
                 std::wstring_view key)
{
    page.append("{\"key\":");
    AppendJsonString(page, key);
    page.append(",\"label\":");
    AppendJsonString(page, descriptor.label);
    page.append(",\"kind\":");
    AppendInteger(page, static_cast<std::int64_t>(descriptor.kind));
    page.append(",\"requiresRestart\":");
    page.append(descriptor.requiresRestart ? "true" : "false");
    page.append(",\"collectionScoped\":");
    page.append(Core::IsCollectionSettingKey(key) ? "true" : "false");
    page.append(",\"value\":");
    // The descriptor's kind decides which field of the view is read; the other value fields are
    // ignored. An unknown kind returns with half an entry already appended, so the caller has to
    // throw the page away.
    switch (descriptor.kind)
    {
    case Core::SettingValueKind::Boolean:
        page.append(view.booleanValue != 0 ? "true" : "false");
        break;
    case Core::SettingValueKind::Int64:
        AppendInteger(page, view.int64Value);
        break;
    case Core::SettingValueKind::Double:
        AppendReal(page, view.doubleValue);
        break;
    case Core::SettingValueKind::Text:
        // The view gives a length, so the text need not end in a zero. Null data is written as an
        // empty string.
        AppendJsonString(page, view.textValue.data == nullptr
                                   ? std::wstring()
                                   : Abi::FromAbiText(std::u16string_view(view.textValue.data, view.textValue.length)));
        break;
    default:
        return false;
    }
    // Bounds are written only when the catalog has them. Integer and real bounds share the names
    // minimum and maximum, so a descriptor should carry one pair or the other, or the entry would
    // repeat a name.
    if (descriptor.minimumInteger)
    {
        page.append(",\"minimum\":");
        AppendInteger(page, *descriptor.minimumInteger);
    }
    if (descriptor.maximumInteger)
    {
        page.append(",\"maximum\":");
        AppendInteger(page, *descriptor.maximumInteger);
    }
    if (descriptor.minimumNumber)
    {
        page.append(",\"minimum\":");
        AppendReal(page, *descriptor.minimumNumber);
    }
    if (descriptor.maximumNumber)
    {
        page.append(",\"maximum\":");
        AppendReal(page, *descriptor.maximumNumber);
    }
    // Options are always written, as [] when there are none, so a client can read the array
    // without testing for it.
    page.append(",\"options\":[");
    for (std::size_t index = 0; index < descriptor.options.size(); ++index)
    {
        if (index > 0)
        {
            page.push_back(',');
        }
        AppendJsonString(page, descriptor.options[index]);
    }
    page.append("]}");
    return true;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_describe_public_settings_implementation(OrvexRuntimeHandle handle,
                                                                              const OrvexRuntimeChar16* query,
                                                                              std::uint32_t offset,
                                                                              OrvexRuntimeOwnedString* page)
{
    // The output must arrive with a null data pointer. A page that still holds a string is
    // refused, because clearing it below would lose the only pointer to that memory.
    if (page == nullptr || offset > kMaximumOffset || page->data != nullptr)
    {
        return Refused(L"assistant.settings.queryInvalid");
    }
    // From here on, a refusal or an exception leaves the host with an empty page.
    std::memset(static_cast<void*>(page), 0, sizeof(*page));
    std::wstring folded = AsciiFolded(Abi::FromAbiText(query));
    if (folded.size() > kMaximumQueryLength)
    {
        return Refused(L"assistant.settings.queryInvalid");
    }
    // A leading equals sign asks for one key in full instead of a search in keys and labels. A
    // lone "=" is still an exact search, for an empty key, and does not list everything as an
    // empty query does.
    const bool exact = !folded.empty() && folded.front() == L'=';
    if (exact)
    {
        folded.erase(0, 1);
    }

    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            OrvexRuntimeCoreSettingsSnapshot snapshot{};
            snapshot.size = sizeof(snapshot);
            if (OrvexRuntimeStatus prepared = PrepareCoreSettingsView(*session, snapshot);
                prepared.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return prepared;
            }
            // Releases the snapshot on each later way out: the refusals, a throw from a text
            // conversion and the normal return. It is created only once the snapshot has been
            // prepared, and holds a reference so that it disposes the record itself and not a
            // copy.
            struct Disposer
            {
                OrvexRuntimeCoreSettingsSnapshot& record;
                ~Disposer() { DisposeOwnedRecord<OwnedCoreSettingsSnapshot>(&record); }
            } disposer{snapshot};

            std::string json = "{\"settings\":[";
            std::uint32_t matches = 0;
            std::uint32_t written = 0;
            for (std::uint64_t index = 0; index < snapshot.settingCount; ++index)
            {
                const OrvexRuntimeCoreSettingView& view = snapshot.settings[index];
                const std::wstring key = view.key.data == nullptr
                                             ? std::wstring()
                                             : Abi::FromAbiText(std::u16string_view(view.key.data, view.key.length));
                const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(key);
                // The null test comes first because the others read the descriptor. Settings
                // dropped here are not counted either, so the total does not reveal that a search
                // matched something hidden.
                if (descriptor == nullptr || descriptor->isSecret ||
                    descriptor->kind == Core::SettingValueKind::SecretReference ||
                    IsHiddenSetting(key, descriptor->category))
                {
                    continue;
                }
                const std::wstring foldedKey = AsciiFolded(key);
                // Key and label are joined by a space, so one search covers both and may even
                // cross from one to the other: key "audio.volume" with label "Master" is found by
                // "volume master".
                const bool matched =
                    exact ? foldedKey == folded
                          : folded.empty() ||
                                (foldedKey + L" " + AsciiFolded(descriptor->label)).find(folded) != std::wstring::npos;
                if (!matched)
                {
                    continue;
                }
                // Every match is counted, also those outside the page, so the loop runs on after
                // the page is full. With 40 matches and offset 16, positions 0 to 15 are passed
                // over, 16 to 31 are written and 32 to 39 only add to the total.
                const std::uint32_t position = matches++;
                if (position < offset || written >= kPageEntries)
                {
                    continue;
                }
                // The comma depends on entries written and not on the loop index, since skipped
                // settings would otherwise leave a comma at the front.
                if (written > 0)
                {
                    json.push_back(',');
                }
                if (!AppendEntry(json, *descriptor, view, key))
                {
                    return Refused(L"assistant.settings.unavailable");
                }
                ++written;
                // Tested after the entry is added. A page that grows too large is refused as a
                // whole and never cut short, since a cut would break the JSON.
                if (json.size() > kMaximumPageBytes)
                {
                    return Refused(L"assistant.settings.queryLarge");
                }
            }
            json.append("],\"total\":");
            AppendInteger(json, matches);
            json.append(",\"nextOffset\":");
            // The offset for the next call. In the example above it is 16 + 16 = 32; the following
            // page writes 8 entries and returns 40, equal to the total, which tells the client to
            // stop. Each call takes a new snapshot, so positions can shift if settings change
            // between pages.
            AppendInteger(json, static_cast<std::int64_t>(offset) + written);
            json.push_back('}');

            std::wstring wide;
            if (!Core::Text::TryUtf8ToWide(json, wide))
            {
                throw std::runtime_error("UTF-8 text conversion failed.");
            }
            // The page is assigned only after the string has been made, so it is either complete
            // or still empty. The caller then owns the string.
            OrvexRuntimeOwnedString owned = MakeOwnedString(wide);
            *page = owned;
            return OkStatus();
        });
}

} // namespace Orvex::Native::Runtime

// The query and offset are plain arguments without a sized record, so all checking happens in the
// implementation, which runs inside the guard because its text conversions can throw.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_describe_public_settings(OrvexRuntimeHandle runtime,
                                                                                       const OrvexRuntimeChar16* query,
                                                                                       std::uint32_t offset,
                                                                                       OrvexRuntimeOwnedString* page)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport(
        [&] { return orvex_runtime_core_describe_public_settings_implementation(runtime, query, offset, page); });
}
