#pragma once

#include "orvex/tools/tools.h"
#include "tools/src/MediaToolDocumentStore.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"
#include "tools/src/subtitles/SubtitleDocumentStore.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

// The one tools session of the process: its components, the leases that keep it alive
// while an export works on it, and the registry that creates, retires and drains it.
// A destroy returns at once; a background thread closes the session once its last
// lease ended, and a drain waits for that thread before the next session may start.
namespace Orvex::Native::Tools
{

class ToolsSession
{
public:
    // The speech tool may be null (sessions built by tests of other parts).
    ToolsSession(std::unique_ptr<MediaToolDocumentStore> mediaStore,
                 std::unique_ptr<Speech::SpeechTranscriptionTool> speechTool = nullptr);
    ToolsSession(const ToolsSession&) = delete;
    ToolsSession& operator=(const ToolsSession&) = delete;
    ~ToolsSession();

    MediaToolDocumentStore& MediaStore() const noexcept { return *mediaStore_; }
    Media::SubtitleDocumentStore& SubtitleStore() const noexcept { return *subtitleStore_; }
    Speech::SpeechTranscriptionTool* SpeechTool() const noexcept { return speechTool_.get(); }

    // Returns once no lease holds the session; false when waiting could not be done
    // as it should, and the session was waited for by polling instead.
    bool WaitForLeasesToEnd() noexcept;
    // Takes the components down; the store drains its queue first. Runs once.
    void Close() noexcept;

private:
    friend class ToolsSessionLease;
    friend class ToolsSessionRegistry;

    std::uint64_t ActiveLeases() noexcept;

    std::unique_ptr<MediaToolDocumentStore> mediaStore_;
    std::unique_ptr<Media::SubtitleDocumentStore> subtitleStore_;
    std::unique_ptr<Speech::SpeechTranscriptionTool> speechTool_;
    std::mutex mutex_;
    std::condition_variable leasesChanged_;
    std::uint64_t activeLeases_ = 0;
};

// Holds a session open until it ends; an empty lease holds nothing.
class ToolsSessionLease
{
public:
    ToolsSessionLease() = default;
    ToolsSessionLease(const ToolsSessionLease&) = delete;
    ToolsSessionLease& operator=(const ToolsSessionLease&) = delete;
    ~ToolsSessionLease();

    ToolsSession* Session() const noexcept { return session_; }

private:
    friend class ToolsSessionRegistry;

    ToolsSession* session_ = nullptr;
};

inline constexpr std::uint32_t DrainWithoutLimit = ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT;
inline constexpr std::uint32_t DefaultToolQueueCapacity = 32;

class ToolsSessionRegistry
{
public:
    // Builds a session whose FFmpeg tools are looked for below `baseFolder` and
    // registers it. Refused before anything is built while a session lives, is being
    // built or is still closing: building one would load, and rewrite, the journal the
    // live session is writing.
    static OrvexToolsStatus Create(const OrvexToolsCreateArgs* args, const std::filesystem::path& baseFolder,
                                   OrvexToolsHandle* handle);
    static OrvexToolsStatus Destroy(OrvexToolsHandle* handle);
    static OrvexToolsStatus DrainShutdown(std::uint32_t timeoutMilliseconds);
    // On success the lease holds the handle's session until it ends.
    static OrvexToolsStatus ResolveSession(const OrvexToolsHandle& handle, ToolsSessionLease& lease);
};

// Runs `action` with the handle's session while a lease holds it: the resolution's
// status when the handle names no live session, the plain failure when anything throws.
template <typename Action> OrvexToolsStatus WithToolsSession(OrvexToolsHandle handle, Action&& action) noexcept
{
    try
    {
        ToolsSessionLease lease;
        OrvexToolsStatus resolved = ToolsSessionRegistry::ResolveSession(handle, lease);
        if (resolved.code != OrvexToolsStatusOk)
        {
            return resolved;
        }
        DisposeToolsStatus(&resolved);
        return action(*lease.Session());
    }
    catch (...)
    {
        return MakeFailureStatus();
    }
}

} // namespace Orvex::Native::Tools
