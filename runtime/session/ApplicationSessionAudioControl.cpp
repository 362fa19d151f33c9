// The application session's audio control operations for the host: output taps and
// the editors of VST3 plug-ins.

#include "runtime/session/ApplicationSession.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/vst3/Vst3BridgeRuntime.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <exception>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

// Checks a request to add, read or remove an output tap, passes it to the audio graph session, and
// hands plug-in editor windows to the VST3 bridge. The three tap operations share one order:
// without a graph they report audio as unavailable, then they refuse bad arguments, and only then
// does the work run inside RunTapOperation, which turns exceptions into results. Opening an editor
// stands outside that scheme: it returns nothing and does not catch what the bridge throws.
constexpr std::uint32_t kDefaultTapQueueDepth = 64;
// Checked before the exclusion list is reserved, so a caller's 64-bit count cannot drive the size
// of that allocation.
constexpr std::uint64_t kMaxTapExclusions = 4096;
// Bus ids 0 to 8 pass and 9 is the first one refused. The check comes before the cast to
// AudioBusId, which would take any number.
constexpr std::uint32_t kTapBusCount = 9;

RuntimeResult AudioUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Audio is unavailable.");
}

RuntimeResult InvalidTapArgument(std::wstring message)
{
    return MakeResult(RuntimeCode::InvalidArgument, std::move(message));
}

// A failure of the graph under a tap operation, in the tap operations' own words.
RuntimeResult TapAudioFailure(const Audio::AudioException& failure)
{
    return MakeResult(AudioFailureCode(failure), L"Audio operation could not be completed.");
}

// Runs a tap operation, turning what it throws into the operation's own failure.
template <typename Operation> RuntimeResult RunTapOperation(const wchar_t* failedMessage, Operation&& operation)
{
    // The AudioException handler stands first so that a graph failure keeps its own code, while
    // other standard exceptions get the fixed message of the operation. Anything not derived from
    // std::exception still leaves this function.
    try
    {
        return operation();
    }
    catch (const Audio::AudioException& failure)
    {
        return TapAudioFailure(failure);
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, failedMessage);
    }
}

} // namespace

// The window pointer crosses to the bridge as an integer. Nothing is caught here, so the caller
// has to expect exceptions from the bridge.
void ApplicationSession::OpenAudioPluginEditor(const std::wstring& pluginPath, const std::wstring& instanceKey,
                                               void* ownerWindow) const
{
    // The editor belongs to the bridge, which keeps it for the rest of the process.
    Audio::ShowVst3Editor(pluginPath, instanceKey, reinterpret_cast<std::uintptr_t>(ownerWindow));
}

RuntimeResult ApplicationSession::RegisterAudioOutputTap(const std::wstring& tapId, std::uint32_t busId,
                                                         std::uint32_t queueDepth, std::uint32_t flags,
                                                         const char16_t* const* excludedInputIds,
                                                         std::uint64_t excludedCount)
{
    Audio::AudioGraphSession* graph = AudioGraph();
    if (graph == nullptr)
    {
        return AudioUnavailable();
    }
    // No flags are defined for taps, so a nonzero value is refused rather than ignored; reading
    // and removing apply the same rule.
    if (tapId.empty() || flags != 0)
    {
        return InvalidTapArgument(UiMessage(L"native.656017f44dceb772"));
    }
    // A null array is accepted as long as the count is zero. With a count of 1 and a null array
    // the request is refused here, before the loop below would read through the pointer.
    if (excludedCount > kMaxTapExclusions || (excludedCount != 0 && excludedInputIds == nullptr))
    {
        return InvalidTapArgument(UiMessage(L"native.a6fda87190bcea2b"));
    }
    if (busId >= kTapBusCount)
    {
        return InvalidTapArgument(UiMessage(L"native.7ccf2a2b43ea280b"));
    }
    return RunTapOperation(L"Native Audio output tap registration failed.",
                           [&]
                           {
                               Audio::AudioOutputTapDescriptor descriptor;
                               descriptor.tapId = tapId;
                               descriptor.bus = static_cast<Audio::AudioBusId>(busId);
                               // Zero means that the caller leaves the depth to the default of 64;
                               // other values go to the graph unchanged.
                               descriptor.queueDepth = queueDepth == 0 ? kDefaultTapQueueDepth : queueDepth;
                               descriptor.delayMilliseconds = 0;
                               descriptor.excludedInputIds.reserve(static_cast<std::size_t>(excludedCount));
                               for (std::uint64_t index = 0; index < excludedCount; ++index)
                               {
                                   // One null, empty or unconvertible id refuses the whole
                                   // registration. The graph has not been called at this point, so
                                   // no tap with half of its exclusions can come of it.
                                   const char16_t* id = excludedInputIds[index];
                                   std::wstring wide;
                                   if (id == nullptr || id[0] == u'\0' ||
                                       !Core::Text::TryUtf16ToWide(std::u16string_view(id), wide))
                                   {
                                       // This leaves the lambda, not the method; RunTapOperation
                                       // hands the result on unchanged.
                                       return InvalidTapArgument(UiMessage(L"native.ApplicationSession.9a9e2af74ff8"));
                                   }
                                   descriptor.excludedInputIds.push_back(std::move(wide));
                               }
                               graph->RegisterOutputTap(std::move(descriptor));
                               return RuntimeOk();
                           });
}

RuntimeResult ApplicationSession::ReadAudioOutputTap(const std::wstring& tapId, std::uint32_t flags,
                                                     Audio::AudioOutputTapBlock& block, bool& found)
{
    // Cleared before the first check, so every failure below leaves found false, whatever the
    // caller's variable held.
    found = false;
    Audio::AudioGraphSession* graph = AudioGraph();
    if (graph == nullptr)
    {
        return AudioUnavailable();
    }
    if (tapId.empty() || flags != 0)
    {
        return InvalidTapArgument(UiMessage(L"native.d22927b8b03e4386"));
    }
    return RunTapOperation(L"Native Audio output tap read failed.",
                           [&]
                           {
                               // A successful result does not mean that the block was filled. The
                               // caller must look at found, which is false with an Ok result when
                               // the graph had nothing to give.
                               found = graph->TryReadOutputTapBlock(tapId, block);
                               return RuntimeOk();
                           });
}

RuntimeResult ApplicationSession::RemoveAudioOutputTap(const std::wstring& tapId, std::uint32_t flags)
{
    Audio::AudioGraphSession* graph = AudioGraph();
    if (graph == nullptr)
    {
        return AudioUnavailable();
    }
    if (tapId.empty() || flags != 0)
    {
        return InvalidTapArgument(UiMessage(L"native.8dd6ae42da92d01f"));
    }
    return RunTapOperation(L"Native Audio output tap removal failed.",
                           [&]
                           {
                               // The operation counts as done once the graph returns; a refusal by
                               // the graph has to arrive as an exception to be seen by the caller.
                               graph->RemoveOutputTap(tapId);
                               return RuntimeOk();
                           });
}

} // namespace Orvex::Native::Runtime
