// The live caption exports of the speech client: each checks its record before it
// resolves the runtime handle.

#include "orvex/runtime/speech.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <exception>
#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// Keeps the caption texts and the snapshot together on the heap after the get export returns. The
// descriptor's owner field carries it to the host, and the dispose export below names this same
// type to free it.
struct OwnedSpeechLiveCaptionDemand
{
    RuntimeAbiTextOwner texts;
    SpeechLiveCaptionDemandSnapshot demand;
};

// The fallback stands in for a null pointer alone. An empty but non-null text still goes through
// the conversion, so a streamId of "" does not turn into "master".
std::wstring TextOr(const OrvexRuntimeChar16* text, const wchar_t* fallback)
{
    return text == nullptr ? std::wstring(fallback) : Abi::FromAbiText(text);
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_speech_get_live_caption_demand(
    OrvexRuntimeHandle runtime, OrvexRuntimeSpeechLiveCaptionDemandDescriptor* descriptor)
{
    return GuardStatusExport(
        [&]
        {
            // The size has to match exactly, so a caller built with a shorter or a longer record
            // is refused before the handle is looked at. The descriptor is not written on this
            // path.
            if (descriptor == nullptr || descriptor->size != sizeof(OrvexRuntimeSpeechLiveCaptionDemandDescriptor))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Speech live-caption demand descriptor did not match the native ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           // A unique_ptr holds the record until the very end, so
                                           // the early return on a failed copy, or an exception
                                           // from a text conversion, frees it.
                                           auto owner = std::make_unique<OwnedSpeechLiveCaptionDemand>();
                                           const RuntimeResult copied =
                                               session->CopySpeechLiveCaptionDemand(owner->demand);
                                           if (copied.Failed())
                                           {
                                               return ToStatus(copied);
                                           }
                                           // The fields go into a local record first and reach the
                                           // caller in one assignment, so a failure halfway leaves
                                           // the caller's descriptor as it was.
                                           OrvexRuntimeSpeechLiveCaptionDemandDescriptor filled{};
                                           {
                                               // The MakeTextPointer calls take no owner argument.
                                               // This scope, open around all four of them, ties
                                               // their texts to owner->texts, so a new text field
                                               // has to be filled inside this block.
                                               const RuntimeAbiTextScope scope(owner->texts);
                                               const SpeechLiveCaptionDemandSnapshot& demand = owner->demand;
                                               filled.size = sizeof(filled);
                                               filled.enabled = demand.active ? 1u : 0u;
                                               filled.generation = demand.revision;
                                               filled.sourceId = MakeTextPointer(demand.sourceId, false);
                                               filled.modelId = MakeTextPointer(demand.modelId, false);
                                               filled.language = MakeTextPointer(demand.language, false);
                                               filled.audioBusName = MakeTextPointer(demand.audioBusName, false);
                                               // Several fields change name on the way out:
                                               // audioBusId carries the snapshot's audioBusIndex,
                                               // windowMilliseconds its segmentMilliseconds,
                                               // tapQueueDepth its tapCapacity and, above,
                                               // generation its revision.
                                               filled.audioBusId = demand.audioBusIndex;
                                               filled.windowMilliseconds = demand.segmentMilliseconds;
                                               filled.tapQueueDepth = demand.tapCapacity;
                                           }
                                           // Released after the last text is made, with just the
                                           // copy to the caller left to do. From here on the
                                           // memory belongs to the host until it calls the dispose
                                           // export.
                                           filled.owner = owner.release();
                                           *descriptor = filled;
                                           return OkStatus();
                                       });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_speech_live_caption_demand_descriptor_dispose(OrvexRuntimeSpeechLiveCaptionDemandDescriptor* descriptor)
{
    // The type named here must stay the one that the get export allocates, because it decides how
    // the owner is destroyed.
    DisposeOwnedRecord<OwnedSpeechLiveCaptionDemand>(descriptor, 0);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_speech_update_live_caption(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSpeechLiveCaptionUpdateArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeSpeechLiveCaptionUpdateArgs))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Speech live-caption update arguments did not match the native ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    Providers::SourceProviderLiveCaptionSnapshot caption;
                    // A text that cannot be converted ends here with a localized failure status,
                    // before the session is touched. The numeric fields below need no conversion
                    // and so stay outside the try block.
                    try
                    {
                        // The stream id is the one text with a real default: a null pointer means
                        // the "master" stream, while the other four become empty.
                        caption.streamId = TextOr(args->streamId, L"master");
                        caption.language = TextOr(args->language, L"");
                        caption.captionText = TextOr(args->captionText, L"");
                        caption.statusText = TextOr(args->statusText, L"");
                        caption.detail = TextOr(args->detail, L"");
                    }
                    catch (const std::exception&)
                    {
                        return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(L"native.1b5652202021a56f"));
                    }
                    caption.generation = args->generation;
                    caption.transcribedSegmentCount = args->transcribedSegmentCount;
                    caption.capturedFrameCount = args->capturedFrameCount;
                    caption.state = args->state;
                    // Values above 100 are cut to 100 rather than refused: 250 becomes 100, and
                    // 100 stays as it is.
                    caption.progressPercent = args->progressPercent > 100 ? 100u : args->progressPercent;
                    caption.active = args->active != 0;
                    return ToStatus(session->UpdateSpeechLiveCaption(std::move(caption)));
                });
        });
}
