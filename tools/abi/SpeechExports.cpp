// The speech exports: thin adapters over the session's speech tool. Each checks its
// records and out pointers before it resolves the session, calls one tool operation and
// fills its descriptor from the tool's copy; no exception leaves an export.

#include "orvex/tools/speech.h"

#include "foundation/text/Paths.h"
#include "tools/src/FfmpegToolRunner.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"
#include "tools/src/speech/SpeechDescriptors.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using Speech::SpeechTranscriptionTool;

// Success with an empty message; orvex_tools_speech_cancel_active is the export that builds its
// own success text instead.
OrvexToolsStatus Ok()
{
    return MakeStatus(OrvexToolsStatusOk, {});
}

// Turns down a call before the session is resolved, with the invalid-argument code. Being
// noexcept, it can be returned directly from an export without a try block; MakeStatusOrFailure
// supplies the status when the message cannot be built.
OrvexToolsStatus Refuse(const wchar_t* message) noexcept
{
    return MakeStatusOrFailure(OrvexToolsStatusInvalidArgument, message);
}

// Runs the action with the session's speech tool. The reference is meant for the length of the
// action and must not be stored. Since this is noexcept, exceptions from an action, including
// those rethrown by the fill code below, have to be stopped within WithToolsSession.
template <typename Action> OrvexToolsStatus WithSpeech(OrvexToolsHandle handle, Action&& action) noexcept
{
    return WithToolsSession(handle, [&](ToolsSession& session) {
        SpeechTranscriptionTool* tool = session.SpeechTool();
        // A session can be without a speech tool. The general failure status is returned then, so
        // actions get a reference and need no null test of their own.
        if (tool == nullptr)
        {
            return MakeFailureStatus();
        }
        return action(*tool);
    });
}

std::wstring PathText(const std::filesystem::path& path)
{
    return Orvex::Native::Core::Paths::ToWideText(path);
}

// Builds the status line of a record from a text key and a message, so that the settings,
// transcription and live-caption records get their wording through the same lookup.
OrvexToolsOwnedString StatusText(const std::wstring& key, const std::wstring& message)
{
    return MakeStatusTextString(Media::ResolveToolUiText(key, message));
}

// The text fields of a record, in table order, so that filling and disposing agree.
template <typename Record> void DisposeTexts(Record& record, std::initializer_list<OrvexToolsOwnedString Record::*> fields)
{
    // Also runs on half-filled records. The fill code starts from a zeroed struct, so fields not
    // yet reached are empty strings, and disposing of an empty one has to be harmless.
    for (const auto field : fields)
    {
        DisposeOwnedToolsString(&(record.*field));
    }
}

// Used both when filling fails and when the caller disposes of the record. A new owned string in
// the settings descriptor must be added here, or it would leak on both paths; the compiler does
// not notice a missing entry.
constexpr std::initializer_list<OrvexToolsOwnedString OrvexToolsSpeechSettingsDescriptor::*> kSettingsTexts = {
    &OrvexToolsSpeechSettingsDescriptor::defaultFastModelId, &OrvexToolsSpeechSettingsDescriptor::defaultSmartModelId,
    &OrvexToolsSpeechSettingsDescriptor::statusText};

// Fills a settings record so that the caller sees all of it or nothing: the work happens in a
// local, which is copied out at the end. Serves both the get and the update export. The previous
// contents of out are overwritten without being released.
void PopulateSpeechSettingsDescriptor(const Speech::SpeechSettingsSnapshot& snapshot,
                                      OrvexToolsSpeechSettingsDescriptor& out)
{
    OrvexToolsSpeechSettingsDescriptor filled{};
    try
    {
        // A heap copy that outlives this call. The descriptor carries it as its owner until
        // orvex_tools_speech_settings_descriptor_dispose deletes it. The unique_ptr holds it
        // meanwhile, so an exception from one of the string builders frees it.
        auto owner = std::make_unique<Speech::SpeechSettingsSnapshot>(snapshot);
        filled.size = sizeof(filled);
        const auto engine = static_cast<std::uint32_t>(owner->defaultEngine);
        // Values outside 1 to 3 are reported as 1, so 0 and 7 both become 1. The cast to unsigned
        // lets one upper bound catch negative values as well, since they turn into very large
        // numbers.
        filled.defaultEngine = engine >= 1 && engine <= 3 ? engine : 1;
        const auto language = static_cast<std::uint32_t>(owner->defaultLanguage);
        // Zero is a valid language here, unlike for the engine and the subtitle mode, so only the
        // upper bound is tested: 0 stays 0, 4 stays 4, and 5 becomes 1.
        filled.defaultLanguage = language <= 4 ? language : 1;
        const auto mode = static_cast<std::uint32_t>(owner->defaultSubtitleMode);
        filled.defaultSubtitleMode = mode >= 1 && mode <= 3 ? mode : 1;
        filled.maxTempFileAgeDays = owner->maxTempFileAgeDays;
        filled.enableFast = owner->enableFast ? 1 : 0;
        filled.enableSmart = owner->enableSmart ? 1 : 0;
        filled.enableLogs = owner->enableLogs ? 1 : 0;
        filled.enableGpuAcceleration = owner->enableGpuAcceleration ? 1 : 0;
        filled.defaultFastModelId = MakeOwnedToolsString(owner->defaultFastModelId);
        filled.defaultSmartModelId = MakeOwnedToolsString(owner->defaultSmartModelId);
        filled.statusText = StatusText(owner->messageKey, owner->message);
        // Must stay the last step of the try block. After release() the unique_ptr no longer frees
        // the copy, so nothing that can throw should follow it.
        filled.owner = owner.release();
    }
    catch (...)
    {
        // Frees the strings made before the exception, then passes the exception on, so the
        // calling export reports a failure and its output record is unchanged.
        DisposeTexts(filled, kSettingsTexts);
        delete static_cast<Speech::SpeechSettingsSnapshot*>(filled.owner);
        throw;
    }
    // A plain member copy that hands the strings and the owner to the caller. The local must not
    // be disposed of afterwards, as both structs now hold the same pointers.
    out = filled;
}

// Shared by the transcription fill and its dispose export. The struct's owned strings belong here;
// numbers and the owner pointer are handled separately.
constexpr std::initializer_list<OrvexToolsOwnedString OrvexToolsSpeechTranscriptionSnapshotDescriptor::*>
    kTranscriptionTexts = {&OrvexToolsSpeechTranscriptionSnapshotDescriptor::inputPath,
                           &OrvexToolsSpeechTranscriptionSnapshotDescriptor::outputPath,
                           &OrvexToolsSpeechTranscriptionSnapshotDescriptor::modelId,
                           &OrvexToolsSpeechTranscriptionSnapshotDescriptor::language,
                           &OrvexToolsSpeechTranscriptionSnapshotDescriptor::statusText,
                           &OrvexToolsSpeechTranscriptionSnapshotDescriptor::detailText};

// The live-caption counterpart, likewise used for cleaning up a failed fill and for the dispose
// export.
constexpr std::initializer_list<OrvexToolsOwnedString OrvexToolsSpeechLiveCaptionSnapshotDescriptor::*>
    kLiveCaptionTexts = {&OrvexToolsSpeechLiveCaptionSnapshotDescriptor::captionText,
                         &OrvexToolsSpeechLiveCaptionSnapshotDescriptor::statusText,
                         &OrvexToolsSpeechLiveCaptionSnapshotDescriptor::detailText};

} // namespace

// Lists the models from the tool's full snapshot, while the next export uses the snapshot of
// installed models. Both fill the same list type, so
// orvex_tools_speech_model_list_descriptor_dispose releases either result.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_get_models(OrvexToolsHandle handle,
                                                                    OrvexToolsSpeechModelListDescriptor* list)
{
    if (!HasSize(list))
    {
        return Refuse(L"Speech model list descriptor output did not match the T0 ABI contract.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        PopulateSpeechModelListDescriptor(tool.SnapshotModels(), *list);
        return Ok();
    });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_get_installed_models(OrvexToolsHandle handle,
                                                                              OrvexToolsSpeechModelListDescriptor* list)
{
    if (!HasSize(list))
    {
        return Refuse(L"Installed speech model list descriptor output did not match the T0 ABI contract.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        PopulateSpeechModelListDescriptor(tool.SnapshotInstalledModels(), *list);
        return Ok();
    });
}

// Installs a model by id and describes it on success. The output is checked first, so an install
// is not started when its result could not be delivered.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_install_model(OrvexToolsHandle handle,
                                                                       const OrvexToolsChar16* modelId,
                                                                       OrvexToolsSpeechModelDescriptor* model)
{
    if (!HasSize(model))
    {
        return Refuse(L"Speech model install descriptor output did not match the T0 ABI contract.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        Speech::SpeechModelSnapshot snapshot;
        const ToolStatus status = tool.InstallModel(SafeString(modelId), snapshot);
        // The snapshot is meaningful only after success, so a failed install returns its converted
        // status and leaves the caller's record unfilled.
        if (!ToolStatusSucceeded(status))
        {
            return ConvertStatus(status);
        }
        PopulateSpeechModelDescriptor(snapshot, *model);
        return Ok();
    });
}

// Takes a model from a path given by the caller. The arguments must pass their size check before
// flags, modelId or sourcePath are read, because a record of another size may not contain those
// fields.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_import_model(OrvexToolsHandle handle,
                                                                      const OrvexToolsSpeechModelImportArgs* args,
                                                                      OrvexToolsSpeechModelDescriptor* model)
{
    if (!HasSize(args))
    {
        return Refuse(L"Speech model import arguments did not match the T0 ABI contract.");
    }
    if (!HasSize(model))
    {
        return Refuse(L"Speech model import descriptor output did not match the T0 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Refuse(L"Speech model import flags must be zero.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        Speech::SpeechModelSnapshot snapshot;
        // The id and the path both arrive as caller-owned character pointers. They are converted
        // into the tool's own types for the call, the path by way of wide text.
        const ToolStatus status = tool.ImportModelFromPath(
            SafeString(args->modelId), Orvex::Native::Core::Paths::FromWideText(SafeString(args->sourcePath)), snapshot);
        if (!ToolStatusSucceeded(status))
        {
            return ConvertStatus(status);
        }
        PopulateSpeechModelDescriptor(snapshot, *model);
        return Ok();
    });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_remove_model(OrvexToolsHandle handle,
                                                                      const OrvexToolsChar16* modelId)
{
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) { return ConvertStatus(tool.RemoveModel(SafeString(modelId))); });
}

// Takes no model id: the request concerns whatever install the tool has under way, and the tool's
// status tells the outcome.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_cancel_model_install(OrvexToolsHandle handle)
{
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) { return ConvertStatus(tool.CancelModelInstall()); });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_get_settings(OrvexToolsHandle handle,
                                                                      OrvexToolsSpeechSettingsDescriptor* settings)
{
    if (!HasSize(settings))
    {
        return Refuse(L"Speech settings descriptor output did not match the T0 ABI contract.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        PopulateSpeechSettingsDescriptor(tool.SnapshotSettings(), *settings);
        return Ok();
    });
}

// Replaces the settings as a whole: the record is built from the arguments alone and nothing is
// merged from the current settings. A caller changing one value should read the settings first and
// send the others back unchanged.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_update_settings(OrvexToolsHandle handle,
                                                                         const OrvexToolsSpeechSettingsUpdateArgs* args,
                                                                         OrvexToolsSpeechSettingsDescriptor* settings)
{
    if (!HasSize(args))
    {
        return Refuse(L"Speech settings update arguments did not match the T0 ABI contract.");
    }
    if (!HasSize(settings))
    {
        return Refuse(L"Speech settings descriptor output did not match the T0 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Refuse(L"Speech settings update flags must be zero.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        // Values out of range reach the tool as -1, which it refuses.
        const auto pass = [](std::int32_t value, std::int32_t low, std::int32_t high) {
            // For the range 1 to 3, 2 passes as 2, while 4 becomes -1 and then 4294967295 as
            // unsigned. Falling back to a default, as the fill code does when reading, would hide
            // a bad request from the caller.
            return static_cast<std::uint32_t>(value >= low && value <= high ? value : -1);
        };
        Speech::SpeechSettingsSnapshot record;
        record.defaultEngine = static_cast<Speech::SpeechEngine>(pass(args->defaultEngine, 1, 3));
        record.defaultLanguage = static_cast<Speech::SpeechLanguage>(pass(args->defaultLanguage, 0, 4));
        record.defaultSubtitleMode = static_cast<Speech::SpeechSubtitleMode>(pass(args->defaultSubtitleMode, 1, 3));
        // Handed over as given; this adapter applies no range of its own to the age.
        record.maxTempFileAgeDays = args->maxTempFileAgeDays;
        // The switches arrive as integers, and a nonzero value of whatever size counts as on. When
        // read back they are exactly 0 or 1.
        record.enableFast = args->enableFast != 0;
        record.enableSmart = args->enableSmart != 0;
        record.enableLogs = args->enableLogs != 0;
        record.enableGpuAcceleration = args->enableGpuAcceleration != 0;
        record.defaultFastModelId = SafeString(args->defaultFastModelId);
        record.defaultSmartModelId = SafeString(args->defaultSmartModelId);
        // The arguments carry no status text, so both text fields are emptied explicitly and do
        // not depend on what a new snapshot starts with.
        record.message.clear();
        record.messageKey.clear();
        const ToolStatus status = tool.UpdateSettings(record);
        if (!ToolStatusSucceeded(status))
        {
            return ConvertStatus(status);
        }
        // Reads the settings back from the tool instead of echoing the request, so the caller sees
        // what the tool now holds, including its status text.
        PopulateSpeechSettingsDescriptor(tool.SnapshotSettings(), *settings);
        return Ok();
    });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus
orvex_tools_speech_get_transcription_snapshot(OrvexToolsHandle handle,
                                              OrvexToolsSpeechTranscriptionSnapshotDescriptor* snapshot)
{
    if (!HasSize(snapshot))
    {
        return Refuse(L"Speech transcription snapshot output did not match the T0 ABI contract.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        // Zeroed first, because the catch block disposes of all the listed strings no matter how
        // far the filling got.
        OrvexToolsSpeechTranscriptionSnapshotDescriptor filled{};
        try
        {
            // One snapshot feeds the whole record, so state, progress and texts come from the same
            // reading. It is kept as the owner and deleted by the matching dispose export.
            auto owner = std::make_unique<Speech::SpeechTranscriptionSnapshot>(tool.SnapshotActiveTranscription());
            const auto state = static_cast<std::uint32_t>(owner->state);
            filled.size = sizeof(filled);
            filled.transcriptionId = owner->jobId;
            // States 0 to 6 pass through and a higher one is reported as 0, so callers do not meet
            // a number outside the range.
            filled.state = state <= 6 ? state : 0;
            filled.progressPercent = owner->progressPercent;
            filled.inputPath = MakeOwnedToolsString(PathText(owner->inputPath));
            filled.outputPath = MakeOwnedToolsString(PathText(owner->outputPath));
            filled.modelId = MakeOwnedToolsString(owner->modelId);
            filled.language = MakeOwnedToolsString(owner->language);
            filled.statusText = StatusText(owner->messageKey, owner->message);
            filled.detailText = MakeDetailTextString(owner->detail);
            // Derived from the raw state: 1 to 3 count as active. State 2 gives active 1, state 5
            // gives 0, and an out-of-range 9 gives state 0 with active 0, so the two fields agree.
            filled.active = state >= 1 && state <= 3 ? 1 : 0;
            filled.owner = owner.release();
        }
        catch (...)
        {
            // The owner needs no handling here: it is still in the unique_ptr, which freed it when
            // the exception left the try block.
            DisposeTexts(filled, kTranscriptionTexts);
            throw;
        }
        *snapshot = filled;
        return Ok();
    });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_speech_cancel_active(OrvexToolsHandle handle)
{
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        // Nothing is read back from the call, so the success status means that the request was
        // passed on, not that a transcription was running or has already stopped. The
        // transcription snapshot shows the state afterwards.
        tool.CancelActiveTranscriptions();
        // Said without technical words, so that the text rules leave the success as it is.
        return MakeStatus(OrvexToolsStatusOk, L"Active speech transcription cancellation requested.");
    });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus
orvex_tools_speech_get_live_caption_snapshot(OrvexToolsHandle handle,
                                             OrvexToolsSpeechLiveCaptionSnapshotDescriptor* snapshot)
{
    if (!HasSize(snapshot))
    {
        return Refuse(L"Live-caption snapshot output did not match the T0 ABI contract.");
    }
    return WithSpeech(handle, [&](SpeechTranscriptionTool& tool) {
        OrvexToolsSpeechLiveCaptionSnapshotDescriptor filled{};
        try
        {
            auto owner = std::make_unique<Speech::SpeechLiveCaptionSnapshot>(tool.SnapshotLiveCaptions());
            const auto state = static_cast<std::uint32_t>(owner->state);
            filled.size = sizeof(filled);
            filled.sessionId = owner->sessionId;
            // States 1 to 7 pass through and others become 0; for example 7 stays 7 and 8 turns
            // into 0. The upper limit differs from the transcription record's 6, so the two checks
            // cannot be shared as they stand.
            filled.state = state >= 1 && state <= 7 ? state : 0;
            filled.progressPercent = owner->progressPercent;
            // The tool's frame count is passed on unscaled.
            filled.capturedSamples = owner->capturedFrames;
            filled.transcribedSegments = owner->segmentsTranscribed;
            filled.captionText = MakeOwnedToolsString(owner->captionText);
            filled.statusText = StatusText(owner->messageKey, owner->message);
            filled.detailText = MakeDetailTextString(owner->detail);
            // Taken from the tool's own flag, not worked out from the state as in the
            // transcription record.
            filled.active = owner->active ? 1 : 0;
            // Last in the block for the same reason as in the other fills: from here on only the
            // descriptor refers to the copy.
            filled.owner = owner.release();
        }
        catch (...)
        {
            DisposeTexts(filled, kLiveCaptionTexts);
            throw;
        }
        *snapshot = filled;
        return Ok();
    });
}

// Releases lists from both the full and the installed-model export. Like the other dispose exports
// it needs no handle and returns no status.
ORVEX_TOOLS_EXTERN_C void orvex_tools_speech_model_list_descriptor_dispose(OrvexToolsSpeechModelListDescriptor* list)
{
    DisposeSpeechModelListDescriptor(list);
}

// For the single-model record that the install and import exports fill.
ORVEX_TOOLS_EXTERN_C void orvex_tools_speech_model_descriptor_dispose(OrvexToolsSpeechModelDescriptor* model)
{
    DisposeSpeechModelDescriptor(model);
}

// Releases the strings, then the snapshot copy, then zeroes the record. A null pointer is accepted
// and ignored.
ORVEX_TOOLS_EXTERN_C void orvex_tools_speech_settings_descriptor_dispose(OrvexToolsSpeechSettingsDescriptor* settings)
{
    if (settings == nullptr)
    {
        return;
    }
    DisposeTexts(*settings, kSettingsTexts);
    // The cast must name the type that the fill code allocated, since deleting through another
    // type is undefined. A null owner, as in a zeroed record, is fine to delete.
    delete static_cast<Speech::SpeechSettingsSnapshot*>(settings->owner);
    // Clears the stale pointers, so a second dispose finds empty strings and a null owner instead
    // of freeing twice. The size field becomes zero too.
    std::memset(settings, 0, sizeof(*settings));
}

ORVEX_TOOLS_EXTERN_C void
orvex_tools_speech_transcription_snapshot_descriptor_dispose(OrvexToolsSpeechTranscriptionSnapshotDescriptor* snapshot)
{
    if (snapshot == nullptr)
    {
        return;
    }
    DisposeTexts(*snapshot, kTranscriptionTexts);
    // Pairs with the SpeechTranscriptionSnapshot allocated in the transcription export; changing
    // the owner's type there requires the same change here.
    delete static_cast<Speech::SpeechTranscriptionSnapshot*>(snapshot->owner);
    std::memset(snapshot, 0, sizeof(*snapshot));
}

ORVEX_TOOLS_EXTERN_C void
orvex_tools_speech_live_caption_snapshot_descriptor_dispose(OrvexToolsSpeechLiveCaptionSnapshotDescriptor* snapshot)
{
    if (snapshot == nullptr)
    {
        return;
    }
    // Must come before the memset below, which would wipe the string and owner pointers while
    // their memory was still allocated.
    DisposeTexts(*snapshot, kLiveCaptionTexts);
    delete static_cast<Speech::SpeechLiveCaptionSnapshot*>(snapshot->owner);
    std::memset(snapshot, 0, sizeof(*snapshot));
}
