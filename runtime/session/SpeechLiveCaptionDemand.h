#pragma once

// What the speech tools are asked to caption: at most one subtitle source at a time,
// the audio bus it listens to, the language and the model.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// The defaults are the empty demand: nothing to caption.
struct SpeechLiveCaptionDemandSnapshot
{
    std::uint64_t revision = 1;
    bool active = false;
    std::wstring sourceId;
    // Empty means the tools' default model.
    std::wstring modelId;
    std::wstring language = L"auto";
    std::wstring audioBusName = L"Master";
    // 0 for the master bus, 1 to 8 for buses A to H.
    std::uint32_t audioBusIndex = 0;
    std::uint32_t segmentMilliseconds = 2000;
    std::uint32_t tapCapacity = 256;

    bool operator==(const SpeechLiveCaptionDemandSnapshot&) const = default;
};

// The demand a Subtitle source with live captions makes: it needs a template, a known
// audio bus ("Master"/"Main", a letter A to H, "Bus A" to "Bus H" or a digit 1 to 8, with
// spaces, hyphens and underscores ignored) and a language code of ASCII letters,
// underscores and hyphens. Texts are trimmed and folded with fixed tables, never the
// process locale. True when `demand` was written; false leaves it as it was.
bool TryBuildSpeechLiveCaptionDemandFromSubtitleSource(const Core::SourceDefinitionRecord& definition,
                                                       SpeechLiveCaptionDemandSnapshot& demand);

// The demand of the running sources: of the demanded ids in ascending order, the first
// workspace source that asks for live captions; then, in their order, the further
// definitions (sources run outside the workspace) whose ids are demanded. Otherwise
// the empty demand. Takes no lock.
SpeechLiveCaptionDemandSnapshot
BuildSpeechLiveCaptionDemandSnapshot(const Core::DomainSnapshot& domain, std::vector<std::wstring> demandedSourceIds,
                                     const std::vector<Core::SourceDefinitionRecord>& furtherDefinitions);

// An inactive demand carries the empty demand's texts and numbers; blanks get their
// defaults ("auto", the bus name of the index, 2000 ms, 256 blocks).
SpeechLiveCaptionDemandSnapshot NormalizeSpeechLiveCaptionDemand(SpeechLiveCaptionDemandSnapshot demand);

// The one stored demand, whose revision moves only when the demand really changes, so
// the speech tools restart their captioning only then. Its mutex is a leaf.
class SpeechLiveCaptionDemandStore
{
public:
    // Normalizes and stores; the given revision is never compared or kept.
    void Set(SpeechLiveCaptionDemandSnapshot demand);
    SpeechLiveCaptionDemandSnapshot Get() const;

private:
    mutable std::mutex mutex_;
    SpeechLiveCaptionDemandSnapshot stored_;
};

} // namespace Orvex::Native::Runtime
