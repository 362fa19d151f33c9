/*
 * Turns the settings of subtitle sources into one live caption demand and keeps the latest demand
 * under a revision. The builder walks the demanded ids, tries each matching definition and stops
 * at the first that passes the checks on its settings. The store normalizes what it is given
 * before comparing it with what it holds, so demands that differ only in blanks or in leftover
 * inactive fields count as equal. Building and normalizing touch no shared state; only the store's
 * snapshot is shared, under its mutex.
 */
#include "runtime/session/SpeechLiveCaptionDemand.h"

#include "foundation/core/ScalarText.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include <optional>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

// Inclusive: a code of exactly 32 characters still passes.
constexpr std::size_t kLongestLanguageCode = 32;

// With duplicate keys the first setting wins. The pointer refers into the definition's own
// settings, so it is good only while those stay unchanged.
const Core::SourceSettingRecord* FirstSetting(const Core::SourceDefinitionRecord& definition, std::wstring_view key)
{
    for (const Core::SourceSettingRecord& setting : definition.settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// The trimmed text of the first setting of that key, empty unless it is a text.
std::wstring TextOf(const Core::SourceDefinitionRecord& definition, std::wstring_view key)
{
    const Core::SourceSettingRecord* setting = FirstSetting(definition, key);
    // A setting of another kind reads like a missing one, so a non-text "audioBus" ends up as the
    // master bus.
    if (setting == nullptr || setting->value.kind != Core::SettingValueKind::Text)
    {
        return {};
    }
    return std::wstring(Core::Text::TrimWideSpace(setting->value.textValue));
}

std::wstring Folded(std::wstring text)
{
    return Core::ToLowerInvariant(std::move(text));
}

// The bus index (0 master, 1 to 8 for A to H) of a trimmed, lower-cased bus text.
std::optional<std::uint32_t> BusIndex(const std::wstring& text)
{
    // An empty text, and so an absent setting, means master. A text of separators alone, such as
    // "--", gets past this test, becomes empty below and yields no bus.
    if (text.empty() || text == L"master" || text == L"main")
    {
        return 0u;
    }
    std::wstring compact;
    for (const wchar_t c : text)
    {
        if (c != L' ' && c != L'-' && c != L'_')
        {
            compact.push_back(c);
        }
    }
    if (compact == L"master" || compact == L"main")
    {
        return 0u;
    }
    // "bus-c" is compacted to "busc", then cut to "c", which gives 3. A bare "bus" has only three
    // characters and matches nothing.
    if (compact.size() == 4 && compact.starts_with(L"bus"))
    {
        compact.erase(0, 3);
    }
    if (compact.size() == 1)
    {
        const wchar_t c = compact.front();
        if (c >= L'a' && c <= L'h')
        {
            return static_cast<std::uint32_t>(c - L'a') + 1;
        }
        // The digit 0 is no bus here; master is reached by name or by an empty text.
        if (c >= L'1' && c <= L'8')
        {
            return static_cast<std::uint32_t>(c - L'0');
        }
    }
    return std::nullopt;
}

bool IsLanguageCode(std::wstring_view code) noexcept
{
    if (code.empty() || code.size() > kLongestLanguageCode)
    {
        return false;
    }
    for (const wchar_t c : code)
    {
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letter && c != L'_' && c != L'-')
        {
            return false;
        }
    }
    return true;
}

} // namespace

// All checks come before the first write to the demand. The builder relies on this when it passes
// the same object to one candidate after another.
bool TryBuildSpeechLiveCaptionDemandFromSubtitleSource(const Core::SourceDefinitionRecord& definition,
                                                       SpeechLiveCaptionDemandSnapshot& demand)
{
    if (definition.source_type_value != static_cast<std::uint32_t>(Core::SourceType::Subtitle))
    {
        return false;
    }
    // Only an explicit boolean false turns captions off; a missing or non-boolean setting leaves
    // them on.
    const Core::SourceSettingRecord* enabled = FirstSetting(definition, L"liveCaptionsEnabled");
    if (enabled != nullptr && enabled->value.kind == Core::SettingValueKind::Boolean && !enabled->value.booleanValue)
    {
        return false;
    }
    if (TextOf(definition, L"templatePackagePath").empty() && TextOf(definition, L"templateId").empty())
    {
        return false;
    }
    const std::optional<std::uint32_t> bus = BusIndex(Folded(TextOf(definition, L"audioBus")));
    if (!bus)
    {
        return false;
    }
    std::wstring language = TextOf(definition, L"language");
    // The folded text serves only this comparison; the stored language keeps its own case.
    // Choosing custom without a code makes no demand instead of falling back to "auto".
    if (Folded(language) == L"custom")
    {
        language = TextOf(definition, L"customLanguageCode");
        if (language.empty())
        {
            return false;
        }
    }
    else if (language.empty())
    {
        language = L"auto";
    }
    if (!IsLanguageCode(language))
    {
        return false;
    }
    std::wstring model = TextOf(definition, L"model");
    if (model.empty())
    {
        model = TextOf(definition, L"modelId");
    }
    // "default" in any case becomes the empty model id, so both spellings of that choice compare
    // equal in the store.
    if (Folded(model) == L"default")
    {
        model.clear();
    }
    demand.active = true;
    demand.sourceId = definition.id;
    demand.modelId = std::move(model);
    demand.language = std::move(language);
    demand.audioBusIndex = *bus;
    // Index 3 gives 'A' + 3 - 1, so "Bus C".
    demand.audioBusName =
        *bus == 0 ? std::wstring(L"Master") : std::wstring(L"Bus ") + static_cast<wchar_t>(L'A' + *bus - 1);
    demand.segmentMilliseconds = 2000;
    demand.tapCapacity = 256;
    return true;
}

SpeechLiveCaptionDemandSnapshot
BuildSpeechLiveCaptionDemandSnapshot(const Core::DomainSnapshot& domain, std::vector<std::wstring> demandedSourceIds,
                                     const std::vector<Core::SourceDefinitionRecord>& furtherDefinitions)
{
    // The sorted order decides which source wins and is also what the binary search further down
    // requires.
    std::sort(demandedSourceIds.begin(), demandedSourceIds.end());
    demandedSourceIds.erase(std::unique(demandedSourceIds.begin(), demandedSourceIds.end()), demandedSourceIds.end());
    // The first definition of each id, found once.
    std::unordered_map<std::wstring_view, const Core::SourceDefinitionRecord*> byId;
    byId.reserve(domain.source_definitions.size());
    for (const Core::SourceDefinitionRecord& definition : domain.source_definitions)
    {
        // An id that repeats keeps its first definition, as emplace does not overwrite. The keys
        // are views of the domain's ids.
        byId.emplace(definition.id, &definition);
    }
    SpeechLiveCaptionDemandSnapshot demand;
    for (const std::wstring& id : demandedSourceIds)
    {
        const auto found = byId.find(id);
        if (found != byId.end() && TryBuildSpeechLiveCaptionDemandFromSubtitleSource(*found->second, demand))
        {
            return demand;
        }
    }
    // Reached only when no workspace source made a demand. These are tried in the order given, not
    // by id.
    for (const Core::SourceDefinitionRecord& definition : furtherDefinitions)
    {
        if (std::binary_search(demandedSourceIds.begin(), demandedSourceIds.end(), definition.id) &&
            TryBuildSpeechLiveCaptionDemandFromSubtitleSource(definition, demand))
        {
            return demand;
        }
    }
    return SpeechLiveCaptionDemandSnapshot{};
}

SpeechLiveCaptionDemandSnapshot NormalizeSpeechLiveCaptionDemand(SpeechLiveCaptionDemandSnapshot demand)
{
    const SpeechLiveCaptionDemandSnapshot defaults;
    // Leftover fields of an inactive demand are reset so that two inactive demands compare equal.
    // The revision is left alone.
    if (!demand.active)
    {
        demand.sourceId.clear();
        demand.modelId.clear();
        demand.language = defaults.language;
        demand.audioBusName = defaults.audioBusName;
        demand.audioBusIndex = defaults.audioBusIndex;
        demand.segmentMilliseconds = defaults.segmentMilliseconds;
        demand.tapCapacity = defaults.tapCapacity;
    }
    if (demand.language.empty())
    {
        demand.language = defaults.language;
    }
    // Only a blank name is filled in; a given name is not checked against the index. With an index
    // above 8 a blank name stays blank.
    if (demand.audioBusName.empty())
    {
        if (demand.audioBusIndex == 0)
        {
            demand.audioBusName = L"Master";
        }
        else if (demand.audioBusIndex <= 8)
        {
            demand.audioBusName = std::wstring(L"Bus ") + static_cast<wchar_t>(L'A' + demand.audioBusIndex - 1);
        }
    }
    if (demand.segmentMilliseconds == 0)
    {
        demand.segmentMilliseconds = defaults.segmentMilliseconds;
    }
    if (demand.tapCapacity == 0)
    {
        demand.tapCapacity = defaults.tapCapacity;
    }
    return demand;
}

void SpeechLiveCaptionDemandStore::Set(SpeechLiveCaptionDemandSnapshot demand)
{
    demand = NormalizeSpeechLiveCaptionDemand(std::move(demand));
    std::lock_guard lock(mutex_);
    // The equality operator covers the revision too, so taking over the stored one leaves only the
    // real content to decide.
    demand.revision = stored_.revision;
    if (demand == stored_)
    {
        return;
    }
    // Never 0: a reader may hold 0 as "nothing seen yet".
    demand.revision = stored_.revision == UINT64_MAX ? 1 : stored_.revision + 1;
    stored_ = std::move(demand);
}

// Returns a copy made under the lock, so the revision a reader sees belongs to the fields beside
// it.
SpeechLiveCaptionDemandSnapshot SpeechLiveCaptionDemandStore::Get() const
{
    std::lock_guard lock(mutex_);
    return stored_;
}

} // namespace Orvex::Native::Runtime
