// Scene activation begun through the interface: the desktop request is checked in
// its exact shape and handed to the runtime's workspace jobs, which change the
// program scene.

#include "tests/automation_abi/automation_abi_support.h"

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/workspace_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{

using namespace OrvexAutomationAbiTest;
using OrvexLifecycleTest::Code;

// Bounds both waits in these tests, the one for the completion callback and the polling of the
// program scene. Each ends as soon as its condition holds, so the length costs time only when
// something fails.
constexpr auto Generous = std::chrono::seconds(60);

// Copies by length, so the view needs no terminator and the result outlives disposal of the
// snapshot it came from. Null data gives an empty string, since building a string from a null
// pointer is not allowed.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Lets the test thread wait for the job's callback, which may come on another thread. The begin
// call receives only a raw pointer to it, so it has to stay alive until the callback has returned.
struct Completion
{
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex. It is a count and not a flag, so that a second callback can be told
    // from the first.
    int calls = 0;

    // Static, so that it can be passed as a plain function pointer; the context must be the
    // Completion given at begin. Notifying under the lock keeps the waiter from returning and
    // destroying the condition variable while it is still being notified.
    static void Call(void* context)
    {
        auto& self = *static_cast<Completion*>(context);
        std::lock_guard lock(self.mutex);
        ++self.calls;
        self.changed.notify_all();
    }

    // The predicate is tested before the first sleep, so a callback that ran earlier is not
    // missed, and a spurious wake-up does not end the wait. The result is false when the bound
    // passes without a call.
    bool WaitForCall()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Generous, [&] { return calls > 0; });
    }
};

// The host carries out "scene.activate" itself; the activation export only needs the
// command to be available.
void HostActivates(void*, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
{
    result->code = 0;
}

// Adds a collection, its layout and a second scene to the base fixture and keeps their ids, from
// which Request builds an activation that passes the shape check. Each test then spoils or uses
// that request.
class SceneActivation : public AutomationRegistry
{
protected:
    void SetUp() override
    {
        AutomationRegistry::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so without this
        // check the calls below would go on with a fixture that is not ready.
        if (HasFatalFailure())
        {
            return;
        }
        OrvexRuntimeCoreCollectionCreateArgs collection{};
        collection.size = sizeof(collection);
        collection.name = u"Studio";
        collection.brandPrimaryColor = collection.brandSecondaryColor = collection.brandPrimaryTextColor =
            collection.brandSecondaryTextColor = u"#FFFFFF";
        collection.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        collection.initialLayoutWidth = 1280;
        collection.initialLayoutHeight = 720;
        collection.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &collection)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeOwnedString collectionId{};
        OrvexRuntimeOwnedString layoutId{};
        ASSERT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collectionId, &layoutId)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        // Copied before the owned strings are disposed of. The members also back the raw text
        // pointers that Request puts into its payload.
        collectionId_.assign(collectionId.data, collectionId.length);
        layoutId_.assign(layoutId.data, layoutId.length);
        orvex_runtime_owned_string_dispose(&collectionId);
        orvex_runtime_owned_string_dispose(&layoutId);

        OrvexRuntimeCoreChildNameArgs scene{};
        scene.size = sizeof(scene);
        scene.parentId = collectionId_.c_str();
        scene.name = u"Second";
        ASSERT_EQ(Code(orvex_runtime_core_create_scene(runtime, &scene)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // The scene is found again by its name, because the create call above hands no id back to
        // this code. Read copies the id, so it stays valid after the snapshot is disposed of
        // below.
        for (std::uint64_t index = 0; index < domain.sceneCount; ++index)
        {
            if (Read(domain.scenes[index].name) == u"Second")
            {
                secondScene_ = Read(domain.scenes[index].id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&domain);
        // An empty layout id makes a request invalid, so a set-up that found none is stopped here
        // and not mistaken for a refusal later.
        ASSERT_FALSE(secondScene_.empty());
        ASSERT_FALSE(layoutId_.empty());
    }

    // Takes a new snapshot on each call, so it can be polled. A failed read gives an empty string,
    // which never equals the second scene's id because SetUp insists that the id is not empty.
    std::u16string ProgramScene()
    {
        OrvexRuntimeStudioTransitionSnapshot studio{};
        studio.size = sizeof(studio);
        std::u16string program;
        if (Code(orvex_runtime_studio_transition_snapshot(runtime, &studio)) == ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            program = Read(studio.programSceneId);
        }
        orvex_runtime_studio_transition_snapshot_dispose(&studio);
        return program;
    }

    // A cut to the second scene, as the desktop host asks for it.
    OrvexAutomationCommandInvocation Request()
    {
        OrvexAutomationCommandInvocation invocation =
            Invocation(Id(u"scene.activate"), ORVEX_AUTOMATION_ORIGIN_DESKTOP, 6);
        // Filled as a zeroed local and then copied into the raw record bytes. The fields left at
        // zero matter too: the table of invalid shapes shows value1 = 1 and value4 = 2 being
        // refused.
        OrvexAutomationCoreDomainMutationPayload payload{};
        payload.size = sizeof(payload);
        payload.operation = 142;
        // The payload carries pointers and no copies of the texts, so a request is usable only
        // while the fixture's strings are alive and unchanged.
        payload.text1 = secondScene_.c_str();
        payload.text2 = collectionId_.c_str();
        payload.text4 = layoutId_.c_str();
        payload.value2 = 1; // the cut
        payload.value5 = 1;
        std::memcpy(invocation.payload.record.bytes, &payload, sizeof(payload));
        return invocation;
    }

    // Gives access to the payload inside the record bytes, so a test can alter one field of a
    // finished request in place. The reference is good only as long as the invocation itself.
    static OrvexAutomationCoreDomainMutationPayload& Payload(OrvexAutomationCommandInvocation& invocation)
    {
        return *reinterpret_cast<OrvexAutomationCoreDomainMutationPayload*>(invocation.payload.record.bytes);
    }

    std::u16string collectionId_;
    std::u16string layoutId_;
    std::u16string secondScene_;
};

TEST_F(SceneActivation, AValidRequestChangesTheProgramSceneThroughTheRuntimesJob)
{
    ASSERT_EQ(
        Take(orvex_automation_register_native_handler(automation, Id(u"scene.activate"), HostActivates, nullptr, 0))
            .code,
        0u);
    // If the second scene were already in the program, the final comparison would hold without the
    // job having done anything.
    ASSERT_NE(ProgramScene(), secondScene_);
    Completion completion;
    std::uint64_t jobId = 99;
    {
        // The runtime copies the record and its texts at begin: the caller's request is
        // gone before the job runs.
        auto request = std::make_unique<OrvexAutomationCommandInvocation>(Request());
        const Status begun = Take(
            orvex_automation_begin_scene_activation(automation, request.get(), &jobId, &Completion::Call, &completion));
        ASSERT_EQ(begun.code, 0u) << begun.message;
        // Overwritten before it is freed, so that a late read of the record would meet 0xA5 bytes
        // and not contents that happen to be still intact.
        std::memset(request.get(), 0xA5, sizeof(*request));
    }
    ASSERT_NE(jobId, 0u);
    ASSERT_TRUE(completion.WaitForCall());

    OrvexRuntimeWorkspaceJobSnapshot job{};
    job.size = sizeof(job);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, jobId, &job)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(job.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    EXPECT_EQ(job.resultCode, 0u) << Ascii(job.message.data, job.message.length);
    orvex_runtime_workspace_job_snapshot_dispose(&job);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, jobId, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // The cut has no duration, but the program scene may still follow on the render
    // side: wait for it with a generous bound.
    const auto deadline = std::chrono::steady_clock::now() + Generous;
    // Running past the deadline only ends the loop; the comparison after it reports the failure.
    // The steady clock keeps the bound independent of changes to the system time.
    while (ProgramScene() != secondScene_ && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ProgramScene(), secondScene_);
    EXPECT_EQ(completion.calls, 1);
}

// The request is the one the first test gets accepted. Only the handler registration is left out,
// so availability alone explains the different status.
TEST_F(SceneActivation, AnUnavailableCommandGivesStatusFourAndBeginsNothing)
{
    // No handler for "scene.activate": the command is not ready.
    const std::u16string before = ProgramScene();
    OrvexAutomationCommandInvocation request = Request();
    // Starts at a nonzero value, so the zero expected below must have been written by the refused
    // call.
    std::uint64_t jobId = 99;
    const Status status = Take(orvex_automation_begin_scene_activation(automation, &request, &jobId, nullptr, nullptr));
    EXPECT_EQ(status.code, 4u);
    EXPECT_EQ(status.message, "Scenes cannot be activated right now.");
    EXPECT_EQ(jobId, 0u);
    EXPECT_EQ(ProgramScene(), before);
}

// The handler is registered first, so that status 4 for an unavailable command cannot hide the
// shape check. Every table entry then departs from the valid request in one field.
TEST_F(SceneActivation, RequestsOutsideTheDesktopShapeAreInvalid)
{
    ASSERT_EQ(
        Take(orvex_automation_register_native_handler(automation, Id(u"scene.activate"), HostActivates, nullptr, 0))
            .code,
        0u);
    struct Case
    {
        const char* name;
        void (*shape)(OrvexAutomationCommandInvocation&);
    };
    const Case cases[] = {
        {"origin 3", [](OrvexAutomationCommandInvocation& i) { i.context.origin = 3; }},
        {"origin 2", [](OrvexAutomationCommandInvocation& i) { i.context.origin = 2; }},
        {"a size of 1321", [](OrvexAutomationCommandInvocation& i) { i.size = 1321; }},
        {"a payload envelope of 1264", [](OrvexAutomationCommandInvocation& i) { i.payload.size = 1264; }},
        {"a context of 24", [](OrvexAutomationCommandInvocation& i) { i.context.size = 24; }},
        {"an option word", [](OrvexAutomationCommandInvocation& i) { i.option = 1; }},
        {"payload kind 5", [](OrvexAutomationCommandInvocation& i) { i.payload.kind = 5; }},
        {"a take", [](OrvexAutomationCommandInvocation& i) { Payload(i).value1 = 1; }},
        {"a scene position", [](OrvexAutomationCommandInvocation& i) { Payload(i).value4 = 2; }},
        {"no layout", [](OrvexAutomationCommandInvocation& i) { Payload(i).text4 = u""; }},
        {"no scene", [](OrvexAutomationCommandInvocation& i) { Payload(i).text1 = nullptr; }},
        {"selector 0", [](OrvexAutomationCommandInvocation& i) { Payload(i).value5 = 0; }},
        {"selector 5", [](OrvexAutomationCommandInvocation& i) { Payload(i).value5 = 5; }},
        {"another operation", [](OrvexAutomationCommandInvocation& i) { Payload(i).operation = 141; }},
    };
    const std::u16string before = ProgramScene();
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Built anew for each entry, so that one entry's change does not carry over into the next.
        OrvexAutomationCommandInvocation request = Request();
        entry.shape(request);
        std::uint64_t jobId = 99;
        const Status status =
            Take(orvex_automation_begin_scene_activation(automation, &request, &jobId, nullptr, nullptr));
        EXPECT_EQ(status.code, 1u);
        EXPECT_EQ(status.message, "The scene activation request is not valid.");
        EXPECT_EQ(jobId, 0u);
    }
    OrvexAutomationCommandInvocation another = Request();
    another.commandId = Id(u"scene.create");
    std::uint64_t jobId = 0;
    EXPECT_EQ(Take(orvex_automation_begin_scene_activation(automation, &another, &jobId, nullptr, nullptr)).code, 1u);
    OrvexAutomationCommandInvocation request = Request();
    // Without a place for the job id, or without a request in the next check, the call answers
    // with code 1 and does not follow the null pointer.
    EXPECT_EQ(Take(orvex_automation_begin_scene_activation(automation, &request, nullptr, nullptr, nullptr)).code, 1u);
    EXPECT_EQ(Take(orvex_automation_begin_scene_activation(automation, nullptr, &jobId, nullptr, nullptr)).code, 1u);
    EXPECT_EQ(ProgramScene(), before);
}

// Keeps the three refusals apart: code 1 for a wrong shape, 4 for an unavailable command and 7
// when the runtime itself turns the job down.
TEST_F(SceneActivation, ARuntimeRefusalOfTheJobIsReportedAsAFailure)
{
    ASSERT_EQ(
        Take(orvex_automation_register_native_handler(automation, Id(u"scene.activate"), HostActivates, nullptr, 0))
            .code,
        0u);
    // A target of 513 units passes the library's checks; the runtime's job record
    // refuses it at begin.
    const std::u16string longCollection(513, u'c');
    OrvexAutomationCommandInvocation request = Request();
    Payload(request).text2 = longCollection.c_str();
    std::uint64_t jobId = 99;
    const Status status = Take(orvex_automation_begin_scene_activation(automation, &request, &jobId, nullptr, nullptr));
    EXPECT_EQ(status.code, 7u);
    EXPECT_FALSE(status.message.empty());
    EXPECT_EQ(jobId, 0u);
}

} // namespace
