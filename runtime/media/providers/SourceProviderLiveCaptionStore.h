#pragma once

// The runtime's mailbox of live captions: the speech tools push the newest caption
// state of an audio stream, and subtitle sources read it for the stream they follow.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Orvex::Native::Runtime::Providers
{

// One stream's caption state as the speech tools report it; the store writes only the
// normalized stream id and the sequence.
struct SourceProviderLiveCaptionSnapshot
{
    std::wstring streamId;
    std::wstring language;
    std::wstring captionText;
    std::wstring statusText;
    std::wstring detail;
    // The demand generation the update answers.
    std::uint64_t generation = 0;
    std::uint64_t transcribedSegmentCount = 0;
    std::uint64_t capturedFrameCount = 0;
    // Unique and increasing in the order updates arrive, so a reader can tell a newer
    // caption from one it has already shown.
    std::uint64_t sequence = 0;
    std::uint32_t state = 0;
    // 0 to 100.
    std::uint32_t progressPercent = 0;
    bool active = false;
};

// What a subtitle source reads captions through.
class ISourceProviderLiveCaptionSource
{
public:
    virtual ~ISourceProviderLiveCaptionSource() = default;
    // True with a copy of the stream's newest caption; false leaves `out` as it was.
    virtual bool TryGetLiveCaption(const std::wstring& streamId, SourceProviderLiveCaptionSnapshot& out) const = 0;
};

class SourceProviderLiveCaptionStore final : public ISourceProviderLiveCaptionSource
{
public:
    // Trimmed and lower-cased by the fixed tables; blank names the stream "master".
    static std::wstring NormalizeStreamId(std::wstring id);

    // Replaces the stream's entry with the snapshot and its next sequence number.
    void Update(SourceProviderLiveCaptionSnapshot snapshot);
    void Clear(const std::wstring& streamId);
    bool TryGetLiveCaption(const std::wstring& streamId, SourceProviderLiveCaptionSnapshot& out) const override;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, SourceProviderLiveCaptionSnapshot> captions_;
    std::uint64_t nextSequence_ = 1;
};

} // namespace Orvex::Native::Runtime::Providers
