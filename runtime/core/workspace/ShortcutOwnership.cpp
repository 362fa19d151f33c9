/*
 * Shortcut bindings are judged against a snapshot: the records they refer to must exist there and
 * fit the binding's collection. BindingOwnership does this for one binding by splitting it into
 * key and value references and testing each by the rule for its key, and ValidateShortcutOwnership
 * turns the answer into a CoreResult. RebaseShortcutEdits compares the binding lists before and
 * after an edit and carries the difference into every undo and redo snapshot. It repeats the
 * ownership check for each snapshot, because a binding can hold in one and fail in another.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/shortcuts/ShortcutRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace Orvex::Native::Core
{
namespace
{

// Id and collection must match on the same row, so a row with the right id in another collection
// does not count.
template <typename Records> bool HasOwnRow(const Records& records, std::wstring_view id, std::wstring_view collectionId)
{
    return std::any_of(records.begin(), records.end(),
                       [&](const auto& row) { return row.id == id && row.collection_id == collectionId; });
}

// Serves the tables whose ownership is decided through the row's source instead of a collection
// id. The result points into records and is null when no row matches.
template <typename Records> const auto* FirstWithId(const Records& records, std::wstring_view id)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& row) { return row.id == id; });
    return found == records.end() ? nullptr : &*found;
}

// The returned view refers to text held by references, so that vector must outlive it. A key that
// is present with an empty value still counts as found; its value is judged later by
// ReferenceHolds.
std::optional<std::wstring_view> FirstReference(const std::vector<ShortcutEntityReference>& references,
                                                std::string_view key)
{
    for (const auto& [name, value] : references)
    {
        if (name == key)
        {
            return std::wstring_view(value);
        }
    }
    return std::nullopt;
}

bool HasPrefix(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.starts_with(prefix);
}

// The checks of one binding against one snapshot.
class BindingOwnership
{
public:
    BindingOwnership(const DomainSnapshot& snapshot, const ShortcutBindingRecord& binding)
        : snapshot_(snapshot), binding_(binding), collectionId_(binding.collectionId)
    {
    }

    // Tests the collection first, then the references a command cannot do without, then each
    // reference by itself. The middle part is needed because all_of is true for an empty list:
    // workspace.layout.select without a layoutId would otherwise pass.
    bool Holds() const
    {
        if (ShortcutRequiresCollection(binding_.commandId) && collectionId_.empty())
        {
            return false;
        }
        // A command that needs no collection may leave the id empty, but an id that is given must
        // name an existing collection in either case.
        if (!collectionId_.empty() && FindCollectionById(snapshot_, collectionId_) == nullptr)
        {
            return false;
        }
        const std::vector<ShortcutEntityReference> references = ShortcutEntityReferences(binding_);
        const std::wstring_view command = binding_.commandId;
        if (command == L"workspace.collection.select" && !FirstReference(references, "targetCollectionId"))
        {
            return false;
        }
        if ((command == L"workspace.layout.select" || HasPrefix(command, L"virtualCamera.")) &&
            !FirstReference(references, "layoutId"))
        {
            return false;
        }
        if (!OutputCommandHolds(references))
        {
            return false;
        }
        return std::all_of(references.begin(), references.end(),
                           [&](const ShortcutEntityReference& reference)
                           { return ReferenceHolds(reference.first, reference.second); });
    }

private:
    // Three command families need a layout and an output profile that go together; other commands
    // pass at once. Whether the two belong to the binding's collection is not tested here but in
    // the ReferenceHolds pass that follows.
    bool OutputCommandHolds(const std::vector<ShortcutEntityReference>& references) const
    {
        const std::wstring_view command = binding_.commandId;
        // The dot is part of the prefix, so a name such as "recordings.x" does not fall into this
        // family.
        const bool recording = HasPrefix(command, L"recording.");
        const bool stream = HasPrefix(command, L"stream.");
        if (!recording && !stream && !HasPrefix(command, L"externaloutput."))
        {
            return true;
        }
        const std::optional<std::wstring_view> layoutId = FirstReference(references, "layoutId");
        const std::optional<std::wstring_view> profileId = FirstReference(references, "outputProfileId");
        if (!layoutId || !profileId)
        {
            return false;
        }
        const LayoutRecord* layout = FindLayoutById(snapshot_, *layoutId);
        // The null test must stay first because the search reads through layout. A profile that
        // exists but is not among this layout's destinations is refused.
        if (layout == nullptr || std::find(layout->destination_profile_ids.begin(), layout->destination_profile_ids.end(),
                                           *profileId) == layout->destination_profile_ids.end())
        {
            return false;
        }
        // The destination list holds only ids, so a listed profile can still lack a record.
        const OutputProfileRecord* profile = FindOutputProfileById(snapshot_, *profileId);
        if (profile == nullptr)
        {
            return false;
        }
        constexpr auto kBroadcast = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
        constexpr auto kRecording = static_cast<std::int32_t>(OutputProfileKind::Recording);
        if (recording)
        {
            return profile->kind == kRecording;
        }
        if (stream)
        {
            return profile->kind == kBroadcast;
        }
        // Only externaloutput. commands get this far. They accept every kind except the two named
        // above, so a newly added kind is accepted here without further change.
        return profile->kind != kBroadcast && profile->kind != kRecording;
    }

    // A source that exists and, for a binding of a collection, is placed there.
    bool SourceHolds(std::wstring_view sourceId) const
    {
        if (FindSourceDefinition(snapshot_, sourceId) == nullptr)
        {
            return false;
        }
        // For a binding with a collection, existence is not enough: at least one item in a scene
        // of that collection must use the source. The source's own collection_id is not consulted,
        // so placement alone decides.
        return collectionId_.empty() ||
               std::any_of(snapshot_.scene_items.begin(), snapshot_.scene_items.end(),
                           [&](const SceneItemRecord& item) {
                               return item.source_id == sourceId &&
                                      SceneBelongsToCollection(snapshot_, item.scene_id, collectionId_);
                           });
    }

    bool ReferenceHolds(std::string_view key, std::wstring_view value) const
    {
        static constexpr std::array<std::string_view, 5> kSceneKeys = {"sceneId", "toSceneId", "itemSceneId",
                                                                      "fromSceneId", "beforeSceneId"};
        if (key == "targetCollectionId")
        {
            // The target may differ from the binding's own collection, so existence is all that is
            // asked.
            return FindCollectionById(snapshot_, value) != nullptr;
        }
        if (std::find(kSceneKeys.begin(), kSceneKeys.end(), key) != kSceneKeys.end())
        {
            return SceneBelongsToCollection(snapshot_, value, collectionId_);
        }
        if (key == "sceneItemId")
        {
            return SceneItemBelongsToCollection(snapshot_, value, collectionId_);
        }
        if (key == "sourceId" || key == "inputId")
        {
            return SourceHolds(value);
        }
        // The keys are narrow text and the donor lookup takes wide text. Copying character by
        // character is correct for ASCII keys like the ones compared here.
        std::wstring wideKey(key.begin(), key.end());
        // The lookup answers two questions at once: whether the key names a configured asset, and
        // which donor type its source must have. Keys without a donor go on to the tests below.
        if (const std::optional<ConfiguredAssetDonor> donor = ConfiguredAssetDonorType(wideKey))
        {
            return ConfiguredAssetSourceAvailableInCollection(snapshot_.source_definitions, value, collectionId_,
                                                              *donor);
        }
        if (key == "layoutId" || key == "feedLayoutId")
        {
            return HasOwnRow(snapshot_.layouts, value, collectionId_);
        }
        if (key == "autoSwitcherId")
        {
            return HasOwnRow(snapshot_.auto_switchers, value, collectionId_);
        }
        if (key == "transitionId")
        {
            return HasOwnRow(snapshot_.saved_scene_transitions, value, collectionId_);
        }
        if (key == "triggerId")
        {
            return HasOwnRow(snapshot_.triggers, value, collectionId_);
        }
        if (key == "multiviewId")
        {
            return HasOwnRow(snapshot_.multiviews, value, collectionId_);
        }
        if (key == "sceneGroupId")
        {
            return HasOwnRow(snapshot_.scene_groups, value, collectionId_);
        }
        if (key == "dynamicSourceGroupId")
        {
            return HasOwnRow(snapshot_.dynamic_source_groups, value, collectionId_);
        }
        if (key == "outputProfileId")
        {
            return HasOwnRow(snapshot_.output_profiles, value, collectionId_);
        }
        if (key == "ruleId")
        {
            return HasOwnRow(snapshot_.transition_board_rules, value, collectionId_);
        }
        if (key == "tabId" || key == "targetTabId")
        {
            return HasOwnRow(snapshot_.scene_tabs, value, collectionId_);
        }
        if (key == "contentGroupId")
        {
            // The group counts as owned when its source passes SourceHolds, so in a collection it
            // depends on where that source is placed. Dynamic items below follow the same rule.
            const DynamicContentGroupRecord* group = FirstWithId(snapshot_.dynamic_content_groups, value);
            return group != nullptr && SourceHolds(group->source_id);
        }
        if (key == "dynamicItemId")
        {
            const DynamicContentItemRecord* item = FirstWithId(snapshot_.dynamic_content_items, value);
            return item != nullptr && SourceHolds(item->source_id);
        }
        // A key without a branch above passes, so a new kind of reference is not checked until it
        // gets one.
        return true;
    }

    // The object borrows all three: the snapshot, the binding and a view of the binding's
    // collection id must outlive it.
    const DomainSnapshot& snapshot_;
    const ShortcutBindingRecord& binding_;
    std::wstring_view collectionId_;
};

} // namespace

// The snapshot is a parameter and not state_, which lets RebaseShortcutEdits test a binding
// against stored history.
CoreResult WorkspaceSession::ValidateShortcutOwnership(const DomainSnapshot& snapshot,
                                                       const ShortcutBindingRecord& binding)
{
    if (!BindingOwnership(snapshot, binding).Holds())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.534bb89061e5231a");
    }
    return CoreOk();
}

// Keeps undo and redo from bringing back old shortcuts, by giving each stored snapshot the same
// edit. The maps and lists below point into before and after, so neither may be a list inside one
// of the two stacks, which are changed while those pointers are in use.
void WorkspaceSession::RebaseShortcutEdits(const std::vector<ShortcutBindingRecord>& before,
                                           const std::vector<ShortcutBindingRecord>& after)
{
    const auto index = [](const std::vector<ShortcutBindingRecord>& bindings)
    {
        std::map<std::wstring_view, const ShortcutBindingRecord*> byId;
        for (const ShortcutBindingRecord& binding : bindings)
        {
            // emplace ignores an id it already holds, so of several bindings with one id the first
            // represents it.
            byId.emplace(binding.bindingId, &binding);
        }
        return byId;
    };
    const auto previous = index(before);
    const auto next = index(after);
    // A null value marks a removed binding; otherwise the pointer leads to its new version in
    // after. With before {1, 2, 3} and after {1, 2 changed, 4}, this map gets 2 with its new
    // record and 3 with null, and 4 goes to added.
    std::map<std::wstring_view, const ShortcutBindingRecord*> removedOrChanged;
    for (const auto& [id, record] : previous)
    {
        const auto found = next.find(id);
        if (found == next.end())
        {
            removedOrChanged.emplace(id, nullptr);
        }
        else if (!(*found->second == *record))
        {
            removedOrChanged.emplace(id, found->second);
        }
    }
    std::vector<const ShortcutBindingRecord*> added;
    for (const ShortcutBindingRecord& binding : after)
    {
        // Comparing addresses lets only the first of several new bindings with the same id
        // through, in line with the index. The call to at cannot throw, because next holds every
        // id of after.
        if (!previous.contains(binding.bindingId) && next.at(binding.bindingId) == &binding)
        {
            added.push_back(&binding);
        }
    }
    if (removedOrChanged.empty() && added.empty())
    {
        return;
    }
    // The comparison above reads only the parameters, so the lock is taken just for the history
    // stacks, and not at all when nothing changed.
    const StateLock lock(*this);
    for (std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
    {
        for (DomainSnapshot& snapshot : *stack)
        {
            std::vector<ShortcutBindingRecord>& bindings = snapshot.shortcut_bindings;
            // Drops removed bindings, and also changed ones whose new version does not hold in
            // this snapshot, for example because the layout it names is not in it. The old version
            // is not kept in that case.
            std::erase_if(bindings,
                          [&](const ShortcutBindingRecord& binding)
                          {
                              const auto edit = removedOrChanged.find(binding.bindingId);
                              return edit != removedOrChanged.end() &&
                                     (edit->second == nullptr ||
                                      ValidateShortcutOwnership(snapshot, *edit->second).Failed());
                          });
            for (ShortcutBindingRecord& binding : bindings)
            {
                if (const auto edit = removedOrChanged.find(binding.bindingId); edit != removedOrChanged.end())
                {
                    // The pointer cannot be null here, because the erase above took out every
                    // binding whose edit is a removal. The two passes must stay in this order.
                    binding = *edit->second;
                }
            }
            for (const ShortcutBindingRecord* binding : added)
            {
                // An added binding enters only those snapshots that contain what it refers to, so
                // the lists can differ from one snapshot to the next.
                if (ValidateShortcutOwnership(snapshot, *binding).Succeeded())
                {
                    bindings.push_back(*binding);
                }
            }
        }
    }
}

} // namespace Orvex::Native::Core
