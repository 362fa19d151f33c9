#pragma once

#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/core/persistence/OutputMarkArtifacts.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Output
{

// How one output session is marked: the marking block of the output profile it was
// built from, with the names the artifacts and sidecars carry.
struct OutputMarkingSessionConfig
{
    std::wstring sessionId;
    std::wstring collectionId;
    std::wstring layoutId;
    std::wstring layoutName;
    std::wstring profileId;
    std::wstring profileName;
    Core::PersistedOutputMarkFamily family = Core::PersistedOutputMarkFamily::Recording;
    bool manualEnabled = false;
    bool autoEnabled = false;
    bool onMotionTemplate = false;
    bool onPlatformChat = false;
    bool onZoom = false;
    bool onDraw = false;
    bool onDynamicImage = false;
    bool onDynamicVideo = false;
    std::uint32_t beginningBufferMs = 0;
    std::uint32_t endBufferMs = 0;
};

// Something worth clipping that is on air in an output's picture, under the key of the
// path by which the output reaches it.
struct OutputMarkingActivity
{
    std::wstring key;
    Core::PersistedOutputMarkCategory category = Core::PersistedOutputMarkCategory::Draw;
    std::wstring sourceId;
    std::wstring sourceName;
    bool active = true;
};

// The coordinator's queue counters since its last start.
struct OutputMarkingDiagnostics
{
    std::uint64_t workerThread = 0; // a hash of the worker's thread id; 0 before it ran
    std::uint64_t queueDepth = 0;
    std::uint64_t maxQueueDepth = 0;
    std::uint64_t processedCount = 0;
    std::uint64_t failedCount = 0; // failed tasks plus tasks refused by a full queue
};

// True when the config marks ranges of that automatic category: automatic marking and
// the category's own flag are both on. Manual and unknown categories give false.
bool AutomaticCategoryEnabled(const OutputMarkingSessionConfig& config,
                              Core::PersistedOutputMarkCategory category) noexcept;

// The marking config of an output session built from the profile: its collection, the
// layout it renders and the profile's marking block. A broadcast profile is marked in
// its backup recording, every other kind as a recording; negative buffers count as 0.
OutputMarkingSessionConfig OutputMarkingConfigFromProfile(std::wstring sessionId,
                                                          const Core::OutputProfileRecord& profile,
                                                          std::wstring layoutId, std::wstring layoutName);

} // namespace Orvex::Native::Output
