/*
 * Reads and rewrites the text settings in which layered sources keep their shown preset and its
 * duration, and in which a stored preset names the item that owns it. The index learns from the
 * sources which owner ids and layered sources exist, then walks the items once to gather
 * candidates under each owner. A query later keeps the candidates that fit the owner's current set
 * and sorts them. The index's maps are keyed by views into the snapshot's own strings and hold
 * pointers to its records, which is why the snapshot may not change in the meantime.
 */
#include "runtime/core/virtualsets/VirtualSetPresets.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/KeySieve.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::wstring_view kPresetPrefix = L"multilayer.preset.";
// A stored duration may have five digits, so values up to 99999 reach this cap.
constexpr std::uint32_t kMaxDuration = 60000;

// An unsigned decimal without sign or blanks that fits 64 bits (leading zeros allowed).
std::optional<std::uint64_t> ImportIndex(const std::wstring& text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        throw InvalidSet(L"virtualSet.error.format");
    }
    if (utf8.empty())
    {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : utf8)
    {
        if (c < '0' || c > '9')
        {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the sum below cannot wrap. With value 1844674407370955161,
        // a digit of 5 gives exactly UINT64_MAX and passes; a digit of 6 lowers the limit to
        // 1844674407370955160 and the text counts as no index.
        if (value > (UINT64_MAX - digit) / 10)
        {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::wstring ReadPresetSetting(const SourceDefinitionRecord& source, std::wstring_view key)
{
    return std::wstring(PresetSettingView(source, key));
}

// A setting with the right key but another value kind is passed over, and the search goes on to
// later settings with that key. A missing setting and an empty text look the same to callers.
std::wstring_view PresetSettingView(const SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key && setting.value.kind == SettingValueKind::Text)
        {
            return setting.value.textValue;
        }
    }
    return {};
}

PresetSelection ReadPresetSelection(const SourceDefinitionRecord& source, std::wstring_view itemId)
{
    PresetSelection selection;
    // An empty text counts as unset and keeps the default id.
    if (std::wstring active = ReadPresetSetting(source, PresetOptionKey(itemId, L"active")); !active.empty())
    {
        selection.ActiveId = std::move(active);
    }
    const std::wstring duration = ReadPresetSetting(source, PresetOptionKey(itemId, L"duration"));
    // The length limit keeps the sum below within 32 bits. "00500" gives 500 and "75000" is capped
    // to 60000, but "100000" has six digits and so leaves the default of 2000 rather than the cap.
    if (!duration.empty() && duration.size() <= 5 &&
        std::all_of(duration.begin(), duration.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    {
        std::uint32_t value = 0;
        for (const wchar_t c : duration)
        {
            value = value * 10 + static_cast<std::uint32_t>(c - L'0');
        }
        selection.Duration = std::min(value, kMaxDuration);
    }
    return selection;
}

// Only the active id is replaced when it names none of the presets; the stored duration is kept in
// both cases.
PresetSelection ResolvePresetSelection(const SourceDefinitionRecord& source, std::wstring_view itemId,
                                       const std::vector<const SceneItemRecord*>& presets)
{
    PresetSelection selection = ReadPresetSelection(source, itemId);
    const bool named = std::any_of(presets.begin(), presets.end(),
                                   [&](const SceneItemRecord* preset) { return preset->id == selection.ActiveId; });
    if (named)
    {
        return selection;
    }
    // A virtual set without presets also falls back to "original", since there is no first one to
    // take.
    selection.ActiveId =
        MatchesKind(source, Kind::VirtualSet) && !presets.empty() ? presets.front()->id : std::wstring(kOriginalPreset);
    return selection;
}

const SceneItemRecord* FindPresetOwner(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    const std::wstring ownerId = ReadPresetSetting(source, kPresetOwner);
    if (ownerId.empty())
    {
        return nullptr;
    }
    // An item with the right id inside a group is skipped, and the search continues to a later
    // top-level one.
    const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                   [&](const auto& candidate)
                                   { return candidate.id == ownerId && candidate.parent_group_item_id.empty(); });
    if (item == snapshot.scene_items.end())
    {
        return nullptr;
    }
    for (const SourceDefinitionRecord& owner : snapshot.source_definitions)
    {
        if (owner.id == item->source_id)
        {
            // The owner must be in the same collection and must not be a stored preset itself, so
            // ownership is one level deep. The first source with the id decides: when it fails,
            // later ones are not tried.
            const bool valid = owner.collection_id == source.collection_id && IsLayeredSource(owner) &&
                               ReadPresetSetting(owner, kPresetOwner).empty();
            return valid ? &*item : nullptr;
        }
    }
    return nullptr;
}

// Each call builds an index over the whole workspace for one answer, so a loop over owners should
// hold a StoredPresetIndex instead.
std::vector<const SceneItemRecord*> StoredPresets(const DomainSnapshot& snapshot, std::wstring_view ownerItemId)
{
    if (ownerItemId.empty())
    {
        return {};
    }
    return StoredPresetIndex(snapshot).For(ownerItemId);
}

StoredPresetIndex::StoredPresetIndex(const DomainSnapshot& snapshot) : sources_(snapshot.source_definitions)
{
    Build(snapshot, nullptr);
}

StoredPresetIndex::StoredPresetIndex(const DomainSnapshot& snapshot, ItemScan& scan)
    : sources_(snapshot.source_definitions)
{
    Build(snapshot, &scan);
}

// Sources come first because the item pass needs the complete sets of owner ids and layered source
// ids to decide what to keep.
void StoredPresetIndex::Build(const DomainSnapshot& snapshot, ItemScan* scan)
{
    // Per layered source id: its first layered source and, when the first source of the
    // id is a stored preset, that source and the owner item it names.
    struct LayeredId
    {
        const SourceDefinitionRecord* layered = nullptr;
        const SourceDefinitionRecord* preset = nullptr;
        std::wstring_view owner;
    };
    std::unordered_map<std::wstring_view, LayeredId, WorkspaceKeyHash> layeredIds;
    // Few items are owners or show a layered source: the sieves spare the others a hash.
    KeySieve layeredSieve;
    KeySieve ownerSieve;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (!IsLayeredSource(source))
        {
            continue;
        }
        layeredSieve.Add(source.id);
        LayeredId& entry = layeredIds.try_emplace(source.id).first->second;
        if (entry.layered == nullptr)
        {
            entry.layered = &source;
        }
        if (sources_.Find(source.id) == &source)
        {
            if (const std::wstring_view owner = PresetSettingView(source, kPresetOwner); !owner.empty())
            {
                entry.preset = &source;
                entry.owner = owner;
                // Null marks an owner id that is named but whose item has not been met; the item
                // pass fills it in.
                owners_.try_emplace(owner, nullptr);
                ownerSieve.Add(owner);
            }
        }
    }
    // With no owner named, a query has nothing to answer, so the item pass then runs only to fill
    // a scan.
    if (owners_.empty() && (scan == nullptr || layeredIds.empty()))
    {
        return;
    }
    const RecordIndex<SceneRecord> scenes(snapshot.scenes);
    for (std::size_t position = 0; position < snapshot.scene_items.size(); ++position)
    {
        const SceneItemRecord& item = snapshot.scene_items[position];
        // Only the ids stored presets name are looked up later: the first item of each.
        if (!owners_.empty() && ownerSieve.MayHold(item.id))
        {
            // The null test keeps the first item of the id. This comes before the group check
            // below, so an item inside a group is recorded as well.
            if (const auto owner = owners_.find(item.id); owner != owners_.end() && owner->second == nullptr)
            {
                owner->second = &item;
            }
        }
        if (!item.parent_group_item_id.empty())
        {
            if (scan != nullptr)
            {
                std::vector<GroupRun>& runs = scan->groupRuns;
                // A run grows only while positions are adjacent and the group is the same. Items 4
                // and 5 in group A, 6 in B, 7 at top level and 8 in B give the runs {4, 2}, {6, 1}
                // and {8, 1}.
                if (!runs.empty() && runs.back().First + runs.back().Count == position &&
                    snapshot.scene_items[runs.back().First].parent_group_item_id == item.parent_group_item_id)
                {
                    ++runs.back().Count;
                }
                else
                {
                    runs.push_back({position, 1});
                }
            }
            continue;
        }
        if (!layeredSieve.MayHold(item.source_id))
        {
            continue;
        }
        // The sieve can let through an id that was never added, so the map has the final word.
        const auto found = layeredIds.find(item.source_id);
        if (found == layeredIds.end())
        {
            continue;
        }
        const LayeredId& entry = found->second;
        if (scan != nullptr)
        {
            scan->layeredItems.emplace_back(&item, entry.layered);
        }
        if (entry.preset == nullptr)
        {
            continue;
        }
        // An item whose scene is not found is left out, as it has no display order to sort by.
        if (const SceneRecord* scene = scenes.Find(item.scene_id))
        {
            byOwner_[entry.owner].push_back({&item, entry.preset, scene->display_order});
        }
    }
}

// Early returns and an exception from an import index leave `sources` as the caller passed it; it
// is cleared and refilled only once the entries are sorted.
std::vector<const SceneItemRecord*> StoredPresetIndex::For(std::wstring_view ownerItemId,
                                                           std::vector<const SourceDefinitionRecord*>* sources) const
{
    std::vector<const SceneItemRecord*> presets;
    const auto found = owners_.find(ownerItemId);
    const SceneItemRecord* owner = found == owners_.end() ? nullptr : found->second;
    const auto candidates = byOwner_.find(ownerItemId);
    if (owner == nullptr || candidates == byOwner_.end())
    {
        return presets;
    }
    const SourceDefinitionRecord* ownerSource = sources_.Find(owner->source_id);
    if (ownerSource == nullptr)
    {
        return presets;
    }
    const std::wstring_view setId = PresetSettingView(*ownerSource, kSetId);
    struct Entry
    {
        const SceneItemRecord* item;
        const SourceDefinitionRecord* source;
        std::optional<std::uint64_t> index;
        std::int64_t sceneOrder;
    };
    std::vector<Entry> entries;
    for (const Candidate& candidate : candidates->second)
    {
        const std::wstring_view importSet = PresetSettingView(*candidate.Source, kPresetImportSet);
        // A preset imported with a set appears only while its owner shows that same set; one
        // without an import set appears with whichever set the owner shows.
        if (importSet.empty() || importSet == setId)
        {
            entries.push_back({candidate.Item, candidate.Source,
                               ImportIndex(ReadPresetSetting(*candidate.Source, kPresetImportIndex)),
                               candidate.SceneOrder});
        }
    }
    // Indexed entries come before those without an index and compare as numbers: 10, none, 2
    // becomes 2, 10, none.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& left, const Entry& right)
              {
                  if (left.index.has_value() != right.index.has_value())
                  {
                      return left.index.has_value();
                  }
                  // Past the first test both entries have an index or both lack one. Two empty
                  // ones compare equal, so the dereference is reached only when both hold values.
                  if (left.index != right.index)
                  {
                      return *left.index < *right.index;
                  }
                  if (left.sceneOrder != right.sceneOrder)
                  {
                      return left.sceneOrder < right.sceneOrder;
                  }
                  return left.item->id < right.item->id;
              });
    presets.reserve(entries.size());
    for (const Entry& entry : entries)
    {
        presets.push_back(entry.item);
    }
    if (sources != nullptr)
    {
        sources->clear();
        for (const Entry& entry : entries)
        {
            sources->push_back(entry.source);
        }
    }
    return presets;
}

std::wstring PresetOptionKey(std::wstring_view itemId, std::wstring_view option)
{
    std::wstring key(kPresetPrefix);
    key.append(itemId).append(L".").append(option);
    return key;
}

// Ids absent from the map are left alone, so settings that refer to items outside the copy keep
// their old ids.
void RemapPresetPlacements(SourceDefinitionRecord& source,
                           const std::unordered_map<std::wstring, std::wstring>& itemIds)
{
    const bool multilayer = source.source_type_value == static_cast<std::uint32_t>(SourceType::Multilayer);
    for (SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == kPresetOwner)
        {
            if (setting.value.kind == SettingValueKind::Text)
            {
                if (const auto mapped = itemIds.find(setting.value.textValue); mapped != itemIds.end())
                {
                    setting.value.textValue = mapped->second;
                }
            }
            continue;
        }
        if (!setting.key.starts_with(kPresetPrefix) || setting.key.size() == kPresetPrefix.size())
        {
            continue;
        }
        // The item id ends at the first dot after the prefix, and the rest is the option. In
        // "multilayer.preset.a1.duration" the prefix takes 18 characters and the dot is at 20,
        // giving "a1" and "duration".
        const std::size_t dot = setting.key.find(L'.', kPresetPrefix.size());
        if (dot == std::wstring::npos)
        {
            continue;
        }
        const std::wstring itemId = setting.key.substr(kPresetPrefix.size(), dot - kPresetPrefix.size());
        const auto mappedItem = itemIds.find(itemId);
        if (mappedItem == itemIds.end())
        {
            continue;
        }
        const std::wstring option = setting.key.substr(dot + 1);
        // Virtual set active values name zoom presets, which keep their ids.
        if (multilayer && option == L"active" && setting.value.kind == SettingValueKind::Text)
        {
            // For a multilayer source the active value is itself a preset's item id, so it must
            // follow the copy or the selection would name the old item. A value the map lacks
            // stays as it is.
            if (const auto mapped = itemIds.find(setting.value.textValue); mapped != itemIds.end())
            {
                setting.value.textValue = mapped->second;
            }
        }
        // The key is replaced in place, which is what keeps the settings in their order.
        setting.key = PresetOptionKey(mappedItem->second, option);
    }
}

} // namespace Orvex::Native::Core::VirtualSets
