// The raw engine counters support staff read when frames stutter or audio breaks up:
// image decoding and upload work, the render thread's frame timing, effect work, the
// mix graph's timing, every audio input and every bus. Category and name are fixed
// English texts.

#include "runtime/session/OperationsFactRows.h"

#include "foundation/text/TextEncoding.h"

#include <string_view>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

// Gives a digit, not a word, because the result is packed into key=value text. The count tables
// below hold numbers, so they turn their flags into 1U or 0U themselves.
std::wstring Flag(bool value)
{
    return value ? L"1" : L"0";
}

// Folds the counters of two areas into four totals. The four rows are added even when no counter
// matches, and then they show 0.
void AppendImageAssetFacts(OperationsFactList& facts, const Diagnostics::VisualFrameDiagnosticsSnapshot& visual)
{
    std::uint64_t decoded = 0;
    std::uint64_t decodeFailures = 0;
    std::uint64_t uploads = 0;
    std::uint64_t uploadedBytes = 0;
    for (const Diagnostics::VisualFrameDiagnosticCounterSnapshot& counter : visual.counters)
    {
        // The image and dynamic media providers, named exactly so.
        if (counter.area != L"Image" && counter.area != L"DynamicMedia")
        {
            continue;
        }
        // The boundary kind decides which totals a counter feeds. An Image counter at ExternalCpu
        // with 10 frames and 1 failure, plus a DynamicMedia counter at Upload with 9 frames and
        // 4096 bytes, gives 10 decoded, 9 uploads, 4096 bytes and 1 decode failure. Failures at
        // the upload boundary are not added, and other boundary kinds change nothing.
        if (counter.boundaryKind == Diagnostics::VisualFrameBoundaryKind::ExternalCpu)
        {
            decoded += counter.frames;
            decodeFailures += counter.failures;
        }
        else if (counter.boundaryKind == Diagnostics::VisualFrameBoundaryKind::Upload)
        {
            uploads += counter.frames;
            uploadedBytes += counter.bytes;
        }
    }
    AddCountFact(facts, L"Image assets", L"Decoded frames", decoded);
    AddCountFact(facts, L"Image assets", L"GPU uploads", uploads);
    AddCountFact(facts, L"Image assets", L"Uploaded bytes", uploadedBytes);
    AddCountFact(facts, L"Image assets", L"Decode failures", decodeFailures);
}

// Walks three tables of name and value in turn, so the order of the table entries is the order of
// the rows. The first and the last table share the category "Video timing", with the "Effect work"
// rows between them. Times stay in raw nanoseconds, as the row names say.
void AppendVideoTimingFacts(OperationsFactList& facts, const Graphics::GraphicsPerformanceSnapshot& video)
{
    // The names are views of string literals, which live as long as the program, so no view can
    // dangle. Flags become 1 or 0 to fit the shared 64-bit value type.
    const std::pair<std::wstring_view, std::uint64_t> timing[] = {
        {L"Running", video.available ? 1U : 0U},
        {L"Frame callbacks", video.renderedFrames},
        {L"Late frames", video.lateFrames},
        {L"Skipped intervals", video.skippedFrames},
        {L"Frame processing total ns", video.totalFrameRenderNanoseconds},
        {L"Frame processing last ns", video.lastFrameRenderNanoseconds},
        {L"Frame processing maximum ns", video.maxFrameRenderNanoseconds},
        {L"Recent display render maximum ns", video.maxLastRenderNanoseconds},
        {L"Recent scene render maximum ns", video.maxLastCompositionNanoseconds},
        {L"Recent overlay render maximum ns", video.maxLastOverlayNanoseconds},
        {L"Recent presentation maximum ns", video.maxLastPresentNanoseconds},
    };
    for (const auto& [name, value] : timing)
    {
        // A string view does not convert to an owning string by itself, so the copy is spelled
        // out.
        AddCountFact(facts, L"Video timing", std::wstring(name), value);
    }
    const std::pair<std::wstring_view, std::uint64_t> effects[] = {
        {L"Evaluations", video.filterChainRenders},
        {L"Reuses", video.filterChainReuses},
        {L"Input pixels evaluated", video.filterChainPixels},
        {L"Missing output", video.renderReasonMissingOutput},
        {L"Changed settings", video.renderReasonChangedSettings},
        {L"Changed input", video.renderReasonChangedInput},
        {L"Changed texture", video.renderReasonChangedTexture},
        {L"Time dependent", video.renderReasonTimeDependent},
        {L"Scene compositions", video.sceneTextureRenders},
        {L"Scene composition reuses", video.sceneTextureReuses},
    };
    for (const auto& [name, value] : effects)
    {
        AddCountFact(facts, L"Effect work", std::wstring(name), value);
    }
    const std::pair<std::wstring_view, std::uint64_t> displays[] = {
        {L"Visible displays", video.showingDisplays},
        {L"Recent display render total ns", video.lastRenderNanosecondsSum},
        {L"Recent presentation total ns", video.lastPresentNanosecondsSum},
        {L"Recent card render total ns", video.orderedLastRenderNanosecondsSum},
        {L"Recent card presentation total ns", video.orderedLastPresentNanosecondsSum},
    };
    for (const auto& [name, value] : displays)
    {
        AddCountFact(facts, L"Video timing", std::wstring(name), value);
    }
}

// "0,2" of the bus indices in order.
std::wstring JoinBuses(const std::vector<std::uint32_t>& buses)
{
    std::wstring text;
    for (const std::uint32_t bus : buses)
    {
        // The comma goes in front of every index but the first. The text is empty only before the
        // first one, since a number never converts to empty text. An empty list yields empty text,
        // which the caller shows as "buses=[]".
        if (!text.empty())
        {
            text += L',';
        }
        text += std::to_wstring(bus);
    }
    return text;
}

// Adds the totals of the whole graph first, then one packed row for each input, then one for each
// bus. Without inputs or buses the totals still appear, with "Input count" at 0.
void AppendAudioFacts(OperationsFactList& facts, const Audio::AudioGraphSnapshot& audio)
{
    const std::pair<std::wstring_view, std::uint64_t> timing[] = {
        {L"Running", audio.running ? 1U : 0U},
        {L"Sample rate", audio.config.sampleRate},
        {L"Frames per processing interval", audio.config.quantumFrames},
        {L"Processed sample frames", audio.processedFrames},
        {L"Submitted sample frames", audio.submittedFrames},
        {L"Accepted blocks", audio.acceptedBlocks},
        {L"Rejected blocks", audio.rejectedBlocks},
        {L"Overruns", audio.overrunCount},
        {L"Underruns", audio.underrunCount},
        {L"Discontinuities", audio.discontinuityCount},
        {L"Buffered sample frames", audio.bufferingFrames},
        {L"Buffer increases", audio.bufferingIncreaseCount},
        {L"Processed intervals", audio.quantaProcessed},
        {L"Late processing intervals", audio.lateDeadlines},
        {L"Real-time scheduling active", audio.realTimeSchedulingActive != 0 ? 1U : 0U},
        {L"Registered output readers", audio.registeredOutputTapCount},
        {L"Output reader dropped blocks", audio.droppedOutputTapBlocks},
        {L"Output reader skipped blocks", audio.skippedOutputTapBlocks},
        {L"Input count", audio.inputs.size()},
    };
    for (const auto& [name, value] : timing)
    {
        AddCountFact(facts, L"Audio timing", std::wstring(name), value);
    }

    std::uint64_t number = 0;
    for (const Audio::AudioInputGraphSnapshot& input : audio.inputs)
    {
        std::vector<std::uint32_t> routed;
        std::vector<std::uint32_t> mutedOn;
        // The bus number is the index into the input's sends, so routeSends must have at least
        // kAudioBusCount entries. Counting upwards keeps both lists in ascending order.
        for (std::uint32_t bus = 0; bus < Audio::kAudioBusCount; ++bus)
        {
            const Audio::AudioRouteSend& send = input.routeSends[bus];
            // A mute is noted only on an enabled send, so muted_buses is always a subset of buses.
            // With sends 0 and 2 enabled, 2 muted, and 1 muted but disabled, the row reads
            // buses=[0,2] muted_buses=[2].
            if (send.enabled)
            {
                routed.push_back(bus);
                if (send.muted)
                {
                    mutedOn.push_back(bus);
                }
            }
        }
        // The graph counts submitted frames per input; dropped late frames are what the
        // mixer trims, and discontinuities are where it reset the input's timing.
        std::wstring value =
            L"origin=" + std::to_wstring(input.originKind) + L" rate=" + std::to_wstring(input.format.sampleRate) +
            L" channels=" + std::to_wstring(input.format.channelCount) + L" visible=" + Flag(input.mixerVisible) +
            L" muted=" + Flag(input.muted) + L" buses=[" + JoinBuses(routed) + L"] muted_buses=[" + JoinBuses(mutedOn) +
            L"]" + L" submitted=" + std::to_wstring(input.submittedFrames) + L" accepted=" +
            std::to_wstring(input.acceptedBlocks) + L" rejected=" + std::to_wstring(input.rejectedBlocks) +
            L" silence=" + std::to_wstring(input.silenceFrames) + L" late_trim=" +
            std::to_wstring(input.droppedFrames) + L" timing_resets=" + std::to_wstring(input.discontinuityCount);
        // Inputs are numbered from 1 by their position in the snapshot. The number is no lasting
        // identity: if the snapshot's order changes, the same input gets another number.
        AddOperationsFact(facts, L"Audio input timing", L"Input " + std::to_wstring(++number), std::move(value));
    }

    // Unlike the inputs, a bus is named by the id it carries, not by its position.
    for (const Audio::AudioBusSnapshot& bus : audio.buses)
    {
        AddOperationsFact(facts, L"Audio routing", L"Bus " + std::to_wstring(bus.id),
                          L"enabled=" + Flag(bus.enabled) + L" muted=" + Flag(bus.muted) + L" to_master=" +
                              Flag(bus.routeToMaster) + L" routed_inputs=" + std::to_wstring(bus.routedInputCount));
    }
}

} // namespace

// Takes its strings by value and moves them into the fact, so literals and temporaries can be
// passed without a further copy. Facts go to the end of the list, which makes the order of the
// calls the order of the rows.
void AddOperationsFact(OperationsFactList& facts, std::wstring category, std::wstring name, std::wstring value,
                       Ops::OperationsSeverity severity)
{
    Ops::OperationsFact fact;
    fact.category = std::move(category);
    fact.name = std::move(name);
    fact.value = std::move(value);
    fact.severity = severity;
    facts.push_back(std::move(fact));
}

// Writes the count in plain decimal without separators or a unit, so the unit has to be in the
// name. A zero count still gets its row.
void AddCountFact(OperationsFactList& facts, std::wstring category, std::wstring name, std::uint64_t count)
{
    AddOperationsFact(facts, std::move(category), std::move(name), std::to_wstring(count));
}

// Image rows are added in every case. Video and audio each have three outcomes: a failed read
// gives a single "Unavailable" row, a present snapshot gives its rows, and neither gives nothing.
void AppendEngineTimingFacts(OperationsFactList& facts, const EngineTimingInputs& inputs)
{
    AppendImageAssetFacts(facts, inputs.visual);
    // The failure flag is tested before the snapshot, so a snapshot that is present beside a set
    // flag is ignored.
    if (inputs.graphicsFailed)
    {
        AddOperationsFact(facts, L"Video timing", L"Observation", L"Unavailable", Ops::OperationsSeverity::Attention);
    }
    else if (inputs.graphics)
    {
        AppendVideoTimingFacts(facts, *inputs.graphics);
    }
    if (inputs.audioFailed)
    {
        AddOperationsFact(facts, L"Audio timing", L"Observation", L"Unavailable", Ops::OperationsSeverity::Attention);
    }
    else if (inputs.audio)
    {
        AppendAudioFacts(facts, *inputs.audio);
    }
}

// Tries the text as UTF-8 and falls back to widening byte by byte, so a message in another
// encoding still comes out as something to read.
std::wstring WidenExceptionMessage(const char* text)
{
    // The null test must come first, because building a string view from a null pointer is
    // undefined.
    if (text == nullptr || *text == '\0')
    {
        return {};
    }
    const std::string_view narrow(text);
    std::wstring wide;
    if (Core::Text::TryUtf8ToWide(narrow, wide))
    {
        return wide;
    }
    // Starts the fallback from empty text, whatever the failed conversion left behind.
    wide.clear();
    wide.reserve(narrow.size());
    for (const char c : narrow)
    {
        // Plain char may be signed. Byte 0xE9 would then widen as a negative number and become
        // 0xFFE9 in a 16-bit wchar_t; going through unsigned char keeps it at 0x00E9.
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

} // namespace Orvex::Native::Runtime
