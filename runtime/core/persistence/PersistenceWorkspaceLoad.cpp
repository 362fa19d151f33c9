// The workspace load: every workspace table in one fixed order into one snapshot,
// the metadata keys of its records, the checks between rows, and last the scene tab
// validation. Each table group's columns and checks live in its WorkspaceMapping file.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WorkspaceMapping.h"
#include "runtime/core/scenes/SceneTabs.h"

#include <mutex>

namespace Orvex::Native::Core
{
namespace
{

// Builds a DomainSnapshot from the database through one shared WorkspaceLoadContext. All metadata
// is read into a map first, then the table loaders run one after another, and the finished
// snapshot is validated and, on request, compared with what a save would write. The context's
// methods look up metadata by prefix and id and differ in how they treat a bad number: one fails,
// one falls back to a default and one keeps the caller's value. The first failure ends the load.
constexpr std::uint32_t kMaximumTransitionDuration = 60000;
constexpr std::uint32_t kMaximumSceneMetadataNumber = 2047;
constexpr std::uint32_t kDefaultDuration = 300;

// The value of a run of decimal digits, or false for another character or a value
// above `limit` (checked digit by digit, so nothing overflows).
bool ParseBoundedDigits(std::wstring_view text, std::uint32_t limit, std::uint32_t& value) noexcept
{
    // Empty text would pass as 0, so the callers check for it before they call.
    std::uint32_t parsed = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
        {
            return false;
        }
        parsed = parsed * 10 + static_cast<std::uint32_t>(c - L'0');
        // With limit 60000, "60000" passes and "60001" fails at its last digit. Since the value
        // never exceeds the limit before the next digit, the largest product here stays near
        // 600000, far inside 32 bits. `value` is set only on success.
        if (parsed > limit)
        {
            return false;
        }
    }
    value = parsed;
    return true;
}

// The tables in load order: owners before the rows that refer to them.
using TableLoader = CoreResult (*)(WorkspaceLoadContext&);
// A lookup finds only records that are already in the snapshot, so a new loader belongs after the
// loaders whose records it needs.
constexpr TableLoader kLoadOrder[] = {
    LoadCollections,
    LoadDynamicMediaTemplates,
    LoadTransitionBoardRules,
    LoadDynamicSourceGroups,
    LoadCustomLayoutPresets,
    LoadLayouts,
    LoadProfiles,
    LoadDirectRenderSettings,
    LoadTransitions,
    LoadTriggers,
    LoadSources,
    LoadScenes,
    LoadChannels,
    LoadSceneItems,
    LoadAutoSwitcherItems,
    LoadTriggerActions,
    LoadFilters,
    LoadShortcutBindings,
    LoadFaceAnalyses,
    LoadSceneTabs,
};

} // namespace

// Returns null for a missing key, which lets callers tell it from a key stored with empty text.
// The pointer refers to the text inside the metadata map.
const std::wstring* WorkspaceLoadContext::FindMetadata(std::wstring_view prefix, std::wstring_view id) const
{
    // The two parts are joined without a separator: "a." and "7" give "a.7", so any separator must
    // be part of the prefix.
    std::wstring key;
    key.reserve(prefix.size() + id.size());
    key.append(prefix).append(id);
    const auto found = metadata.find(key);
    return found == metadata.end() ? nullptr : &found->second;
}

// A missing key and an empty stored text look the same here; use FindMetadata where the difference
// matters.
std::wstring WorkspaceLoadContext::ReadMetadataText(std::wstring_view prefix, std::wstring_view id) const
{
    const std::wstring* value = FindMetadata(prefix, id);
    return value != nullptr ? *value : std::wstring();
}

// The strict reader: a missing key succeeds and leaves `duration` as the caller set it, while
// stored text that is empty, not a number or above 60000 fails the load. "0" is accepted only with
// `zeroAllowed`.
CoreResult WorkspaceLoadContext::ReadMetadataTransitionDuration(std::wstring_view prefix, std::wstring_view id,
                                                                std::uint32_t& duration, bool zeroAllowed) const
{
    const std::wstring* value = FindMetadata(prefix, id);
    if (value == nullptr)
    {
        return CoreOk();
    }
    std::uint32_t parsed = 0;
    if (!value->empty() && ParseBoundedDigits(*value, kMaximumTransitionDuration, parsed) &&
        (parsed != 0 || zeroAllowed))
    {
        duration = parsed;
        return CoreOk();
    }
    return CoreFailure(CoreErrorCode::InvalidData, L"Invalid transition duration.");
}

// The lenient reader: missing, empty, malformed, zero and too large values all give 300, so it
// cannot fail a load.
std::uint32_t WorkspaceLoadContext::ReadMetadataDurationOrDefault(std::wstring_view prefix, std::wstring_view id) const
{
    const std::wstring* value = FindMetadata(prefix, id);
    std::uint32_t parsed = 0;
    if (value == nullptr || value->empty() || !ParseBoundedDigits(*value, kMaximumTransitionDuration, parsed) ||
        parsed == 0)
    {
        return kDefaultDuration;
    }
    return parsed;
}

// Leaves `number` untouched for missing or bad text: "2047" is taken, "2048" is ignored. Zero is a
// valid value here.
void WorkspaceLoadContext::ReadSceneMetadataNumber(std::wstring_view prefix, std::wstring_view sceneId,
                                                   std::uint32_t& number) const
{
    const std::wstring value = ReadMetadataText(prefix, sceneId);
    std::uint32_t parsed = 0;
    if (!value.empty() && ParseBoundedDigits(value, kMaximumSceneMetadataNumber, parsed))
    {
        number = parsed;
    }
}

SourceDefinitionRecord* WorkspaceLoadContext::LookUpLoadedSourceDefinition(std::wstring_view id)
{
    return FindLoaded(snapshot.source_definitions, id);
}

DynamicContentItemRecord* WorkspaceLoadContext::LookUpLoadedContentItem(std::wstring_view id)
{
    return FindLoaded(snapshot.dynamic_content_items, id);
}

// A failure from the callback stops the query at that row and is returned unchanged; otherwise the
// result of the last step tells a complete read from a broken one.
CoreResult ReadRows(WorkspaceLoadContext& load, const std::string& sql,
                    const std::function<CoreResult(const SQLiteStatement&)>& row)
{
    SQLiteStatement statement;
    if (CoreResult prepared = load.connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        if (CoreResult read = row(statement); read.Failed())
        {
            return read;
        }
    }
    return stepped;
}

// A missing key does not match even an empty `value`, because a save would still have to add the
// row.
bool WorkspaceLoadContext::MetadataAsStored(std::wstring_view prefix, std::wstring_view id,
                                            std::wstring_view value) const
{
    const std::wstring* stored = FindMetadata(prefix, id);
    return stored != nullptr && *stored == value;
}

CoreResult PersistenceSession::LoadDomain(DomainSnapshot& snapshot, bool* asStored)
{
    const std::lock_guard lock(databaseLock_);
    snapshot = DomainSnapshot();
    // Set to false up front, so each early return below reports that the snapshot is not known to
    // match.
    if (asStored != nullptr)
    {
        *asStored = false;
    }
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core domain cannot be loaded before Persistence opens.");
    }
    WorkspaceLoadContext load{*this, connection_, snapshot, {}, {}};
    // Read once before the loaders run, so metadata lookups for single records need no query of
    // their own.
    if (CoreResult read = ReadRows(load, "SELECT key,value FROM core_metadata;",
                                   [&](const SQLiteStatement& statement)
                                   {
                                       load.metadata.emplace(statement.ColumnText(0), statement.ColumnText(1));
                                       return CoreOk();
                                   });
        read.Failed())
    {
        return read;
    }
    for (const TableLoader loader : kLoadOrder)
    {
        if (CoreResult loaded = loader(load); loaded.Failed())
        {
            return loaded;
        }
    }
    if (CoreResult valid = ValidateSceneTabs(snapshot); valid.Failed())
    {
        return valid;
    }
    // Evaluated only for a loaded and validated snapshot. A row left out settles the answer at
    // once, and the metadata comparisons are then skipped.
    if (asStored != nullptr)
    {
        *asStored = !load.rowsLeftOut && CollectionMetadataAsStored(load) && SceneMetadataAsStored(load) &&
                    ChannelMetadataAsStored(load);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
