// The main list of labelled operations facts: process CPU and memory, the start-up
// state of every area, the runtime's counters, the automatic switcher and, on request,
// the graphics and visual pipeline diagnostics, ending with the binding counts. It
// only reads; a missing source leaves its rows out or shows a status word.

#include "runtime/session/ApplicationSession.h"

#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/OperationsValueFormat.h"
#include "runtime/session/OperationsFactRows.h"

#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

using Severity = Ops::OperationsSeverity;

std::wstring YesNo(bool value)
{
    return value ? L"Yes" : L"No";
}

// "a / b / c" of the counts.
std::wstring Slashed(std::initializer_list<std::uint64_t> counts)
{
    std::wstring text;
    for (const std::uint64_t count : counts)
    {
        // The separator goes before every count but the first, so {3, 0, 12} becomes "3 / 0 / 12".
        // Zeros are kept, which lets a reader match each number to its place in the row's name.
        if (!text.empty())
        {
            text += L" / ";
        }
        text += std::to_wstring(count);
    }
    return text;
}

// Adds the status row of one area and, for a failed one, perhaps a second row with the reason.
// Failure outranks existence: an area whose object exists but whose start-up was recorded as
// failed shows "Failed", not "Ready".
void AddAreaRows(OperationsFactList& facts, const wchar_t* name, bool exists, bool failed, const std::wstring& message,
                 const wchar_t* detailName)
{
    if (failed)
    {
        AddOperationsFact(facts, L"Application", name, L"Failed", Severity::Critical);
    }
    else
    {
        AddOperationsFact(facts, L"Application", name, exists ? L"Ready" : L"Not started");
    }
    // The reason needs both the failure and some text, so a message recorded for an area that did
    // not fail stays hidden. The text passes through SanitizeStartupMessage before it is shown.
    if (failed && !message.empty())
    {
        AddOperationsFact(facts, L"Application", detailName, SanitizeStartupMessage(message), Severity::Critical);
    }
}

// Maps a failure kind to a fixed sentence. Null means there is nothing to report, and the caller
// then leaves the row out, so a kind without a case here, zero included, shows no row.
const wchar_t* RenderThreadStatusText(std::int32_t kind)
{
    switch (kind)
    {
    case 1:
        return L"Graphics render work failed.";
    case 2:
        return L"Graphics render work timed out.";
    case 3:
        return L"Graphics render state update failed.";
    case 4:
        return L"Graphics frame rendering failed.";
    default:
        return nullptr;
    }
}

// Fills two categories from one graphics snapshot, then adds totals over the source-frame caches.
// The rows of both categories are interleaved, so anything that shows them in groups has to go by
// category and not by position.
void AppendGraphicsDetailFacts(OperationsFactList& facts, const Graphics::GraphicsSessionSnapshot& graphics,
                               const std::vector<Graphics::SourceFrameCacheSourceSnapshot>& sourceFrames)
{
    constexpr const wchar_t* kGd = L"Graphics diagnostics";
    constexpr const wchar_t* kVp = L"Visual pipeline diagnostics";
    const Diagnostics::VisualFrameDiagnosticsSnapshot& visual = graphics.visualPipeline;

    AddOperationsFact(facts, kGd, L"GPU memory",
                      Ops::FormatGpuMemoryUsage(graphics.running, graphics.memoryBudget.allocatedBytes,
                                                graphics.memoryBudget.recommendedBytes));
    AddCountFact(facts, kGd, L"Render queue depth", graphics.renderQueueDepth);
    AddCountFact(facts, kGd, L"Coalesced render work", graphics.coalescedRenderWork);
    // Only the failed count sets the severity. Posted 8, executed 7, failed 0 stays Normal even
    // though one item has not run; a single failure makes the whole row Critical.
    AddOperationsFact(
        facts, kGd, L"Latest render work posted/executed/failed",
        Slashed({graphics.latestRenderWorkPosted, graphics.latestRenderWorkExecuted, graphics.latestRenderWorkFailed}),
        graphics.latestRenderWorkFailed != 0 ? Severity::Critical : Severity::Normal);
    if (const wchar_t* status = RenderThreadStatusText(graphics.lastRenderFailureKind))
    {
        AddOperationsFact(facts, kGd, L"Render thread status", status, Severity::Critical);
    }
    // The formatter takes a count, a total and a maximum, in that order. The present row below
    // passes its own three figures the same way; swapping any of them would still compile, as they
    // are plain numbers.
    AddOperationsFact(facts, kGd, L"CPU frame avg/max",
                      Ops::FormatFactAverageMaximum(graphics.threadRenderedFrames, graphics.totalFrameRenderNanoseconds,
                                                    graphics.maxFrameRenderNanoseconds));
    AddOperationsFact(facts, kGd, L"Present avg/max",
                      Ops::FormatFactAverageMaximum(graphics.presentTiming.count,
                                                    graphics.presentTiming.totalNanoseconds,
                                                    graphics.presentTiming.maxNanoseconds));
    AddOperationsFact(facts, kGd, L"Live textures/resources", Slashed({graphics.liveTextures, graphics.liveResources}));
    AddOperationsFact(facts, kGd, L"Live RTV/SRV",
                      Slashed({graphics.liveRenderTargetViews, graphics.liveShaderResourceViews}));
    AddOperationsFact(facts, kGd, L"Live buffers/shaders", Slashed({graphics.liveBuffers, graphics.liveShaders}));
    AddCountFact(facts, kGd, L"Live keyed mutexes", graphics.liveKeyedMutexes);
    AddCountFact(facts, kGd, L"Live provider visuals", graphics.liveProviderVisuals);

    AddOperationsFact(facts, kVp, L"CPU/GPU submissions", Slashed({visual.cpuSubmissions, visual.gpuSubmissions}));
    // Put together by hand because Slashed takes bare counts, while here each count is followed by
    // its byte size in brackets.
    AddOperationsFact(facts, kVp, L"Uploads/readbacks",
                      std::to_wstring(visual.uploads) + L" (" + Ops::FormatFactBytes(visual.uploadBytes) + L") / " +
                          std::to_wstring(visual.readbacks) + L" (" + Ops::FormatFactBytes(visual.readbackBytes) +
                          L")");
    AddOperationsFact(facts, kVp, L"Staging/Map/Unmap", Slashed({visual.staging, visual.maps, visual.unmaps}));
    // Frames that cross external CPU memory or are decoded in software raise Attention, while
    // hardware decodes do not. Counts of 0, 0 and 50 are Normal; 1, 0 and 50 are not.
    AddOperationsFact(
        facts, kVp, L"Decode/external boundaries",
        std::to_wstring(visual.externalCpuFrames) + L" external CPU / " + std::to_wstring(visual.softwareDecodes) +
            L" software decode / " + std::to_wstring(visual.hardwareDecodes) + L" hardware decode",
        visual.externalCpuFrames != 0 || visual.softwareDecodes != 0 ? Severity::Attention : Severity::Normal);
    AddOperationsFact(facts, kVp, L"GDI/DIB and BitBlt", Slashed({visual.gdiDibs, visual.bitBlts}),
                      visual.gdiDibs != 0 || visual.bitBlts != 0 ? Severity::Attention : Severity::Normal);
    AddOperationsFact(facts, kVp, L"Texture allocation/reuse",
                      Slashed({visual.textureAllocations, visual.textureReuses}));
    // Any one of the three counts above zero is enough for Attention, so the reader has to look at
    // the numbers to see which one caused it.
    AddOperationsFact(facts, kVp, L"Queue drops/sync/device",
                      Slashed({visual.queueDrops, visual.synchronizations, visual.deviceEvents}),
                      visual.queueDrops != 0 || visual.synchronizations != 0 || visual.deviceEvents != 0
                          ? Severity::Attention
                          : Severity::Normal);
    AddCountFact(facts, kVp, L"Shared texture captures", visual.sharedTextureCaptures);

    // A fault needs all three conditions: a display attached, a provider installed and still no
    // state. Without a display or a provider, missing state is expected and the row stays Normal.
    const bool designerFault =
        graphics.designerDisplayAttached && graphics.designerProviderInstalled && !graphics.designerStateAvailable;
    AddOperationsFact(facts, kGd, L"Viruzi Dedovazu display/provider/state",
                      std::wstring(graphics.designerDisplayAttached ? L"attached" : L"not attached") + L" / " +
                          (graphics.designerProviderInstalled ? L"provider" : L"no provider") + L" / " +
                          (graphics.designerStateAvailable ? L"available" : L"unavailable"),
                      designerFault ? Severity::Critical : Severity::Normal);
    AddOperationsFact(facts, kGd, L"Viruzi Dedovazu samples/failures",
                      Slashed({graphics.designerSamples, graphics.designerMisses}) + L" revision " +
                          std::to_wstring(graphics.designerRevision) + L" elements " +
                          std::to_wstring(graphics.designerElementCount));

    // Totals over every source in the list, which stay at zero when it is empty.
    std::uint64_t frames = 0;
    std::uint64_t retained = 0;
    std::uint64_t maximum = 0;
    std::uint64_t delay = 0;
    std::uint64_t evictions = 0;
    std::uint64_t cpu = 0;
    std::uint64_t cpuBytes = 0;
    std::uint64_t gpu = 0;
    std::uint64_t external = 0;
    std::uint64_t dropped = 0;
    for (const Graphics::SourceFrameCacheSourceSnapshot& source : sourceFrames)
    {
        frames += source.retainedFrames;
        retained += source.retainedBytes;
        // Adds up the limits of the sources rather than picking the largest. Two sources with
        // limits of 100 and 50 bytes give 150, the figure that matches the summed retained bytes
        // beside it.
        maximum += source.maxRetainedBytes;
        delay += source.delayFrames;
        evictions += source.delayEvictions;
        cpu += source.cpuSubmissions;
        cpuBytes += source.cpuSubmittedBytes;
        gpu += source.gpuSubmissions;
        external += source.externalCpuFrames;
        dropped += source.droppedFrames;
    }
    // The first number is how many sources the list holds, the second the frames they retain
    // together. No sources gives "0 / 0".
    AddOperationsFact(facts, kGd, L"Source-frame cache sources/frames", Slashed({sourceFrames.size(), frames}));
    AddOperationsFact(facts, kGd, L"Source-frame retained/max bytes",
                      Ops::FormatFactBytes(retained) + L" / " + Ops::FormatFactBytes(maximum));
    AddOperationsFact(facts, kGd, L"Source-frame delay frames/evictions", Slashed({delay, evictions}));
    // The byte size belongs to the CPU submissions; the GPU side has a count alone.
    AddOperationsFact(facts, kVp, L"Source CPU/GPU submissions",
                      std::to_wstring(cpu) + L" (" + Ops::FormatFactBytes(cpuBytes) + L") / " + std::to_wstring(gpu));
    // This number comes from the visual pipeline snapshot, unlike its neighbours, which are sums
    // over the source list.
    AddCountFact(facts, kVp, L"Source transparent clears", visual.transparentClears);
    // Drops alone raise the severity here. External frames do not, though the pipeline's own
    // external CPU count does so in the decode row above.
    AddOperationsFact(facts, kVp, L"Source external/drops", Slashed({external, dropped}),
                      dropped != 0 ? Severity::Attention : Severity::Normal);
}

} // namespace

// Builds the list in a fixed order from snapshots handed in by the caller and from state read off
// the session. The system, area, counter and binding rows are present on every call. The graphics
// details depend on includeDetails, on a graphics session and on what the caller managed to
// obtain.
std::vector<Ops::OperationsFact> ApplicationSession::BuildOperationsFactsLocked(
    const std::optional<Graphics::GraphicsSessionSnapshot>& graphics,
    const std::vector<Graphics::SourceFrameCacheSourceSnapshot>& sourceFrames, const Ops::MemoryPolicySnapshot& memory,
    const std::wstring& graphicsError, bool includeDetails) const
{
    OperationsFactList facts;
    // Room for a usual list, to avoid regrowth while rows are added. It is no limit; more rows
    // simply make the vector grow.
    facts.reserve(96);

    AddOperationsFact(facts, L"System", L"CPU", Ops::FormatProcessCpuUsage());
    // The memory texts arrive already formatted. The usage row and the limit row share one
    // severity, so both change together, while the two rows after them keep the default.
    AddOperationsFact(facts, L"System", L"Orvex memory", memory.usageText, memory.severity);
    AddOperationsFact(facts, L"System", L"Memory information limit", memory.limitText, memory.severity);
    AddOperationsFact(facts, L"System", L"Working memory", memory.workingMemoryText);
    AddOperationsFact(facts, L"System", L"Available system memory", memory.availableMemoryText);

    // The areas the session does not own yet (outputs, replay, guests, integrations)
    // count as absent: "Not started" unless their start-up was recorded as failed.
    const StartupOutcome& o = outcome;
    // For each area the object's presence gives "Ready" or "Not started", and the recorded outcome
    // can override it with "Failed".
    AddAreaRows(facts, L"Operations", operationsService != nullptr, o.operationsStartupFailed,
                o.operationsStartupMessage, L"Operations startup detail");
    // Joins message and detail with a space, so "Open failed." and "Disk full." become "Open
    // failed. Disk full."
    std::wstring coreMessage = o.coreStartupMessage;
    if (!o.coreStartupDetail.empty())
    {
        coreMessage += L" " + o.coreStartupDetail;
    }
    // When the main message is empty, empty text is passed even if a detail exists, since the
    // joined text would then start with a bare space. In that case a failed core shows its status
    // without a detail row.
    AddAreaRows(facts, L"Core", coreSession != nullptr, o.coreStartupFailed,
                o.coreStartupMessage.empty() ? std::wstring() : coreMessage, L"Core startup detail");
    AddAreaRows(facts, L"Graphics", graphicsSession != nullptr, o.graphicsStartupFailed, o.graphicsStartupMessage,
                L"Graphics startup detail");
    AddAreaRows(facts, L"Audio", audioGraphSession != nullptr, o.audioStartupFailed, o.audioStartupMessage,
                L"Audio startup detail");
    AddAreaRows(facts, L"Output", false, o.outputStartupFailed, o.outputStartupMessage, L"Output startup detail");
    AddAreaRows(facts, L"Replay", false, o.replayStartupFailed, o.replayStartupMessage, L"Replay startup detail");
    AddAreaRows(facts, L"Guest", false, o.guestStartupFailed, o.guestStartupMessage, L"Guest startup detail");
    AddAreaRows(facts, L"Integrations", false, o.integrationsStartupFailed, o.integrationsStartupMessage,
                L"Integrations startup detail");
    AddAreaRows(facts, L"Source providers", sourceProviderCatalog != nullptr, o.sourceProvidersStartupFailed,
                o.sourceProvidersStartupMessage, L"Source provider startup detail");

    const QuiescenceState activity = QueryQuiescence();
    // Read once into a local, so the word and the severity of the "Destroying" row cannot disagree
    // if the session starts closing in between.
    const bool closing = IsDestroying();
    // Works on a copy of the switcher's state, so the running flag and the generation shown below
    // come from the same reading.
    const AutoSwitcherState switcher = CopyAutoSwitcherState();
    AddOperationsFact(facts, L"Application", L"Destroying", YesNo(closing),
                      closing ? Severity::Attention : Severity::Normal);
    AddCountFact(facts, L"Application", L"Callbacks in flight", activity.callbacksInFlight);
    AddCountFact(facts, L"Runtime", L"Operations in flight", activity.openOperations);
    AddOperationsFact(facts, L"Automation", L"Auto switcher running", YesNo(switcher.running));
    AddCountFact(facts, L"Automation", L"Auto switcher generation", switcher.runGeneration);
    // The switcher's worker, which owns its items, is not part of the session yet.
    AddCountFact(facts, L"Automation", L"Auto switcher item count", 0);
    // Reads the atomic counter at this moment, so it may be newer than the graphics snapshot the
    // caller passed in.
    AddCountFact(facts, L"Graphics", L"Scene revision", renderStateRefreshCounter.load());

    // The motion diagnostics join here once the session owns a motion session.

    if (includeDetails && graphicsSession != nullptr)
    {
        // A snapshot wins over an error text. With no snapshot the error becomes one Critical row,
        // and with neither nothing is added, so missing detail rows do not by themselves mean a
        // failure.
        if (graphics)
        {
            AppendGraphicsDetailFacts(facts, *graphics, sourceFrames);
        }
        else if (!graphicsError.empty())
        {
            AddOperationsFact(facts, L"Graphics diagnostics", L"Snapshot", graphicsError, Severity::Critical);
        }
    }

    // The session tracks no displays and holds no source runtime bindings of its own yet.
    AddCountFact(facts, L"Runtime", L"Tracked displays", 0);
    AddCountFact(facts, L"Runtime", L"Source provider runtime bindings", 0);
    // This count is asked for on every call, unlike the two fixed zeros before it.
    AddCountFact(facts, L"Runtime", L"Output profile runtime bindings", OutputProfileRuntimeBindingCount());
    return facts;
}

} // namespace Orvex::Native::Runtime
