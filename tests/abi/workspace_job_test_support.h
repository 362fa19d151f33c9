#pragma once

// What the workspace job tests share: a latch over the completion callback, a runner
// that begins a job and waits for it, the record with its size set, and a collection
// to work in.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/workspace_jobs.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace OrvexWorkspaceJobTest
{

using namespace OrvexLifecycleTest;

using WorkspaceJobs = LifecycleRuntime;

inline constexpr auto Patience = std::chrono::seconds(30);

inline const std::u16string NotStarted = u"The operation could not be started. Check the selected items.";
inline const std::u16string Unavailable = u"This operation is unavailable.";

// Counts completions; waits for them with a generous bound.
struct Latch
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    static void Completed(void* context)
    {
        auto* latch = static_cast<Latch*>(context);
        std::lock_guard lock(latch->mutex);
        ++latch->count;
        latch->changed.notify_all();
    }

    bool WaitFor(int expected)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Patience, [&] { return count >= expected; });
    }

    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }
};

inline OrvexRuntimeWorkspaceJobArgs Args(std::uint32_t kind, std::uint32_t subKind = 0)
{
    OrvexRuntimeWorkspaceJobArgs args{};
    args.size = sizeof(args);
    args.kind = kind;
    args.subKind = subKind;
    return args;
}

inline std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

struct Finished
{
    std::uint32_t state = 0;
    std::uint32_t code = 0;
    std::u16string message;
};

class Jobs
{
public:
    explicit Jobs(OrvexRuntimeHandle runtime) : runtime_(runtime) {}

    // Begins the job and waits for its callback; the job id, or 0 when refused.
    std::uint64_t Run(const OrvexRuntimeWorkspaceJobArgs& args, Outcome* refusal = nullptr)
    {
        std::uint64_t id = 0;
        const int before = latch_.Count();
        Outcome outcome = Take(orvex_runtime_workspace_job_begin(runtime_, &args, &id, &Latch::Completed, &latch_));
        if (refusal != nullptr)
        {
            *refusal = outcome;
        }
        if (outcome.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            return 0;
        }
        EXPECT_TRUE(latch_.WaitFor(before + 1)) << args.kind;
        return id;
    }

    Finished ReadAndRelease(std::uint64_t id)
    {
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        Finished finished;
        EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime_, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        finished.state = snapshot.state;
        finished.code = snapshot.resultCode;
        finished.message = Read(snapshot.message);
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime_, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return finished;
    }

    Latch& Completions() { return latch_; }

private:
    OrvexRuntimeHandle runtime_;
    Latch latch_;
};

inline void CreateCollection(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeCoreCollectionCreateArgs args{};
    args.size = sizeof(args);
    args.name = u"Studio";
    args.brandPrimaryColor = args.brandSecondaryColor = args.brandPrimaryTextColor = args.brandSecondaryTextColor =
        u"#FFFFFF";
    args.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
    args.initialLayoutWidth = 1280;
    args.initialLayoutHeight = 720;
    args.functionalityLevel = 2;
    ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

// The id of the source named `name` in the workspace view, empty when none is.
inline std::u16string SourceIdNamed(OrvexRuntimeHandle runtime, const std::u16string& name)
{
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    std::u16string id;
    if (Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        for (std::uint64_t index = 0; index < domain.sourceCount; ++index)
        {
            if (Read(domain.sources[index].name) == name)
            {
                id = Read(domain.sources[index].id);
            }
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return id;
}

} // namespace OrvexWorkspaceJobTest
