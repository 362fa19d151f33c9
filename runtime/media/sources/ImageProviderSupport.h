#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the image sequence and slideshow providers share: result conversion, setting
// lookups, the steady clock they can be given, and the playback observation that
// publishes every change of the playback state an operation makes.
namespace Orvex::Native::Media::Sources
{

// Steady nanoseconds; tests hand the providers a clock of their own.
using ProviderClock = std::function<std::int64_t()>;
ProviderClock SteadyProviderClock();

// MakeProviderResult; the detail and native code are not kept.
Runtime::Providers::SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode code, std::wstring message);

// Success stays success; a failure keeps the media key when its text survived the
// provider filter unchanged.
Runtime::Providers::SourceProviderResult FromMediaResult(const MediaResult& result);

// The first setting with `key` (exact comparison), or null.
const Runtime::Providers::SourceProviderSetting* FindProviderSetting(const Runtime::Providers::SourceProviderSettings& settings,
                                                                     std::wstring_view key);

// The first "loop" setting becomes a Boolean with `value`, or one is appended.
void WriteLoopSetting(Runtime::Providers::SourceProviderSettings& settings, bool value);

// llround(1e9 / rate) nanoseconds and its products, capped at the largest int64.
std::int64_t FrameDurationNanoseconds(double framesPerSecond);
std::int64_t CappedProduct(std::int64_t duration, std::uint64_t count);

// The identity an instance reports about itself, with UTF-16 copies its description
// points into; fixed for the instance's life, so describing takes no lock.
class ProviderIdentity
{
public:
    ProviderIdentity(const Core::SourceDefinitionRecord& source, std::uint32_t capabilities,
                     std::uint32_t videoQueueDepth, std::uint32_t audioQueueDepth);
    Runtime::Providers::SourceProviderDescriptor Describe() const noexcept;
    const std::wstring& SourceId() const noexcept { return sourceId_; }

private:
    std::wstring sourceId_;
    std::wstring providerKey_;
    std::u16string sourceId16_;
    std::u16string providerKey16_;
    std::uint32_t sourceTypeValue_ = 0;
    std::uint32_t capabilities_ = 0;
    std::uint32_t videoQueueDepth_ = 0;
    std::uint32_t audioQueueDepth_ = 0;
};

// Computes the published state on construction and again on destruction, and hands a
// changed state to `publish` (the instance lock is held for the guard's whole life).
class PlaybackObservation
{
public:
    PlaybackObservation(std::function<Runtime::Providers::SourceProviderPlaybackState()> compute,
                        std::function<void(Runtime::Providers::SourceProviderPlaybackState)> publish)
        : compute_(std::move(compute)), publish_(std::move(publish)), entry_(compute_())
    {
    }
    ~PlaybackObservation()
    {
        try
        {
            const Runtime::Providers::SourceProviderPlaybackState now = compute_();
            if (now != entry_)
            {
                publish_(now);
            }
        }
        catch (...)
        {
            // Publishing never fails an operation.
        }
    }
    PlaybackObservation(const PlaybackObservation&) = delete;
    PlaybackObservation& operator=(const PlaybackObservation&) = delete;

private:
    std::function<Runtime::Providers::SourceProviderPlaybackState()> compute_;
    std::function<void(Runtime::Providers::SourceProviderPlaybackState)> publish_;
    Runtime::Providers::SourceProviderPlaybackState entry_;
};

} // namespace Orvex::Native::Media::Sources
