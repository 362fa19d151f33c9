// The dynamic content exports: the content items of one dynamic source listed, added
// one by one or as a batch of files, changed, trimmed, deleted, activated or stepped
// through, moved, and sorted into groups. Records are checked here; what a source
// accepts is for the core to judge.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/DynamicContentItemView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Splits the host calls into thin guarded exports at the end and implementation functions that do
// the work. An implementation checks its record first, then resolves the handle, converts the
// host's texts into owned strings and passes them to a session method whose result becomes the
// status. The batch and group calls also walk their arrays before the handle is resolved, so one
// bad entry refuses the whole request before the session sees any of it. Only the snapshot gives
// memory to the host, held by an owner that its dispose export frees.
constexpr std::uint64_t kMaximumBatchFiles = 4096;
constexpr std::uint64_t kMaximumGroupItems = 10000;
// Compared with the length of the converted wide string, not with the incoming UTF-16 length; the
// two can differ where wchar_t is wider than 16 bits.
constexpr std::size_t kMaximumGroupItemIdUnits = 256;

// The views refer to strings kept in texts, so both must live and die together. The object sits on
// the heap and is handed over by pointer, which keeps those addresses fixed.
struct OwnedDynamicContent
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeDynamicContentItemView> views;
};

// Takes a message key, not a finished text; UiMessage supplies the wording. The status code is the
// same for each refusal made this way, so only the message tells the host which check failed.
OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// Looks at the first unit only, so a text of blanks counts as non-empty.
bool NonEmpty(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Null becomes an empty string, which lets the implementations pass optional texts such as a
// group's id and name without testing them. The text must end in a zero unit, as no length comes
// with it.
std::wstring Text(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

// Goes by the stated length, so the text needs no terminator. Null data with a non-zero length
// gives an empty string and not an error, so callers that need a text must test the result for
// empty.
std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    if (view.data == nullptr || view.length == 0)
    {
        return {};
    }
    return Abi::FromAbiText(std::u16string_view(view.data, static_cast<std::size_t>(view.length)));
}

// A null text gives the path for an empty string; text items reach the session this way when the
// host leaves out their path.
std::filesystem::path FilePath(const OrvexRuntimeChar16* text)
{
    return Core::Paths::FromWideText(Text(text));
}

} // namespace

// On success the snapshot is overwritten whole without a look at its old owner, so a filled one
// must be disposed before it is passed in again. On failure it keeps what it held.
OrvexRuntimeStatus
orvex_runtime_dynamic_content_get_snapshot_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeDynamicContentSnapshotArgs* args,
                                                          OrvexRuntimeDynamicContentSnapshot* snapshot)
{
    // Both null tests precede the size tests, which read through the pointers, and the sizes are
    // settled before any other field is read.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(*args) || snapshot->size != sizeof(*snapshot) ||
        !NonEmpty(args->sourceId) || args->reserved1 != 0)
    {
        return Refused(L"native.90113fdacf977852");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            std::vector<Core::DynamicContentItemRecord> items;
            if (RuntimeResult copied = session->CopyDynamicContentItems(Text(args->sourceId), items); copied.Failed())
            {
                return ToStatus(copied);
            }
            auto owner = std::make_unique<OwnedDynamicContent>();
            {
                // The scope must be open while the views are built, since it ties their texts to
                // the owner. It closes before the owner is released.
                const RuntimeAbiTextScope scope(owner->texts);
                owner->views.reserve(items.size());
                for (const Core::DynamicContentItemRecord& item : items)
                {
                    owner->views.push_back(ToDynamicContentItemView(item));
                }
            }
            OrvexRuntimeDynamicContentSnapshot filled{};
            filled.size = sizeof(filled);
            // An empty source is a success with a null pointer and a count of 0, so the host
            // should go by the count. The pointer is read after the last push_back and therefore
            // stays valid.
            filled.items = owner->views.empty() ? nullptr : owner->views.data();
            filled.itemCount = owner->views.size();
            // Released only once the views' address and count have been read through it. Until
            // this point an exception would still free the owner.
            filled.owner = owner.release();
            *snapshot = filled;
            return OkStatus();
        });
}

OrvexRuntimeStatus orvex_runtime_dynamic_content_add_item_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeDynamicContentAddArgs* args)
{
    // The kind decides which text is required: 1 needs textContent, 2 to 4 need contentPath. A
    // kind 3 request with only textContent is refused. The field that is not required is not
    // checked, but it is still passed on.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->sourceId) || args->contentKind < 1 ||
        args->contentKind > 4 || args->reserved2 != 0 ||
        (args->contentKind == 1 ? !NonEmpty(args->textContent) : !NonEmpty(args->contentPath)))
    {
        return Refused(L"native.292c5b5482560af2");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The session needs somewhere to put the new record, but the
                                   // host gets only the status; it has to take a new snapshot to
                                   // see the item.
                                   Core::DynamicContentItemRecord added;
                                   return ToStatus(session->AddDynamicContentItem(
                                       Text(args->sourceId), static_cast<std::int32_t>(args->contentKind),
                                       FilePath(args->contentPath), Text(args->textContent), added));
                               });
}

// Reports two counts through result and writes them only on success. Its size field is left as the
// host set it.
OrvexRuntimeStatus
orvex_runtime_dynamic_content_add_items_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeDynamicContentAddBatchArgs* args,
                                                       OrvexRuntimeDynamicContentAddBatchResult* result)
{
    // Kind 1 is excluded because a batch carries paths and no text. The count must be 1 to 4096,
    // and this is checked before it is used to reserve memory below.
    if (args == nullptr || result == nullptr || args->size != sizeof(*args) || result->size != sizeof(*result) ||
        !NonEmpty(args->sourceId) || args->contentKind < 2 || args->contentKind > 4 || args->paths == nullptr ||
        args->pathCount == 0 || args->pathCount > kMaximumBatchFiles || args->reserved2 != 0)
    {
        return Refused(L"native.4119e9d27078eaad");
    }
    std::vector<std::filesystem::path> files;
    files.reserve(static_cast<std::size_t>(args->pathCount));
    for (std::uint64_t index = 0; index < args->pathCount; ++index)
    {
        const OrvexRuntimeTextView& path = args->paths[index];
        // Each entry states its own size, and a mismatch gets a status of its own, so the host can
        // tell a layout mismatch from a bad value. The loop stops there, because entries of
        // another size would also put the later ones at the wrong offsets.
        if (path.size != sizeof(path))
        {
            return MakeStatus(ORVEX_RUNTIME_STATUS_NESTED_RECORD_SIZE,
                              L"Dynamic content path contract is incompatible.");
        }
        const std::wstring text = ViewText(path);
        // Null or zero-length paths end the whole call: if the fifth of ten is empty, none of the
        // ten is added.
        if (text.empty())
        {
            return Refused(L"native.b736a9885963fd6c");
        }
        files.push_back(Core::Paths::FromWideText(text));
    }
    // The list is captured by reference, which works because the callback's status is this call's
    // return value, so the callback has finished before files goes out of scope.
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::vector<Core::DynamicContentItemRecord> added;
                                   std::uint64_t skipped = 0;
                                   RuntimeResult done = session->AddDynamicContentItems(
                                       Text(args->sourceId), static_cast<std::int32_t>(args->contentKind), files, added,
                                       skipped, nullptr);
                                   if (done.Failed())
                                   {
                                       return ToStatus(done);
                                   }
                                   // Skipped files are reported beside an OK status, so a host
                                   // that looks at the status alone will not notice them.
                                   result->itemsAdded = added.size();
                                   result->filesSkipped = skipped;
                                   return OkStatus();
                               });
}

// The item is found by its id alone, with no source given. Only kinds 1 and 2 are accepted, so
// items of kinds 3 and 4 can be added through this interface but not changed by this call.
OrvexRuntimeStatus
orvex_runtime_dynamic_content_update_item_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeDynamicContentUpdateArgs* args)
{
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->itemId) || args->contentKind < 1 ||
        args->contentKind > 2 || args->reserved2 != 0 ||
        (args->contentKind == 1 ? !NonEmpty(args->textContent) : !NonEmpty(args->contentPath)))
    {
        return Refused(L"native.ced0ddb4e01f7c6b");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Receives the changed record and is then dropped; as with
                                   // adding, the host learns only whether the call succeeded.
                                   Core::DynamicContentItemRecord updated;
                                   return ToStatus(session->UpdateDynamicContentItem(
                                       Text(args->itemId), static_cast<std::int32_t>(args->contentKind),
                                       FilePath(args->contentPath), Text(args->textContent), updated));
                               });
}

// Points are signed nanoseconds and negatives are refused. In 0 with out 2'000'000'000 selects the
// first two seconds; 5 to 5 is refused as empty, and 5 to 0 is refused because an out point of 0
// has its special meaning only when the in point is 0 too. No upper limit is checked here, since
// the clip's length is not known at this point.
OrvexRuntimeStatus
orvex_runtime_dynamic_video_update_range_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeDynamicVideoRangeUpdateArgs* args)
{
    // Both 0 is the whole clip; any other range must be positive.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->itemId) || args->reserved1 != 0 ||
        args->inPointNanoseconds < 0 || args->outPointNanoseconds < 0 ||
        !((args->inPointNanoseconds == 0 && args->outPointNanoseconds == 0) ||
          args->outPointNanoseconds > args->inPointNanoseconds))
    {
        return Refused(L"native.627b6a1355602319");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Core::DynamicContentItemRecord updated;
            return ToStatus(session->UpdateDynamicVideoContentRange(Text(args->itemId), args->inPointNanoseconds,
                                                                    args->outPointNanoseconds, updated));
        });
}

// Like an update, a deletion names only the item, so no source id is checked or passed.
OrvexRuntimeStatus
orvex_runtime_dynamic_content_delete_item_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeDynamicContentDeleteArgs* args)
{
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->itemId) || args->reserved1 != 0)
    {
        return Refused(L"native.78e42b246d325541");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->DeleteDynamicContentItem(Text(args->itemId))); });
}

// Serves two requests through one record: with mode 0 it activates the named item, and with a
// direction bit it steps from the source's current position. The checks keep the two forms apart,
// so a request that mixes them is refused.
OrvexRuntimeStatus
orvex_runtime_dynamic_content_set_active_item_implementation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimeDynamicContentSetActiveArgs* args)
{
    constexpr std::uint32_t kForward = 1;
    constexpr std::uint32_t kBackward = 2;
    constexpr std::uint32_t kWrap = 4;
    // Allows only the three known bits and at most one direction. Mode 5 is forward with wrapping
    // and 6 is backward with wrapping, while 3 and 7 name both directions and fail. The item id
    // must be non-null even for a step, because its first unit is read below.
    const bool valid = args != nullptr && args->size == sizeof(*args) && NonEmpty(args->sourceId) &&
                       args->itemId != nullptr && args->mode <= 7 &&
                       (args->mode & (kForward | kBackward)) != (kForward | kBackward);
    // Testing valid first keeps a null args from being read. Mode 4 passes the line above but is
    // not a step, so the next check refuses it for being non-zero.
    const bool stepping = valid && (args->mode & (kForward | kBackward)) != 0;
    // A step names no item; wrapping alone is no step.
    if (!valid || (stepping && args->itemId[0] != 0) || (!stepping && args->mode != 0))
    {
        return Refused(L"native.e162a29e64aed4d4");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   const std::wstring sourceId = Text(args->sourceId);
                                   // Exactly one direction bit is set here, so a single flag is
                                   // enough: mode 6 gives forward false and wrap true.
                                   if (stepping)
                                   {
                                       return ToStatus(session->StepDynamicContentItem(
                                           sourceId, (args->mode & kForward) != 0, (args->mode & kWrap) != 0));
                                   }
                                   // The id may be empty here, as the checks ask only for a
                                   // non-null pointer; the session then receives an empty id.
                                   return ToStatus(session->SetDynamicContentItemActive(sourceId, Text(args->itemId)));
                               });
}

OrvexRuntimeStatus
orvex_runtime_dynamic_content_reorder_item_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeDynamicContentReorderArgs* args)
{
    // All three ids are required, and placement must be 1 or 2 and is passed on unchanged. Whether
    // the item and its target differ is not tested here.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->sourceId) || !NonEmpty(args->itemId) ||
        !NonEmpty(args->targetItemId) || (args->placement != 1 && args->placement != 2) || args->reserved1 != 0)
    {
        return Refused(L"native.86ce341290b6ae38");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(
                                       session->ReorderDynamicContentItem(Text(args->sourceId), Text(args->itemId),
                                                                          Text(args->targetItemId), args->placement));
                               });
}

// One record serves four operations, so the checks cover only what holds for all of them. The
// group id and name may be null and then arrive as empty strings; which of them an operation needs
// is left to the session.
OrvexRuntimeStatus
orvex_runtime_dynamic_content_mutate_group_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeDynamicContentGroupArgs* args)
{
    // A count of 0 is valid and may come with a null array, while a count of 1 with a null array
    // is refused before the loop would read it.
    if (args == nullptr || args->size != sizeof(*args) || args->operation < 1 || args->operation > 4 ||
        !NonEmpty(args->sourceId) || args->itemIdCount > kMaximumGroupItems ||
        (args->itemIdCount != 0 && args->itemIds == nullptr))
    {
        return Refused(L"dynamic.group.request.invalid");
    }
    std::vector<std::wstring> itemIds;
    itemIds.reserve(static_cast<std::size_t>(args->itemIdCount));
    for (std::uint64_t index = 0; index < args->itemIdCount; ++index)
    {
        const OrvexRuntimeTextView& view = args->itemIds[index];
        // In contrast to the batch of files, a wrong entry size here is an ordinary invalid
        // argument, with the same message as a bad id.
        if (view.size != sizeof(view))
        {
            return Refused(L"dynamic.group.request.itemInvalid");
        }
        std::wstring id = ViewText(view);
        // An id of 256 wide characters passes and one of 257 is refused, as is an empty one.
        // Repeated ids are not filtered out and reach the session in the order given.
        if (id.empty() || id.size() > kMaximumGroupItemIdUnits)
        {
            return Refused(L"dynamic.group.request.itemInvalid");
        }
        itemIds.push_back(std::move(id));
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            return ToStatus(session->MutateDynamicContentGroup(
                args->operation, Text(args->sourceId), Text(args->groupId), Text(args->groupName), itemIds, {}, false));
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The guard wraps the whole implementation, checks included, because text conversion and growing
// vectors can throw, and a C++ exception must not unwind into a caller that uses the C interface.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_content_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentSnapshotArgs* args,
    OrvexRuntimeDynamicContentSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_content_get_snapshot_implementation(runtime, args, snapshot); });
}

// There is no status to return, so this uses the void guard. The owner type must match the one the
// snapshot call released, as it selects the destructor.
extern "C" ORVEX_EXPORT void
orvex_runtime_dynamic_content_snapshot_dispose(OrvexRuntimeDynamicContentSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedDynamicContent>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_dynamic_content_add_item(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentAddArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_content_add_item_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_dynamic_content_add_items(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentAddBatchArgs* args,
                                        OrvexRuntimeDynamicContentAddBatchResult* result)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_dynamic_content_add_items_implementation(runtime, args, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_dynamic_content_update_item(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentUpdateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_content_update_item_implementation(runtime, args); });
}

// Trimming has its own export because the general update record carries a kind, a path and a text,
// but no range.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_video_update_range(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicVideoRangeUpdateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_video_update_range_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_dynamic_content_delete_item(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentDeleteArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_content_delete_item_implementation(runtime, args); });
}

// Both activating and stepping enter here; the implementation tells them apart by the mode.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_content_set_active_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentSetActiveArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_dynamic_content_set_active_item_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_content_reorder_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentReorderArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_content_reorder_item_implementation(runtime, args); });
}

// The host chooses among the four group operations by a number in the record, so a new operation
// needs a wider range check in the implementation but no new export.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_dynamic_content_mutate_group(OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicContentGroupArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_content_mutate_group_implementation(runtime, args); });
}
