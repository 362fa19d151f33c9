/*
 * Runs runtime workspace jobs and waits for them by polling until they end or a deadline passes. A
 * job that could not be begun is never waited for or released. Activating a scene by position
 * first resolves the scene and layout from a domain snapshot, then builds job arguments and takes
 * the same begin and wait path. The wait reads time and sleeps through a clock object, so both can
 * be replaced.
 */
#include "automation/src/commands/WorkspaceActions.h"

#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/ScenePanelProjection.h"
#include "automation/src/handlers/WorkspaceCommandAdmission.h"

#include "orvex/runtime/core_domain.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace Orvex::Native::Automation
{

namespace
{

constexpr auto kDeadline = std::chrono::seconds(5);
// With the five second deadline this allows about 5000 / 20 = 250 reads at most.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Measures the zero-terminated text, since the view needs a length; null gives an empty string.
std::wstring PayloadText(const OrvexAutomationChar16* text)
{
    if (text == nullptr)
    {
        return {};
    }
    std::size_t length = 0;
    while (text[length] != 0)
    {
        ++length;
    }
    return ViewText(OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, text, length});
}

// Converts to UTF-16. A code point from 0x10000 up becomes a surrogate pair: 0x1F600 less 0x10000
// is 0xF600, giving 0xD83D and 0xDE00. Where wchar_t has 16 bits, units pass through unchanged.
std::u16string Units(const std::wstring& text)
{
    std::u16string units;
    for (const wchar_t character : text)
    {
        const auto point = static_cast<std::uint32_t>(character);
        if (point >= 0x10000)
        {
            units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<char16_t>(point));
        }
    }
    return units;
}

// Releases the job on every way out, with the cancel request unless it ended.
class JobRelease
{
public:
    JobRelease(OrvexRuntimeHandle runtime, std::uint64_t jobId) : runtime_(runtime), jobId_(jobId) {}
    ~JobRelease()
    {
        OrvexRuntimeStatus status = orvex_runtime_workspace_job_release(runtime_, jobId_, cancel ? 1u : 0u);
        orvex_runtime_status_dispose(&status);
    }
    JobRelease(const JobRelease&) = delete;
    JobRelease& operator=(const JobRelease&) = delete;

    // Starts as true so that a timeout, a failed read or an exception cancels the job; the wait
    // clears it once the job has ended.
    bool cancel = true;

private:
    OrvexRuntimeHandle runtime_;
    std::uint64_t jobId_;
};

// Owns one domain snapshot and disposes it with the object. Pointers and text views taken from
// view must not outlive it, and read must be checked before view is used.
class DomainView
{
public:
    explicit DomainView(OrvexRuntimeHandle runtime)
    {
        view.size = sizeof(view);
        OrvexRuntimeStatus status = orvex_runtime_core_get_domain_snapshot(runtime, &view);
        read = status.code == 0;
        orvex_runtime_status_dispose(&status);
    }
    ~DomainView() { orvex_runtime_core_domain_snapshot_dispose(&view); }
    DomainView(const DomainView&) = delete;
    DomainView& operator=(const DomainView&) = delete;

    OrvexRuntimeCoreDomainSnapshot view{};
    bool read = false;
};

bool StartAndWait(OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceJobArgs& args,
                  const WorkspaceJobCompleted& onCompleted)
{
    std::uint64_t jobId = 0;
    OrvexRuntimeStatus status = orvex_runtime_workspace_job_begin(runtime, &args, &jobId, nullptr, nullptr);
    const bool begun = status.code == 0;
    orvex_runtime_status_dispose(&status);
    return begun && WaitForWorkspaceAction(runtime, jobId, onCompleted);
}

} // namespace

bool RunWorkspaceAction(OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceJobArgs& args,
                        const WorkspaceJobCompleted& onCompleted)
{
    return StartAndWait(runtime, args, onCompleted);
}

const WorkspaceWaitClock& SystemWaitClock()
{
    // The steady clock keeps the deadline unaffected by changes to the system time.
    static const WorkspaceWaitClock clock{[] { return std::chrono::steady_clock::now(); },
                                          [](std::chrono::steady_clock::duration pause)
                                          { std::this_thread::sleep_for(pause); }};
    return clock;
}

bool WaitForWorkspaceAction(OrvexRuntimeHandle runtime, std::uint64_t jobId, const WorkspaceJobCompleted& onCompleted,
                            const WorkspaceWaitClock& clock)
{
    // Created before the first read, so an exception from the callback also releases the job.
    JobRelease release(runtime, jobId);
    const auto deadline = clock.now() + kDeadline;
    while (clock.now() < deadline)
    {
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        OrvexRuntimeStatus status = orvex_runtime_workspace_job_read(runtime, jobId, &snapshot);
        const bool read = status.code == 0;
        orvex_runtime_status_dispose(&status);
        // Copied out because they are needed after the snapshot is disposed.
        const std::uint32_t state = snapshot.state;
        const std::uint32_t result = snapshot.resultCode;
        try
        {
            // The callback sees the snapshot just before disposal and must not keep pointers into
            // it. It runs once at most, as the same state ends the loop below.
            if (read && state == 3 && result == 0 && onCompleted)
            {
                onCompleted(snapshot);
            }
        }
        catch (...)
        {
            orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
            throw;
        }
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        if (!read)
        {
            return false;
        }
        // States from 3 up count as ended, so no cancel is sent, but only state 3 with result 0 is
        // a success.
        if (state >= 3)
        {
            release.cancel = false;
            return state == 3 && result == 0;
        }
        clock.sleep(kPollInterval);
    }
    return false;
}

bool RunScenePositionAction(OrvexRuntimeHandle runtime, const OrvexAutomationCoreDomainMutationPayload& payload)
{
    std::wstring sceneId = PayloadText(payload.text1);
    const std::wstring collectionId = PayloadText(payload.text2);
    std::wstring layoutId = PayloadText(payload.text4);
    const std::uint32_t position = payload.value4;
    // Positions count from 1, and the range is checked even when the payload names a scene.
    if (position < 1 || position > 10)
    {
        return false;
    }
    // Must live to the end of the function's lookups: collection and the panel's scenes refer to
    // its data.
    const DomainView domain(runtime);
    if (!domain.read)
    {
        return false;
    }
    const OrvexRuntimeCoreDomainSnapshot& view = domain.view;
    const OrvexRuntimeCoreCollectionView* collection = nullptr;
    for (std::uint64_t index = 0; index < view.collectionCount && collection == nullptr; ++index)
    {
        if (view.collections[index].active != 0 && ViewEquals(view.collections[index].id, collectionId))
        {
            collection = &view.collections[index];
        }
    }
    if (collection == nullptr)
    {
        return false;
    }
    // Without a scene id, the position picks from the panel: position 1 is scenes[0]. The layout
    // is then taken from the panel too, replacing the one in the payload.
    if (sceneId.empty())
    {
        const WebScenePanelProjection panel(runtime, view, *collection, false);
        if (panel.layoutId.empty() || panel.scenes.size() < position)
        {
            return false;
        }
        sceneId = ViewText(panel.scenes[position - 1]->id);
        layoutId = panel.layoutId;
    }
    // If the scene is already on program and the layout exists in this collection, the call
    // succeeds without a job. With an unknown layout it goes on to build one.
    if (ViewEquals(collection->programSceneId, sceneId))
    {
        for (std::uint64_t index = 0; index < view.layoutCount; ++index)
        {
            if (ViewEquals(view.layouts[index].id, layoutId) && ViewEquals(view.layouts[index].collectionId, collectionId))
            {
                return true;
            }
        }
    }
    // The copied payload holds bare pointers into these two strings, so they must outlive it.
    const std::u16string scene = Units(sceneId);
    const std::u16string layout = Units(layoutId);
    OrvexAutomationCoreDomainMutationPayload copy = payload;
    copy.text1 = scene.c_str();
    copy.text4 = layout.c_str();
    WorkspaceJobRecord job{};
    if (!TryBuildSceneActivationJob(copy, 1, job))
    {
        return false;
    }
    // Guards the memcpy below: the record and the argument struct must have the same size.
    static_assert(sizeof(OrvexRuntimeWorkspaceJobArgs) == WorkspaceJobBytes);
    OrvexRuntimeWorkspaceJobArgs args;
    std::memcpy(&args, job.data(), sizeof(args));
    return StartAndWait(runtime, args, {});
}

} // namespace Orvex::Native::Automation
