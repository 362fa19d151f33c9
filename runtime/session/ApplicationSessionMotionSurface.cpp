// The motion designer surface's output format: resolved from the six designer settings
// through the layout preset catalog, handed to the transition preview and to every
// designer document that has no authoring format yet.

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/MotionTemplateAuthoringRenderSettings.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/DesignerPresetResolvers.h"
#include "runtime/session/MotionRuntimeStatus.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <exception>

namespace Orvex::Native::Runtime
{
namespace
{

// Turns the stored designer settings into one render format and passes it on.
// RefreshMotionDesignerSurfaceRenderSettings starts the work: ResolveDesignerSurface fills a
// config through the two tables here, the result is applied whether valid or not, and a valid one
// also goes to the transition preview. The authoring methods at the end don't resolve anything
// again. They start from the settings snapshot, so a changed setting reaches new documents only
// after a refresh. The two tables run in parallel, and entry n of one belongs to entry n of the
// other.
struct PresetLookup
{
    Core::LayoutPresetOptionKind kind;
    const wchar_t* key;
    // Names the config field that belongs to the row. The id is read from the setting into this
    // field, and the catalog search later takes it from the same field, so one loop can serve
    // every row.
    std::wstring ResolvedMotionDesignerSurfaceRenderConfig::*id;
    const wchar_t* missing;
};

// Row order is part of the contract with kResolvers: the preset found for row 0 goes to
// ResolveDesignerVideoPreset and the one for row 4 to ResolveDesignerResizePolicy. Insert, move or
// remove a row in both tables together. The frame type has no row because no preset is looked up
// for it.
constexpr PresetLookup kPresetLookups[] = {
    {Core::LayoutPresetOptionKind::VideoPreset, L"designer.videoPresetId",
     &ResolvedMotionDesignerSurfaceRenderConfig::VideoPresetId,
     L"Viruzi Dedovazu display video preset is not resolvable to native output dimensions and frame rate."},
    {Core::LayoutPresetOptionKind::AudioPreset, L"designer.audioPresetId",
     &ResolvedMotionDesignerSurfaceRenderConfig::AudioPresetId,
     L"Viruzi Dedovazu display audio preset is not resolvable in the native preset catalog."},
    {Core::LayoutPresetOptionKind::CodecProfile, L"designer.codecProfileId",
     &ResolvedMotionDesignerSurfaceRenderConfig::CodecProfileId,
     L"Viruzi Dedovazu display codec profile is not resolvable in the native preset catalog."},
    {Core::LayoutPresetOptionKind::VideoColorProfile, L"designer.videoColorProfileId",
     &ResolvedMotionDesignerSurfaceRenderConfig::VideoColorProfileId,
     L"Viruzi Dedovazu display color profile is not resolvable in the native preset catalog."},
    {Core::LayoutPresetOptionKind::ResizePolicy, L"designer.resizePolicyId",
     &ResolvedMotionDesignerSurfaceRenderConfig::ResizePolicyId,
     L"Viruzi Dedovazu display resize policy is not resolvable in the native preset catalog."},
};

using Resolver = RuntimeResult (*)(const Core::LayoutPresetOptionRecord&, ResolvedMotionDesignerSurfaceRenderConfig&);
// Called by index with the preset found for the same row. The loop over this table reads an array
// sized by kPresetLookups, so this table must not grow longer than that one.
constexpr Resolver kResolvers[] = {&ResolveDesignerVideoPreset, &ResolveDesignerAudioPreset,
                                   &ResolveDesignerCodecProfile, &ResolveDesignerColorProfile,
                                   &ResolveDesignerResizePolicy};

// Every setting read, every preset found and resolved; false at the first failure.
bool ResolveDesignerSurface(const Core::CoreSession& core, ResolvedMotionDesignerSurfaceRenderConfig& config)
{
    // All five ids are read before the catalog is asked for its options, so an unreadable setting
    // ends the work early. For row 0, config.*lookup.id is config.VideoPresetId.
    for (const PresetLookup& lookup : kPresetLookups)
    {
        if (ReadDesignerTextSetting(core, lookup.key, config.*lookup.id).Failed())
        {
            return false;
        }
    }
    // The sixth setting goes into the config as text, without a catalog check.
    if (ReadDesignerTextSetting(core, L"designer.frameType", config.FrameType).Failed())
    {
        return false;
    }
    // Keep this vector alive and unchanged until the resolvers have run, because the presets array
    // holds the pointers found by searching it.
    const std::vector<Core::LayoutPresetOptionRecord> options = core.LayoutPresetOptions();
    const Core::LayoutPresetOptionRecord* presets[std::size(kPresetLookups)] = {};
    // Finding and resolving are separate passes, so no resolver runs until every row has a preset.
    // After a failure the config may be partly filled, and the caller must not use it.
    for (std::size_t index = 0; index < std::size(kPresetLookups); ++index)
    {
        const PresetLookup& lookup = kPresetLookups[index];
        presets[index] = Core::FindLayoutPresetOption(options, lookup.kind, config.*lookup.id);
        // A video preset with a zero width, height or frame rate counts as not found: 1920 by 1080
        // at rate 0 is refused. The pointer is tested first because the other tests read through
        // it. Other kinds skip the size tests.
        const bool unusableVideo = presets[index] && lookup.kind == Core::LayoutPresetOptionKind::VideoPreset &&
                                   (presets[index]->width == 0 || presets[index]->height == 0 ||
                                    presets[index]->frameRate == 0);
        if (!presets[index] || unusableVideo)
        {
            return false;
        }
    }
    // Each pointer is non-null here, since the pass above returned at the first missing preset.
    for (std::size_t index = 0; index < std::size(kResolvers); ++index)
    {
        if (kResolvers[index](*presets[index], config).Failed())
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Builds the settings afresh on each call and relies on a default object not being valid. A
// missing core session, a failed lookup and an exception therefore all end the same way, with an
// invalid format being applied.
void ApplicationSession::RefreshMotionDesignerSurfaceRenderSettings()
{
    MotionDesignerSurfaceRenderSettings settings;
    ResolvedMotionDesignerSurfaceRenderConfig config;
    try
    {
        // The copy starts only after complete success, so a half-filled config never reaches the
        // settings.
        if (coreSession && ResolveDesignerSurface(*coreSession, config))
        {
            settings.Valid = true;
            settings.OutputWidth = config.OutputWidth;
            settings.OutputHeight = config.OutputHeight;
            settings.FrameRateNumerator = config.FrameRateNumerator;
            settings.FrameRateDenominator = config.FrameRateDenominator;
            settings.VideoBitrateKbps = config.VideoBitrateKbps;
            settings.VideoKeyframeIntervalSeconds = config.VideoKeyframeIntervalSeconds;
            settings.AudioSampleRate = config.AudioSampleRate;
            settings.AudioChannelCount = config.AudioChannelCount;
            settings.AudioBitrateKbps = config.AudioBitrateKbps;
            settings.CodecVideoEncoder = config.CodecVideoEncoder;
            settings.CodecAudioEncoder = config.CodecAudioEncoder;
            settings.FrameType = config.FrameType;
            settings.PixelFormat = config.PixelFormat;
            settings.ColorSpace = config.ColorSpace;
            settings.ColorRange = config.ColorRange;
            settings.TransferFunction = config.TransferFunction;
            settings.SdrWhiteLevelNits = config.SdrWhiteLevelNits;
            settings.HdrNominalPeakLevelNits = config.HdrNominalPeakLevelNits;
            settings.HdrEnabled = config.HdrEnabled;
            settings.ResizePolicy = config.ResizePolicy;
            settings.ScaleQuality = config.ScaleQuality;
        }
    }
    catch (const std::exception&)
    {
        // A setting or preset that cannot be read leaves the designer without a format.
        settings = MotionDesignerSurfaceRenderSettings{};
    }
    // Runs before the validity check so that a failed refresh also replaces the format applied
    // earlier instead of leaving it in force.
    ApplyMotionDesignerSurfaceRenderSettings(settings);
    // Without a valid format the preview isn't configured at all. This method sends it nothing
    // that would clear an earlier configuration.
    if (!settings.Valid || !graphicsSession)
    {
        return;
    }
    try
    {
        // The preview gets just the size, pixel format and color fields. If it refuses them, the
        // failure is recorded, but the settings applied above stay as they are.
        graphicsSession->ConfigureTransitionPreviewRenderSettings(
            Graphics::TransitionPreviewRenderSettings{settings.OutputWidth, settings.OutputHeight, settings.PixelFormat,
                                                      settings.ColorSpace, settings.ColorRange,
                                                      settings.TransferFunction});
    }
    catch (const Graphics::GraphicsException& failure)
    {
        // A graphics failure keeps the status converted from its own exception, while the handler
        // below can report only a general failure with a localized text.
        RecordMotionRuntimeFailure(L"Transition preview render settings", GraphicsExceptionToRuntimeStatus(failure));
    }
    catch (const std::exception&)
    {
        RecordMotionRuntimeFailure(L"Transition preview render settings",
                                   MakeResult(RuntimeCode::Failed, UiMessage(L"motion.designer.transitionPreviewFailed")));
    }
}

// Copies the snapshot field by field. When there is no usable snapshot it returns a default object
// instead of an error, so callers must test the result before using it.
Motion::MotionTemplateAuthoringRenderSettings
ApplicationSession::MotionTemplateAuthoringRenderSettingsFromDesignerSurface() const
{
    Motion::MotionTemplateAuthoringRenderSettings authoring;
    const std::optional<MotionDesignerSurfaceRenderSettings> stored = MotionDesignerSurfaceRenderSettingsSnapshot();
    // Resize policies 1 to 4 are accepted, and scale quality must be exactly 1. Policy 5 with
    // quality 1 is refused, and so is policy 2 with quality 0; neither is corrected to a nearby
    // value. The test for a stored value comes first because the others read through it.
    if (!stored || !stored->Valid || stored->ResizePolicy < 1 || stored->ResizePolicy > 4 || stored->ScaleQuality != 1)
    {
        return authoring;
    }
    // Set only after every check has passed, so the early return above never marks its result as
    // configured.
    authoring.Configured = true;
    authoring.OutputWidth = stored->OutputWidth;
    authoring.OutputHeight = stored->OutputHeight;
    authoring.FrameRateNumerator = stored->FrameRateNumerator;
    authoring.FrameRateDenominator = stored->FrameRateDenominator;
    authoring.VideoBitrateKbps = stored->VideoBitrateKbps;
    authoring.VideoKeyframeIntervalSeconds = stored->VideoKeyframeIntervalSeconds;
    authoring.AudioSampleRate = stored->AudioSampleRate;
    authoring.AudioChannelCount = stored->AudioChannelCount;
    authoring.AudioBitrateKbps = stored->AudioBitrateKbps;
    authoring.CodecVideoEncoder = stored->CodecVideoEncoder;
    authoring.CodecAudioEncoder = stored->CodecAudioEncoder;
    authoring.FrameType = stored->FrameType;
    authoring.PixelFormat = stored->PixelFormat;
    authoring.ColorSpace = stored->ColorSpace;
    authoring.ColorRange = stored->ColorRange;
    authoring.TransferFunction = stored->TransferFunction;
    authoring.SdrWhiteLevelNits = stored->SdrWhiteLevelNits;
    authoring.HdrNominalPeakLevelNits = stored->HdrNominalPeakLevelNits;
    authoring.HdrEnabled = stored->HdrEnabled;
    authoring.ResizePolicy = stored->ResizePolicy;
    authoring.ScaleQuality = stored->ScaleQuality;
    return authoring;
}

// Reports Failed when there is no motion session and InvalidArgument when the designer format
// can't be used. In both cases no document has been touched yet.
RuntimeResult ApplicationSession::ApplyMotionTemplateAuthoringRenderSettingsIfMissing()
{
    if (!motionSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Motion service is unavailable.");
    }
    const Motion::MotionTemplateAuthoringRenderSettings settings =
        MotionTemplateAuthoringRenderSettingsFromDesignerSurface();
    if (!Graphics::MotionTemplateAuthoringRenderSettingsUsable(settings))
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"motion.designer.renderSettingsIncomplete"));
    }
    const Motion::MotionResult result = motionSession->ApplyDocumentAuthoringRenderSettings(settings, false);
    if (result.Failed())
    {
        // The log entry keeps the raw message key and detail, while the caller gets the converted
        // result below.
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"MotionTemplates",
                                                     L"Template catalog preparation failed: " + result.MessageKey +
                                                         L"; " + result.Detail);
    }
    return MotionResultToRuntimeStatus(result, L"ApplyMotionTemplateAuthoringRenderSettingsIfMissing");
}

} // namespace Orvex::Native::Runtime
