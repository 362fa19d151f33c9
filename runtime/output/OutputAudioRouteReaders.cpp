/*
 * Connects the audio routes of an output session to taps of the audio graph. Registration creates
 * one tap and one reader per route, fed either by a single input or by a bus, and each reader
 * delivers the same output block type in both cases. Removal rebuilds the tap names from the
 * snapshot, so session id and track numbers must be the same as at registration.
 */
#include "runtime/output/OutputAudioRouteReaders.h"

#include "foundation/text/Ascii.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/output/OutputText.h"

#include <algorithm>
#include <memory>

namespace Orvex::Native::Output
{

namespace
{

constexpr std::uint32_t TapCapacity = 256;

// An input id made only of white space counts as absent, which sends the route to its bus.
bool HasText(std::wstring_view text)
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return !Core::Text::IsAsciiSpace(c); });
}

// What one reader keeps between reads: the input block it reuses.
struct RouteReadState
{
    // Not owned: the graph has to outlive the readers that hold this state.
    Audio::AudioGraphSession* graph = nullptr;
    std::wstring tapId;
    std::uint32_t bus = 0;
    bool inputTap = false;
    Audio::AudioInputTapBlock input;
};

// False means no block. Input blocks are read into the reused state.input and copied across, with
// the bus taken from the route.
bool ReadRoute(RouteReadState& state, Audio::AudioOutputTapBlock& block)
{
    if (state.graph == nullptr || state.tapId.empty())
    {
        return false;
    }
    if (!state.inputTap)
    {
        return state.graph->TryReadOutputTapBlock(state.tapId, block);
    }
    if (!state.graph->TryReadInputTapBlock(state.tapId, state.input))
    {
        return false;
    }
    block.tapId = state.input.tapId;
    block.bus = state.bus;
    block.format = state.input.format;
    block.clock = state.input.clock;
    block.presentationTime = state.input.presentationTime;
    block.duration = state.input.duration;
    block.frameCount = state.input.frameCount;
    block.sequence = state.input.sequence;
    block.samples.assign(state.input.samples.begin(), state.input.samples.end());
    return true;
}

} // namespace

// Session "abc" with track 2 gives "output:abc-track-2".
std::wstring OutputAudioRouteTapId(std::wstring_view sessionId, std::uint32_t trackNumber)
{
    return L"output:" + std::wstring(sessionId) + L"-track-" + std::to_wstring(trackNumber);
}

void RegisterOutputAudioRouteReaders(Audio::AudioGraphSession* audioGraph, const OutputSessionSnapshot& snapshot,
                                     std::vector<OutputAudioRouteReader>& readers)
{
    readers.clear();
    // Without a graph the readers are still created, with a zeroed format, and their reads return
    // false.
    const OrvexRuntimeAudioFormatDescriptor format =
        audioGraph != nullptr ? audioGraph->Snapshot().format : OrvexRuntimeAudioFormatDescriptor{};
    for (const OutputAudioRouteConfig& route : snapshot.audioRoutes)
    {
        // Shared because std::function must be copyable; copies of a reader therefore use the same
        // state and input block.
        auto state = std::make_shared<RouteReadState>();
        state->graph = audioGraph;
        state->tapId = OutputAudioRouteTapId(snapshot.sessionId, route.trackNumber);
        state->bus = ToAudioBusId(route.busId);
        state->inputTap = HasText(route.inputId);
        if (audioGraph != nullptr)
        {
            if (state->inputTap)
            {
                audioGraph->RegisterInputTap({state->tapId, route.inputId, TapCapacity, 0});
            }
            else
            {
                audioGraph->RegisterOutputTap({state->tapId, state->bus, TapCapacity, 0, {}});
            }
        }
        OutputAudioRouteReader reader;
        reader.route = route;
        reader.tapId = state->tapId;
        reader.format = format;
        reader.read = [state](Audio::AudioOutputTapBlock& block) { return ReadRoute(*state, block); };
        readers.push_back(std::move(reader));
    }
}

void RemoveSessionAudioTaps(Audio::AudioGraphSession* audioGraph, const OutputSessionSnapshot& snapshot) noexcept
{
    if (audioGraph == nullptr)
    {
        return;
    }
    std::vector<std::wstring> names;
    try
    {
        // A session without routes uses the plain name, with no track suffix.
        if (snapshot.audioRoutes.empty())
        {
            names.push_back(L"output:" + snapshot.sessionId);
        }
        for (const OutputAudioRouteConfig& route : snapshot.audioRoutes)
        {
            names.push_back(OutputAudioRouteTapId(snapshot.sessionId, route.trackNumber));
        }
    }
    catch (...)
    {
        return;
    }
    // The kind of tap is not looked up, so both removals are tried. Each has its own guard, so one
    // exception does not prevent the remaining removals.
    for (const std::wstring& name : names)
    {
        try
        {
            audioGraph->RemoveOutputTap(name);
        }
        catch (...)
        {
        }
        try
        {
            audioGraph->RemoveInputTap(name);
        }
        catch (...)
        {
        }
    }
}

} // namespace Orvex::Native::Output
