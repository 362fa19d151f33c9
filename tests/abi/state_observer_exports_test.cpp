// The host's state observer through the export: the registration record checks, one host
// at a time, and the change records the host receives.

#include "orvex/runtime/transitions.h"
#include "orvex/runtime/triggers.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

constexpr char16_t kInvalid[] = u"State feedback registration is not valid.";

// Keeps its own copy of what the runtime reports, so a test can read the records after the
// callback has returned. Each call adds one entry to batches and one to contexts, so the same
// index in both belongs to the same call.
struct Host
{
    struct Record
    {
        std::uint32_t size = 0;
        std::uint32_t kind = 0;
        std::u16string key;
        std::u16string value;
        std::u16string scope;
        std::uint32_t initial = 0;
    };
    std::vector<std::vector<Record>> batches;
    std::vector<std::u16string> contexts;

    // Static, so that it fits a plain callback pointer. The user pointer must be the Host that
    // Registration() stored in the record.
    static std::int32_t Receive(void* user, const OrvexRuntimeStateChange* changes, std::uint64_t count,
                                const OrvexRuntimeChar16* context)
    {
        Host& host = *static_cast<Host*>(user);
        std::vector<Record> batch;
        for (std::uint64_t index = 0; index < count; ++index)
        {
            const OrvexRuntimeStateChange& change = changes[index];
            batch.push_back({change.size, change.kind, change.key, change.value, change.scope, change.initial});
        }
        host.batches.push_back(std::move(batch));
        // The string is built from the bare pointer, so the context must be non-null and end with
        // a zero character.
        host.contexts.emplace_back(context);
        return 1;
    }

    // Searches the batches received so far, but matches only the "Global" scope. The same key and
    // value reported under a "Layout:" scope does not count.
    bool Has(std::uint32_t kind, const std::u16string& key, const std::u16string& value) const
    {
        for (const auto& batch : batches)
        {
            for (const Record& record : batch)
            {
                if (record.kind == kind && record.key == key && record.value == value && record.scope == u"Global")
                {
                    return true;
                }
            }
        }
        return false;
    }
};

OrvexRuntimeStateObserverRegistration Registration(Host* host, bool withCallback = true)
{
    OrvexRuntimeStateObserverRegistration registration{};
    registration.size = sizeof(registration);
    registration.callback = withCallback ? &Host::Receive : nullptr;
    registration.user = host;
    return registration;
}

// Takes the record by value, so a test can pass the result of Registration() directly and still
// hand the export an address. That address is good only during the call.
OrvexRuntimeStatus RegisterObserver(OrvexRuntimeHandle handle, OrvexRuntimeStateObserverRegistration registration)
{
    return orvex_runtime_register_state_observer(handle, &registration);
}

void IgnoreCommand(void*, const OrvexRuntimeExternalCommandExecuteArgs*, OrvexRuntimeExternalCommandExecuteResult*) {}

// The hosts outlive the runtime, as a host must: reports of the runtime's own changes
// may reach the registered host until the runtime is destroyed.
class StateObserverExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    Host host;
    Host first;
    Host second;
};

TEST_F(StateObserverExports, ARecordThatDoesNotFitIsRefusedBeforeTheHandle)
{
    OrvexRuntimeStateObserverRegistration small = Registration(&host);
    // The sizes 23 and 25 lie on either side of 24, so the size has to match exactly and a larger
    // record is refused as well.
    small.size = 23;
    OrvexRuntimeStateObserverRegistration large = Registration(&host);
    large.size = 25;
    OrvexRuntimeStateObserverRegistration anonymous = Registration(&host);
    anonymous.user = nullptr;
    // The zero handle gets the same code and message as the live one, which shows that the record
    // is judged first.
    const OrvexRuntimeHandle stale{};
    const std::vector<const OrvexRuntimeStateObserverRegistration*> records = {nullptr, &small, &large, &anonymous};
    for (const OrvexRuntimeStateObserverRegistration* record : records)
    {
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_register_state_observer(handle, record));
            EXPECT_EQ(outcome.code, 1u);
            EXPECT_EQ(outcome.message, kInvalid);
        }
    }
    EXPECT_TRUE(host.batches.empty());
}

TEST_F(StateObserverExports, TheHostReceivesEveryDomainFactAsInitialRecords)
{
    ASSERT_EQ(Code(RegisterObserver(runtime, Registration(&host))), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The initial records are read straight after registration without waiting, so they have to
    // arrive before the call returns.
    ASSERT_FALSE(host.batches.empty());
    std::size_t programScenes = 0;
    for (const Host::Record& record : host.batches.front())
    {
        EXPECT_EQ(record.size, 40u);
        EXPECT_EQ(record.initial, 1u);
        EXPECT_TRUE(record.scope == u"Global" || record.scope.starts_with(u"Layout:"));
        if (record.kind == ORVEX_RUNTIME_STATE_PROGRAM_SCENE && record.value == u"true")
        {
            ++programScenes;
        }
    }
    // The program scene once for "Global" and once for the collection's layout.
    EXPECT_EQ(programScenes, 2u);
    EXPECT_EQ(host.contexts.front(), u"[]");
    EXPECT_TRUE(host.Has(ORVEX_RUNTIME_STATE_STUDIO_MODE, u"StudioMode", u"false"));
}

TEST_F(StateObserverExports, OneHostAtATimeUntilItDetachesWithANullCallback)
{
    ASSERT_EQ(Code(RegisterObserver(runtime, Registration(&first))), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The second record is well formed, so the refusal can only come from the first host still
    // being attached.
    const OrvexLifecycleTest::Outcome refused = Take(RegisterObserver(runtime, Registration(&second)));
    EXPECT_EQ(refused.code, 3u);
    EXPECT_EQ(refused.message, u"State feedback is already connected.");
    EXPECT_EQ(refused.severity, 3u);
    EXPECT_EQ(refused.recoverability, 2u);
    EXPECT_TRUE(second.batches.empty());

    // Registering the first host again with a null callback detaches it. The record that was
    // refused above is then accepted and brings the second host its initial records.
    ASSERT_EQ(Code(RegisterObserver(runtime, Registration(&first, false))), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(RegisterObserver(runtime, Registration(&second))), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(second.batches.empty());
}

TEST_F(StateObserverExports, StudioModeChangesArriveOnceAnExecutorRunsTriggers)
{
    OrvexRuntimeExternalCommandExecutorRegistration executor{};
    executor.size = sizeof(executor);
    executor.callback = IgnoreCommand;
    ASSERT_EQ(Code(orvex_runtime_register_external_command_executor(runtime, &executor)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(RegisterObserver(runtime, Registration(&host))), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Drops the initial batch from registration. Without this, front() below would be that batch,
    // whose records have initial set to 1, and not the single change record.
    host.batches.clear();
    ASSERT_EQ(Code(orvex_runtime_studio_mode_enable(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_FALSE(host.batches.empty());
    EXPECT_EQ(host.batches.front().size(), 1u);
    EXPECT_TRUE(host.Has(ORVEX_RUNTIME_STATE_STUDIO_MODE, u"StudioMode", u"true"));
    EXPECT_EQ(host.batches.front().front().initial, 0u);
}

} // namespace
