/*
 * Adds, changes, deletes, activates and reorders the content items of dynamic sources, and keeps a
 * source's settings in step with its active item. Single edits run through RunEdit, while the
 * batch add takes the lock itself and sets up a DomainMutationGuard for the final insertion. What
 * concerns an active item passes through ApplyDynamicContentToSourceSettings, with a null item
 * when none is active any longer. Several helpers hand out pointers into `state_`, which are good
 * only until the item list grows or shrinks. Edits that change something end with ValidateState.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Both limits refuse a longer list as a whole; it is not cut short.
constexpr std::size_t kBatchLimit = 4096;
constexpr std::size_t kDeleteLimit = 10000;

bool IsDynamicSourceType(std::uint32_t type) noexcept
{
    return type == SourceTypeValue(SourceType::DynamicText) || type == SourceTypeValue(SourceType::DynamicMedia);
}

// Null when no item has the id. The pointer leads into the given snapshot, so writing through it
// changes the live state when `state_` was passed.
DynamicContentItemRecord* FindItem(DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.dynamic_content_items.begin(), snapshot.dynamic_content_items.end(),
                                    [&](const DynamicContentItemRecord& item) { return item.id == id; });
    return found == snapshot.dynamic_content_items.end() ? nullptr : &*found;
}

// With the id as tie-break, two items that share a display order still have one fixed sequence.
bool ByOrderThenId(const DynamicContentItemRecord* left, const DynamicContentItemRecord* right)
{
    return left->display_order != right->display_order ? left->display_order < right->display_order
                                                       : left->id < right->id;
}

// The source's items in list order.
std::vector<DynamicContentItemRecord*> SourceItemsInOrder(DomainSnapshot& snapshot, std::wstring_view sourceId)
{
    // Pointers and not copies, so that callers can renumber the stored items through them. Sorting
    // moves the pointers alone; the storage order stays.
    std::vector<DynamicContentItemRecord*> items;
    for (DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        if (item.source_id == sourceId)
        {
            items.push_back(&item);
        }
    }
    std::sort(items.begin(), items.end(), ByOrderThenId);
    return items;
}

// One past the highest order in use, not the number of items: orders 0, 1 and 5 give 6, and a
// source without items gives 0.
std::int64_t NextDisplayOrder(const DomainSnapshot& snapshot, std::wstring_view sourceId)
{
    std::int64_t next = 0;
    for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        if (item.source_id == sourceId)
        {
            next = std::max(next, item.display_order + 1);
        }
    }
    return next;
}

// Whether an item of the source other than `exceptId` holds the same content.
const DynamicContentItemRecord* FindSameContent(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                                std::int32_t kind, std::wstring_view path, std::wstring_view text,
                                                std::wstring_view exceptId)
{
    // Text must match exactly, while paths are compared through SameFilePathText. An edit passes
    // its own id as `exceptId` so that it does not find itself; an add passes an empty one.
    for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        if (item.id != exceptId && item.source_id == sourceId && item.content_kind == kind &&
            item.text_content == text && Paths::SameFilePathText(item.content_path, path))
        {
            return &item;
        }
    }
    return nullptr;
}

// The validated payload as an item stores it: the text as given for texts, the normal
// absolute path for files.
CoreResult StoredPayload(std::int32_t kind, const std::filesystem::path& path, std::wstring_view text,
                         std::wstring& storedPath, std::wstring& storedText)
{
    CoreResult result = ValidateDynamicContentPayload(kind, path, text, storedPath);
    if (result.Failed())
    {
        return result;
    }
    // Dropping the text for file kinds keeps a stray text from making two items of the same file
    // look different to FindSameContent.
    storedText = kind == kDynamicContentText ? std::wstring(text) : std::wstring();
    return CoreOk();
}

// A null flag means that the caller cannot cancel. The acquire load makes visible what the
// cancelling thread wrote before a release store to the flag.
bool Cancelled(const std::atomic<bool>* cancel) noexcept
{
    return cancel != nullptr && cancel->load(std::memory_order_acquire);
}

// The (device, file) identity of a path, when it can be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(std::wstring_view path)
{
    // Two paths with the same pair name the same file, which a comparison of texts cannot show for
    // hard links. The batch add treats a missing identity in two ways: for an existing item it is
    // passed over, for a new file it ends the batch.
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    if (!::Orvex::Platform::Foundation::ReadFileIdentity(Paths::FromWideText(path), device, file).succeeded)
    {
        return std::nullopt;
    }
    return std::pair{device, file};
}

// The kind a batch file becomes: the requested one, or by extension for image-or-video.
std::int32_t BatchItemKind(std::int32_t requested, std::wstring_view path)
{
    if (requested != kDynamicContentImageOrVideo)
    {
        return requested;
    }
    // A path without an image extension is called a video with no further test; the payload check
    // for that kind then decides about it.
    return IsDynamicContentPathExtensionAllowed(kDynamicContentImage, path) ? kDynamicContentImage
                                                                             : kDynamicContentVideo;
}

} // namespace

// Adding content that the source already has is a success: `item` receives the existing record and
// the state stays as it is, so a caller cannot take the returned id for a new one.
CoreResult WorkspaceSession::AddDynamicContentItem(std::wstring_view sourceId, std::int32_t kind,
                                                   const std::filesystem::path& path, std::wstring_view text,
                                                   DynamicContentItemRecord& item)
{
    // Cleared up front, so that a failed add leaves an empty record and not the one from an
    // earlier call.
    item = {};
    return RunEdit([&] {
        if (CoreResult result = ValidateDynamicContentSource(state_, sourceId, kind); result.Failed())
        {
            return result;
        }
        std::wstring storedPath;
        std::wstring storedText;
        if (CoreResult result = StoredPayload(kind, path, text, storedPath, storedText); result.Failed())
        {
            return result;
        }
        // Comes after StoredPayload because existing items hold the stored form; comparing the
        // path as given could miss a match.
        if (const DynamicContentItemRecord* existing =
                FindSameContent(state_, sourceId, kind, storedPath, storedText, {}))
        {
            item = *existing;
            return CoreOk();
        }
        DynamicContentItemRecord record;
        record.id = NewDomainId(L"dci");
        if (record.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.afeadd9e6702e447");
        }
        record.source_id = std::wstring(sourceId);
        record.content_kind = kind;
        record.content_path = std::move(storedPath);
        record.text_content = std::move(storedText);
        record.display_order = NextDisplayOrder(state_, sourceId);
        record.dynamic_content_created_utc = UtcTimestampNow();
        // Copied and not read from the clock again, so a new item starts with two equal stamps.
        record.dynamic_content_updated_utc = record.dynamic_content_created_utc;
        state_.dynamic_content_items.push_back(record);
        CoreResult result = ValidateState();
        // `record` is still whole because the list took a copy. The caller receives it only once
        // the state has passed validation.
        if (result.Succeeded())
        {
            item = std::move(record);
        }
        return result;
    });
}

// Works in three stages under one lock: it gathers the files the source already has, checks and
// normalizes the batch, then builds and inserts the records. The state is not touched before the
// last stage, so a refused file or a cancel leaves nothing to undo. One unacceptable file refuses
// the whole batch, whereas a duplicate is just counted.
CoreResult WorkspaceSession::AddDynamicContentItems(std::wstring_view sourceId, std::int32_t kind,
                                                    const std::vector<std::filesystem::path>& paths,
                                                    std::vector<DynamicContentItemRecord>& items,
                                                    std::uint64_t& duplicates, const std::atomic<bool>* cancel)
{
    items.clear();
    duplicates = 0;
    const StateLock lock(*this);
    // Texts have no batch form. The mixed kind is valid as a request only; BatchItemKind turns it
    // into image or video for each file before it is stored.
    if (kind != kDynamicContentImage && kind != kDynamicContentVideo && kind != kDynamicContentImageOrVideo)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f936b2f81cac0a09");
    }
    if (paths.empty() || paths.size() > kBatchLimit)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.876f93f3c666a3f0");
    }
    if (CoreResult result = ValidateDynamicContentSource(state_, sourceId, kind); result.Failed())
    {
        return result;
    }

    // One status query per file and set look-ups find a file the source already has, under
    // any path naming it (a hard link, a parent step), or one the batch names twice.
    std::set<std::pair<std::uint64_t, std::uint64_t>> identities;
    std::unordered_set<std::wstring> pathTexts;
    for (const DynamicContentItemRecord& existing : state_.dynamic_content_items)
    {
        // A batch of one kind is compared with the source's items of that kind. The mixed kind is
        // compared with all items of the source, because its files can become either kind.
        if (existing.source_id != sourceId || (kind != kDynamicContentImageOrVideo && existing.content_kind != kind))
        {
            continue;
        }
        if (Cancelled(cancel))
        {
            // A cancel is not a failure: the result is a success with `items` empty and
            // `duplicates` still 0. The caller learns from its own flag that the batch was cut
            // off.
            return CoreOk();
        }
        // The text is recorded even when the identity cannot be read, for example because the file
        // is gone, so the item still takes part in the comparison.
        pathTexts.insert(existing.content_path);
        if (const auto identity = FileIdentity(existing.content_path))
        {
            identities.insert(*identity);
        }
    }

    std::vector<std::pair<std::int32_t, std::wstring>> accepted;
    accepted.reserve(paths.size());
    std::uint64_t skipped = 0;
    for (const std::filesystem::path& path : paths)
    {
        if (Cancelled(cancel))
        {
            return CoreOk();
        }
        std::wstring given;
        try
        {
            given = Paths::ToWideText(path);
        }
        catch (const std::invalid_argument&)
        {
            // Not a text; the payload check below refuses it as a missing file.
        }
        const std::int32_t itemKind = BatchItemKind(kind, given);
        std::wstring normalized;
        // Batch files carry no text, hence the empty one. The check also fills `normalized`, the
        // form in which the path is compared and stored.
        if (CoreResult result = ValidateDynamicContentPayload(itemKind, path, L"", normalized); result.Failed())
        {
            return result;
        }
        const auto identity = FileIdentity(normalized);
        // Without an identity, a hard link to a file already accepted could not be recognized, so
        // the batch ends here.
        if (!identity)
        {
            return Localization::Failure(CoreErrorCode::StorageFailed,
                                         L"native.63811762411ba4c1.WorkspaceSession.context1");
        }
        // Each insert tests and records in one step, so later files are compared with earlier ones
        // of the batch too. For a.png, a hard link to it and a.png again, the first is new to both
        // sets and the other two meet a known identity: one file is accepted and two are skipped.
        if (!identities.insert(*identity).second || !pathTexts.insert(normalized).second)
        {
            ++skipped;
            continue;
        }
        accepted.emplace_back(itemKind, std::move(normalized));
    }

    // Read once and counted up below, which works because the lock is held and nothing is inserted
    // meanwhile. With a highest order of 4, three accepted files get 5, 6 and 7 in the sequence
    // given.
    std::int64_t order = NextDisplayOrder(state_, sourceId);
    // One stamp for the batch, so that its items share the same creation time.
    const std::wstring stamp = UtcTimestampNow();
    std::vector<DynamicContentItemRecord> made;
    made.reserve(accepted.size());
    for (auto& [itemKind, normalized] : accepted)
    {
        DynamicContentItemRecord record;
        record.id = NewDomainId(L"dci");
        if (record.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.WorkspaceSession.c16f63a11f9d");
        }
        record.source_id = std::wstring(sourceId);
        record.content_kind = itemKind;
        record.content_path = std::move(normalized);
        record.display_order = order++;
        record.dynamic_content_created_utc = stamp;
        record.dynamic_content_updated_utc = stamp;
        made.push_back(std::move(record));
    }
    // Set only after the records are built; a failure or cancel further up therefore reports 0.
    duplicates = skipped;
    // The last point at which a cancel is heeded. A batch of nothing but duplicates ends here too,
    // as a success without a change.
    if (made.empty() || Cancelled(cancel))
    {
        return CoreOk();
    }

    // Set up this late because the guard copies the whole snapshot, a cost that refused, cancelled
    // and empty batches are spared. If validation fails, the early return below lets its
    // destructor put the copy back.
    DomainMutationGuard guard(state_);
    // Inserted as copies, because `made` itself goes to the caller after the commit.
    state_.dynamic_content_items.insert(state_.dynamic_content_items.end(), made.begin(), made.end());
    CoreResult result = ValidateState();
    if (result.Failed())
    {
        return result;
    }
    // Has to come after the validation and before the return; without it the destructor would undo
    // the insertion even on success.
    guard.Commit();
    items = std::move(made);
    return result;
}

// Changes the text or file of an item, but neither its kind nor its place in the list. Content
// that another item of the source already holds is a failure here, unlike in
// AddDynamicContentItem, because the edit would leave two equal items.
CoreResult WorkspaceSession::UpdateDynamicContentItem(std::wstring_view itemId, std::int32_t kind,
                                                      const std::filesystem::path& path, std::wstring_view text,
                                                      DynamicContentItemRecord& item)
{
    item = {};
    return RunEdit([&] {
        DynamicContentItemRecord* target = FindItem(state_, itemId);
        if (target == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.c9f7ddf0ef53c93d");
        }
        if (kind != target->content_kind)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.fed1c9084169fa59");
        }
        // `kind` equals the item's own kind at this point, so this turns away video items; what
        // can be edited on those is the range, through UpdateDynamicVideoContentRange.
        if (kind != kDynamicContentText && kind != kDynamicContentImage)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.b76e0d02069c22c7");
        }
        if (CoreResult result = ValidateDynamicContentItem(state_, *target); result.Failed())
        {
            return result;
        }
        std::wstring storedPath;
        std::wstring storedText;
        if (CoreResult result = StoredPayload(kind, path, text, storedPath, storedText); result.Failed())
        {
            return result;
        }
        // The item's own id is left out of the search, so saving unchanged content succeeds and
        // renews the update stamp.
        if (FindSameContent(state_, target->source_id, kind, storedPath, storedText, target->id) != nullptr)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.6fa03e1b89a0ad63");
        }
        target->content_path = std::move(storedPath);
        target->text_content = std::move(storedText);
        return FinishDynamicContentItemEditLocked(*target, L"native.WorkspaceSession.918a7d399cef", item);
    });
}

CoreResult WorkspaceSession::UpdateDynamicVideoContentRange(std::wstring_view itemId, std::int64_t inPoint,
                                                            std::int64_t outPoint, DynamicContentItemRecord& item)
{
    item = {};
    return RunEdit([&] {
        DynamicContentItemRecord* target = FindItem(state_, itemId);
        if (target == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.f2cbffae88d9");
        }
        if (target->content_kind != kDynamicContentVideo)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.b84e47900c79");
        }
        // An end of 0 is accepted only with a start of 0; otherwise the start must lie before the
        // end. So 0/0 and 2000000000/5000000000 pass, while 5/5, 5/0 and negative values are
        // refused.
        const bool rangeValid = inPoint >= 0 && outPoint >= 0 && (outPoint == 0 ? inPoint == 0 : inPoint < outPoint);
        if (!rangeValid)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.da85c0dde1e8");
        }
        target->video_in_point_nanoseconds = inPoint;
        target->video_out_point_nanoseconds = outPoint;
        return FinishDynamicContentItemEditLocked(*target, L"native.WorkspaceSession.9a1ddd5a3c1b", item);
    });
}

// The last step shared by the content edit and the range edit. It expects the lock to be held and
// `target` to be the stored record with its new values already in place. `missingSourceKey` lets
// each caller report a missing source with its own text.
CoreResult WorkspaceSession::FinishDynamicContentItemEditLocked(DynamicContentItemRecord& target,
                                                               const wchar_t* missingSourceKey,
                                                               DynamicContentItemRecord& item)
{
    target.dynamic_content_updated_utc = UtcTimestampNow();
    // The source's settings follow the active item, so an edit of an inactive one does not concern
    // them. This must come after the field changes, or the settings would keep the old content.
    if (target.is_active_for_source)
    {
        SourceDefinitionRecord* source = FindSource(target.source_id);
        if (source == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, missingSourceKey);
        }
        if (CoreResult result = ApplyDynamicContentToSourceSettings(*source, &target); result.Failed())
        {
            return result;
        }
    }
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        // Filled only after validation; on a failure the caller keeps the empty record set at the
        // start of the edit.
        item = target;
    }
    return result;
}

// Passed on as a list of one, so a single deletion has the same checks and clean-up. An empty id
// is refused there.
CoreResult WorkspaceSession::DeleteDynamicContentItem(std::wstring_view itemId)
{
    return DeleteDynamicContentItems({std::wstring(itemId)});
}

// Runs in passes whose order matters. The first checks the items and notes their sources, the
// second takes active items out of the source settings, and after that the records are erased and
// the remaining items renumbered.
CoreResult WorkspaceSession::DeleteDynamicContentItems(const std::vector<std::wstring>& itemIds)
{
    return RunEdit([&] {
        if (itemIds.empty() || itemIds.size() > kDeleteLimit)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f0767b8a675de122");
        }
        // Views into the caller's list and not into the items, so they stay good through the
        // erasures below.
        std::unordered_set<std::wstring_view> listed;
        listed.reserve(itemIds.size());
        for (const std::wstring& id : itemIds)
        {
            // A repeated id is refused because the count further down relies on distinct ids: {a,
            // a} would find one item for two entries.
            if (id.empty() || !listed.insert(id).second)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.269971e3e734eaad");
            }
        }
        // Noted now, because the items' `source_id` is gone after the erasure. Each source is
        // entered once, so it is renumbered once.
        std::vector<std::wstring> sources;
        std::size_t found = 0;
        for (const DynamicContentItemRecord& item : state_.dynamic_content_items)
        {
            if (!listed.contains(item.id))
            {
                continue;
            }
            if (CoreResult result = ValidateDynamicContentItem(state_, item); result.Failed())
            {
                return result;
            }
            ++found;
            if (std::find(sources.begin(), sources.end(), item.source_id) == sources.end())
            {
                sources.push_back(item.source_id);
            }
        }
        // With distinct ids, a smaller count means that some id names no item.
        if (found != itemIds.size())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.b5261a9989559a2c");
        }
        for (const DynamicContentItemRecord& item : state_.dynamic_content_items)
        {
            // Has to run before the erasure, which takes the active flags away along with the
            // items. No other item is activated in place of a deleted one; the source is given a
            // null item.
            if (!listed.contains(item.id) || !item.is_active_for_source)
            {
                continue;
            }
            SourceDefinitionRecord* source = FindSource(item.source_id);
            if (source == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.86a443f9e0465875");
            }
            if (CoreResult result = ApplyDynamicContentToSourceSettings(*source, nullptr); result.Failed())
            {
                return result;
            }
        }
        // Field values and content states refer to an item by its id, so they go with it and none
        // is left for an item that no longer exists.
        std::erase_if(state_.dynamic_media_template_field_values,
                      [&](const auto& value) { return listed.contains(value.content_item_id); });
        std::erase_if(state_.dynamic_media_template_content_states,
                      [&](const auto& value) { return listed.contains(value.content_item_id); });
        std::erase_if(state_.dynamic_content_items, [&](const auto& item) { return listed.contains(item.id); });
        for (const std::wstring& sourceId : sources)
        {
            std::int64_t position = 0;
            // Closes the gaps: orders 0, 1, 2, 3 without 1 leave 0, 2, 3, which become 0, 1, 2.
            // The pointers are gathered after the erasure, as that moves records within the list.
            // The update stamps stay as they are.
            for (DynamicContentItemRecord* item : SourceItemsInOrder(state_, sourceId))
            {
                item->display_order = position++;
            }
        }
        return ValidateState();
    });
}

// Makes one item the active one of its source, or none when `itemId` is empty. The flags are set
// first, then the source settings are brought in line, and last the scene items of the source's
// group are switched.
CoreResult WorkspaceSession::SetDynamicContentItemActive(std::wstring_view sourceId, std::wstring_view itemId)
{
    return RunEdit([&] {
        SourceDefinitionRecord* source = FindSource(sourceId);
        if (source == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.1f94236750a0");
        }
        if (!IsDynamicSourceType(source->source_type_value))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.706ab174a963");
        }
        const DynamicContentItemRecord* selected = nullptr;
        if (!itemId.empty())
        {
            // Both the source and the item must match, so an item of another source counts as not
            // found and cannot become this source's content.
            const auto found =
                std::find_if(state_.dynamic_content_items.begin(), state_.dynamic_content_items.end(),
                             [&](const auto& item) { return item.source_id == sourceId && item.id == itemId; });
            if (found == state_.dynamic_content_items.end())
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.c7d0b2a25f15");
            }
            if (CoreResult result = ValidateDynamicContentItem(state_, *found); result.Failed())
            {
                return result;
            }
            selected = &*found;
        }
        const std::wstring stamp = UtcTimestampNow();
        for (DynamicContentItemRecord& item : state_.dynamic_content_items)
        {
            // Compares addresses, so at most one item of the source ends up active, and with a
            // null `selected` none does. Only flags that change get a new stamp: switching from B
            // to C stamps these two and leaves an inactive A alone.
            const bool active = &item == selected;
            if (item.source_id == sourceId && item.is_active_for_source != active)
            {
                item.is_active_for_source = active;
                item.dynamic_content_updated_utc = stamp;
            }
        }
        if (CoreResult result = ApplyDynamicContentToSourceSettings(*source, selected); result.Failed())
        {
            return result;
        }
        // Clearing a source leaves the enabled flags of scene items as they are; only an
        // activation brings in the group.
        if (selected != nullptr)
        {
            ApplyActivatedSourceGroupLocked(*source);
        }
        return ValidateState();
    });
}

// Sets the enabled flags of scene items whose dynamic sources share the activated source's group
// name; the caller holds the lock. Membership comes from the `group` setting of each source, but
// the behavior is looked up in the scene's collection, so one name can act differently in scenes
// of two collections.
void WorkspaceSession::ApplyActivatedSourceGroupLocked(const SourceDefinitionRecord& activated)
{
    // Used for the activated source and for each candidate, so that both names are compared in the
    // same normalized form.
    const auto groupName = [](const SourceDefinitionRecord& source) {
        return NormalizeDynamicSourceGroupName(SourceSettingText(source.settings, L"group"));
    };
    const std::wstring name = groupName(activated);
    for (const SceneRecord& scene : state_.scenes)
    {
        // A scene that does not place the activated source is left alone, even if it holds other
        // members of the group.
        const bool showsSource = std::any_of(state_.scene_items.begin(), state_.scene_items.end(), [&](const auto& item) {
            return item.scene_id == scene.id && item.source_id == activated.id;
        });
        if (!showsSource)
        {
            continue;
        }
        const auto group = std::find_if(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                                        [&](const DynamicSourceGroupRecord& candidate) {
                                            return candidate.collection_id == scene.collection_id &&
                                                   EqualIgnoreCase(candidate.name, name);
                                        });
        // With no record of that group in the scene's collection, or with behavior 0, the flags of
        // this scene stay as they are.
        if (group == state_.dynamic_source_groups.end() || group->behavior == 0)
        {
            continue;
        }
        for (SceneItemRecord& item : state_.scene_items)
        {
            if (item.scene_id != scene.id)
            {
                continue;
            }
            const SourceDefinitionRecord* member = FindSourceDefinition(state_, item.source_id);
            if (member == nullptr || !IsDynamicSourceType(member->source_type_value) ||
                !EqualIgnoreCase(groupName(*member), name))
            {
                continue;
            }
            // Behavior 2 enables each member, and another non-zero value leaves only the activated
            // source on. With members X, Y and Z in the scene and Y activated, 2 turns on all
            // three, while the other case turns Y on and X and Z off.
            item.is_enabled = group->behavior == 2 || item.source_id == activated.id;
        }
    }
}

CoreResult WorkspaceSession::ReorderDynamicContentItem(std::wstring_view sourceId, std::wstring_view itemId,
                                                       std::wstring_view targetItemId,
                                                       ScenePanelDropPlacement placement)
{
    return RunEdit([&] {
        if (itemId.empty() || targetItemId.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.12cb3da11ad176f9");
        }
        if (placement != kScenePanelDropBefore && placement != kScenePanelDropAfter)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.5b5c991fd6532963");
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, sourceId);
        if (source == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.44878c645458");
        }
        if (!IsDynamicSourceType(source->source_type_value))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.df79b9a5bb2a");
        }
        // Dropping an item on itself succeeds without a change. The case has to be caught here,
        // because the item is taken out of the list below and could not be found again as the
        // target.
        if (itemId == targetItemId)
        {
            return CoreOk();
        }
        std::vector<DynamicContentItemRecord*> list = SourceItemsInOrder(state_, sourceId);
        // Searches `list` as it stands at the time of the call, so it can be used again after the
        // erase.
        const auto position = [&](std::wstring_view id) {
            return std::find_if(list.begin(), list.end(), [&](const auto* item) { return item->id == id; });
        };
        const auto moved = position(itemId);
        // Both items must belong to this source, which rules out a drop onto another source's
        // list.
        if (moved == list.end() || position(targetItemId) == list.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.a2d63139c4ac");
        }
        // Keeps the pointer to the record, since the erase invalidates `moved`. The record stays
        // in `state_`; only the working list changes.
        DynamicContentItemRecord* item = *moved;
        list.erase(moved);
        // Searched again because the erase shifts the entries. Moving A after C in A, B, C, D
        // leaves B, C, D, and inserting behind C gives B, C, A, D. If the target is the last
        // entry, std::next gives the end and the item is appended.
        auto target = position(targetItemId);
        list.insert(placement == kScenePanelDropBefore ? target : std::next(target), item);
        const std::wstring stamp = UtcTimestampNow();
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            // Numbers the list from 0, which also removes older gaps. Only items whose number
            // changes get the new stamp: after the move of A behind C, these are B, C and A, while
            // D keeps 3.
            if (list[i]->display_order != static_cast<std::int64_t>(i))
            {
                list[i]->display_order = static_cast<std::int64_t>(i);
                list[i]->dynamic_content_updated_utc = stamp;
            }
        }
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
