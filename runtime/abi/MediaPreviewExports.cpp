// The media preview, source provider preview and poster frame exports: each checks its record and
// converts its settings before it resolves the runtime handle.

#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/media_previews.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditSourceSettings.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

using Orvex::Native::Abi::FromAbiText;

namespace
{

// Turns flat calls about previews and poster frames into calls on the ApplicationSession behind a
// runtime handle. Each export runs inside GuardStatusExport and keeps one order: check the
// argument record, copy the source settings if the record has them, then resolve the handle and
// call the session. A bad record is therefore refused before the handle is looked at. Provider
// open and update share OpenOrUpdate and part only at the refusal text and the session call.
// Nothing is kept here between calls; the previewId text in each record names the preview.
bool IsEmptyText(const OrvexRuntimeChar16* text) noexcept
{
    return text == nullptr || text[0] == 0;
}

// A null text and an empty one both reach the session as an empty string, so the session cannot
// tell an absent field from a blank one.
std::wstring OptionalText(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::wstring() : FromAbiText(text);
}

// The order of the tests matters: null first, then the size, and only then the fields. The size
// must match exactly, so a caller built against another record layout is refused before its texts
// are read. Any set flag bit is refused too. The display name, edited source id and source kind
// are not judged here.
bool OpenArgsInContract(const OrvexRuntimeSourceProviderPreviewOpenArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeSourceProviderPreviewOpenArgs) &&
           !IsEmptyText(args->previewId) && !IsEmptyText(args->providerKey) && args->flags == 0;
}

// Picks the refusal text and the session method in OpenOrUpdate; the checks and conversions are
// the same for both values.
enum class OpenKind
{
    Open,
    Update,
};

// Both provider exports end here, so a change to the record's rules or its conversion applies to
// open and update alike. The kind is fixed by the export and never comes from the caller's record.
OrvexRuntimeStatus OpenOrUpdate(OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args,
                                OpenKind kind)
{
    return GuardStatusExport(
        [&]
        {
            if (!OpenArgsInContract(args))
            {
                return MakeStatus(
                    ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                    kind == OpenKind::Open
                        ? L"Source-provider preview open arguments did not match the Runtime ABI contract."
                        : L"Source-provider preview update arguments did not match the Runtime ABI contract.");
            }
            std::vector<Orvex::Native::Core::SourceSettingRecord> settings;
            // The optional holds a status only when the settings are refused; an empty one means
            // that the vector is ready to use. This runs before the handle is resolved, so bad
            // settings are reported even if the handle is bad as well.
            if (const std::optional<OrvexRuntimeStatus> refused =
                    CoreEdit::CopySourceSettingArgs(args->settings, args->settingCount, settings))
            {
                return *refused;
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    // The check above proved the first two texts present, so they are converted
                    // directly. The other two may be null and have to go through OptionalText.
                    const std::wstring previewId = FromAbiText(args->previewId);
                    const std::wstring providerKey = FromAbiText(args->providerKey);
                    const std::wstring displayName = OptionalText(args->displayName);
                    const std::wstring editedSourceId = OptionalText(args->editedSourceId);
                    // Both session methods take the same arguments in the same order, so a new
                    // setting has to be added to both branches.
                    return ToStatus(
                        kind == OpenKind::Open
                            ? session->OpenSourceProviderPreviewSource(previewId, providerKey, args->sourceKind,
                                                                       displayName, settings, editedSourceId)
                            : session->UpdateSourceProviderPreviewSource(previewId, providerKey, args->sourceKind,
                                                                         displayName, settings, editedSourceId));
                });
        });
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_source_provider_preview_open(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args)
{
    return OpenOrUpdate(runtime, args, OpenKind::Open);
}

// An update takes the full open record, not a set of changes: a display name left null is passed
// on as an empty text, not as "keep the old one".
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_source_provider_preview_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args)
{
    return OpenOrUpdate(runtime, args, OpenKind::Update);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_source_provider_preview_close(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewCloseArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Closing needs only the preview id, but the record keeps the same contract as open:
            // exact size, present id and no flag bits.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeSourceProviderPreviewCloseArgs) ||
                IsEmptyText(args->previewId) || args->flags != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Source-provider preview close arguments did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->CloseSourceProviderPreviewSource(FromAbiText(args->previewId))); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_source_provider_poster_frame_request(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPosterFrameArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The poster record contains a whole open record with its own size and flags, so both
            // levels are checked. The outer size comes first because the inner record lies inside
            // it. Frame index, frame count and duration are left to the session.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeSourceProviderPosterFrameArgs) ||
                args->preview.size != sizeof(OrvexRuntimeSourceProviderPreviewOpenArgs) || args->flags != 0 ||
                args->preview.flags != 0 || IsEmptyText(args->preview.previewId) ||
                IsEmptyText(args->preview.providerKey))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.c34dca84742192e7"));
            }
            std::vector<Orvex::Native::Core::SourceSettingRecord> settings;
            if (const std::optional<OrvexRuntimeStatus> refused =
                    CoreEdit::CopySourceSettingArgs(args->preview.settings, args->preview.settingCount, settings))
            {
                return *refused;
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           // The settings are a local copy that nothing reads
                                           // after this call, so they can be moved out. The edited
                                           // source id of the inner record is not passed on for a
                                           // poster frame.
                                           return ToStatus(session->RequestSourceProviderPosterFrame(
                                               FromAbiText(args->preview.previewId),
                                               FromAbiText(args->preview.providerKey), args->preview.sourceKind,
                                               OptionalText(args->preview.displayName), std::move(settings),
                                               args->frameIndex, args->frameCount, args->durationSeconds));
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_media_preview_open(OrvexRuntimeHandle runtime, const OrvexRuntimeMediaPreviewOpenArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Loop and muted are numbers used as switches: 0 is off, 1 is on, and a value such as
            // 2 is refused instead of being taken as on.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeMediaPreviewOpenArgs) ||
                IsEmptyText(args->previewId) || IsEmptyText(args->filePath) || args->loop > 1 || args->muted > 1)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Media preview open arguments did not match the T1 ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    return ToStatus(session->OpenMediaPreviewSource(
                        FromAbiText(args->previewId), FromAbiText(args->filePath), args->loop != 0, args->muted != 0));
                });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_media_preview_configure_audio(OrvexRuntimeHandle runtime, const OrvexRuntimeMediaPreviewAudioArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The finite test is needed beside the range test: NaN compares false with both limits
            // and would otherwise pass as a volume. The limits themselves are allowed, so 0.0 and
            // 1.0 are accepted and 1.01 is refused. The reserved field must be zero.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeMediaPreviewAudioArgs) ||
                IsEmptyText(args->previewId) || IsEmptyText(args->monitorDeviceId) || !std::isfinite(args->volume) ||
                args->volume < 0.0 || args->volume > 1.0 || args->muted > 1 || args->reserved1 != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Media preview audio arguments did not match the T1 ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           return ToStatus(session->ConfigureMediaPreviewAudio(
                                               FromAbiText(args->previewId), FromAbiText(args->monitorDeviceId),
                                               args->volume, args->muted != 0));
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_media_preview_close(OrvexRuntimeHandle runtime, const OrvexRuntimeMediaPreviewCloseArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The size is compared before the id is read, since a record of another size may not
            // hold the id at this place.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeMediaPreviewCloseArgs) ||
                IsEmptyText(args->previewId))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Media preview close arguments did not match the T1 ABI contract.");
            }
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->CloseMediaPreviewSource(FromAbiText(args->previewId))); });
        });
}
