// The preview guide exports: the sixteen guides read as one list and replaced in one
// change.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// An upper bound on what one call may carry, tested before the array is read: 64 guides pass and
// 65 are refused.
constexpr std::uint64_t kMaximumGuides = 64;
// Applies to the guide id and the color separately, and the limit itself is allowed: 256 units
// pass, 257 do not.
constexpr std::size_t kMaximumGuideTextUnits = 256;

// Everything one guide snapshot needs after the get export returns, held in a single heap object
// so that the dispose export can free it with one delete.
struct OwnedPreviewGuideSettings
{
    RuntimeAbiTextOwner texts;
    std::vector<PreviewGuideSettingState> guides;
    // The host's items pointer leads straight into this vector's buffer, so the vector must not
    // grow or shrink once the record has been filled.
    std::vector<OrvexRuntimePreviewGuideSettingView> views;
};

OrvexRuntimeStatus ContractFailure(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// Counts UTF-16 code units up to the terminating zero, so a character outside the basic plane
// counts as two. The text must not be null; the set export tests that before it calls this.
std::size_t Units(const char16_t* text) noexcept
{
    return std::char_traits<char16_t>::length(text);
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_get_preview_guide_settings_implementation(OrvexRuntimeHandle handle,
                                                             OrvexRuntimePreviewGuideSettingsSnapshot* snapshot)
{
    if (!IsEmptyRecordOfSize(snapshot))
    {
        return ContractFailure(L"Preview guide settings snapshot output did not match the G0 ABI contract.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   auto owner = std::make_unique<OwnedPreviewGuideSettings>();
                                   // A failed copy returns before the host's record is touched,
                                   // and the unique_ptr frees the half-built owner.
                                   if (RuntimeResult copied = session->CopyPreviewGuideSettings(owner->guides);
                                       copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   {
                                       // The views need text that lives as long as the record, so
                                       // the scope is opened on the owner's own store. It closes
                                       // at the end of this block, before the owner is handed
                                       // over.
                                       const RuntimeAbiTextScope scope(owner->texts);
                                       owner->views.reserve(owner->guides.size());
                                       for (const PreviewGuideSettingState& guide : owner->guides)
                                       {
                                           OrvexRuntimePreviewGuideSettingView view{};
                                           view.size = sizeof(view);
                                           view.guideId = MakeTextView(guide.id);
                                           view.enabled = guide.enabled ? 1 : 0;
                                           view.color = MakeTextView(guide.color);
                                           owner->views.push_back(view);
                                       }
                                   }
                                   OrvexRuntimePreviewGuideSettingsSnapshot filled{};
                                   filled.size = sizeof(filled);
                                   // The pointer is taken after the loop, when the vector has its
                                   // final buffer. An empty list is given as null with a count of
                                   // 0.
                                   filled.items = owner->views.empty() ? nullptr : owner->views.data();
                                   filled.count = owner->views.size();
                                   // Ownership leaves the unique_ptr only after the steps that can
                                   // throw. From here on the dispose export is what frees the
                                   // object.
                                   filled.owner = owner.release();
                                   *snapshot = filled;
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus
orvex_runtime_core_set_preview_guide_settings_implementation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimePreviewGuideSettingsArgs* args)
{
    // Unlike the core settings exports, this one refuses a count of 0, so the guides cannot be
    // replaced with an empty list.
    if (args == nullptr || args->size != sizeof(*args) || args->guides == nullptr || args->guideCount == 0 ||
        args->guideCount > kMaximumGuides || args->reserved1 != 0)
    {
        return ContractFailure(L"Preview guide settings arguments did not match the G0 ABI contract.");
    }
    // All items are checked before any is converted. If the third of sixteen is bad, nothing has
    // been allocated for the first two and the session is not called.
    for (std::uint64_t index = 0; index < args->guideCount; ++index)
    {
        const OrvexRuntimePreviewGuideSettingArg& guide = args->guides[index];
        // The null tests must stay ahead of the length tests, which read through both pointers.
        // Only 0 and 1 are accepted for enabled.
        if (guide.size != sizeof(guide) || guide.guideId == nullptr || guide.color == nullptr || guide.reserved2 != 0 ||
            guide.enabled > 1)
        {
            return ContractFailure(L"Preview guide setting item did not match the G0 ABI contract.");
        }
        if (Units(guide.guideId) > kMaximumGuideTextUnits || Units(guide.color) > kMaximumGuideTextUnits)
        {
            return ContractFailure(UiMessage(L"native.259c8ef115213e74.RuntimeAbi.context1"));
        }
    }
    // The host's texts are copied into strings of our own before the handle is resolved, so the
    // session call works on no host memory.
    std::vector<PreviewGuideSettingState> guides;
    guides.reserve(static_cast<std::size_t>(args->guideCount));
    for (std::uint64_t index = 0; index < args->guideCount; ++index)
    {
        const OrvexRuntimePreviewGuideSettingArg& guide = args->guides[index];
        guides.push_back({Abi::FromAbiText(guide.guideId), guide.enabled != 0, Abi::FromAbiText(guide.color)});
    }
    // The list is moved into the session as a whole, so the lambda may use it only once.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetPreviewGuideSettings(std::move(guides))); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_get_preview_guide_settings(
    OrvexRuntimeHandle runtime, OrvexRuntimePreviewGuideSettingsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_get_preview_guide_settings_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_preview_guide_settings_snapshot_dispose(OrvexRuntimePreviewGuideSettingsSnapshot* snapshot)
{
    // Must name the same type that the get export creates, since delete works through the cast to
    // it.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedPreviewGuideSettings>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_preview_guide_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimePreviewGuideSettingsArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_preview_guide_settings_implementation(runtime, args); });
}
