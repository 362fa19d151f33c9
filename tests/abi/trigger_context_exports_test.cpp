// The calling thread's trigger chain through the two context exports, and the record
// checks of the on-demand trigger export.

#include "orvex/runtime/triggers.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using OrvexLifecycleTest::Take;

// Drives the C exports that capture and invoke the calling thread's trigger chain, then checks the
// records taken by the on-demand trigger run and the editor options. The chain travels as UTF-16
// JSON text, an array of strings: invoke makes a text current on this thread and runs a callback,
// and the callback reads it back through capture. The callback's user pointer carries the test's
// own record, so a test learns both whether the call happened and which chain it saw. The fixture
// tests at the end need a runtime and compare status codes and messages.
constexpr char16_t kInvalid[] = u"Trigger continuation is invalid.";

// Reads the chain current on this thread, also from inside a callback. The text is copied before
// the owned string is disposed, so the result does not depend on the export's memory.
std::u16string Capture()
{
    OrvexRuntimeOwnedString out{};
    EXPECT_EQ(Take(orvex_runtime_trigger_context_capture(&out)).code, 0u);
    std::u16string text = OrvexAbiTest::Text(out);
    orvex_runtime_owned_string_dispose(&out);
    return text;
}

// Callback and record in one: the user pointer given to invoke must be a Probe. An uncalled Probe
// keeps an empty seen, which differs from the two-character "[]" of an empty chain.
struct Probe
{
    int calls = 0;
    std::u16string seen;
    static void Run(void* user)
    {
        Probe& probe = *static_cast<Probe*>(user);
        ++probe.calls;
        probe.seen = Capture();
    }
};

// Builds a JSON array that repeats one string: count 2 with r gives ["r","r"], count 0 gives [].
// The element goes in unescaped, so it must hold no quote or backslash.
std::u16string ArrayOf(std::size_t count, const std::u16string& element)
{
    std::u16string text = u"[";
    for (std::size_t index = 0; index < count; ++index)
    {
        text += (index == 0 ? u"\"" : u",\"") + element + u"\"";
    }
    return text + u"]";
}

TEST(TriggerContextExports, CaptureOutsideTriggerWorkIsAnEmptyArray)
{
    EXPECT_EQ(Capture(), u"[]");
    // A null out is refused with a status and a message.
    const OrvexLifecycleTest::Outcome refused = Take(orvex_runtime_trigger_context_capture(nullptr));
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, u"Trigger context is unavailable.");
}

TEST(TriggerContextExports, InvokeMakesTheChainCurrentForTheCallAndPutsTheOldOneBack)
{
    Probe probe;
    // The JSON escapes stand for the ids a"b and c\d. The captured text must match unit for unit,
    // so the escapes have to survive the round trip.
    const std::u16string chain = u"[\"a\\\"b\",\"c\\\\d\"]";
    ASSERT_EQ(Take(orvex_runtime_trigger_context_invoke(reinterpret_cast<const OrvexRuntimeChar16*>(chain.c_str()),
                                                        &Probe::Run, &probe))
                  .code,
              0u);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.seen, chain);
    EXPECT_EQ(Capture(), u"[]");

    // Nested: the inner empty chain hides the outer one for its call only.
    struct Nested
    {
        Probe inner;
        std::u16string after;
        static void Run(void* user)
        {
            Nested& nested = *static_cast<Nested*>(user);
            orvex_runtime_trigger_context_invoke(reinterpret_cast<const OrvexRuntimeChar16*>(u"[]"), &Probe::Run,
                                                 &nested.inner);
            // Captured after the inner call has returned but while the outer one still runs.
            // Clearing the chain instead of restoring it would give [] here, not ["outer"].
            nested.after = Capture();
        }
    } nested;
    orvex_runtime_trigger_context_invoke(reinterpret_cast<const OrvexRuntimeChar16*>(u"[\"outer\"]"), &Nested::Run,
                                         &nested);
    EXPECT_EQ(nested.inner.seen, u"[]");
    EXPECT_EQ(nested.after, u"[\"outer\"]");
}

TEST(TriggerContextExports, InvokeRefusesTextsOutsideItsLimitsWithoutCalling)
{
    const std::u16string longId(1024, u'x');
    // The accepted edges: 64 ids in one chain, and one id of 1024 units. The number beside each
    // text only labels a failure.
    const std::vector<std::pair<std::u16string, std::uint32_t>> accepted = {{ArrayOf(64, u"r"), 64},
                                                                            {ArrayOf(1, longId), 1}};
    for (const auto& [text, count] : accepted)
    {
        Probe probe;
        EXPECT_EQ(Take(orvex_runtime_trigger_context_invoke(reinterpret_cast<const OrvexRuntimeChar16*>(text.c_str()),
                                                            &Probe::Run, &probe))
                      .code,
                  0u);
        EXPECT_EQ(probe.calls, 1) << count;
    }
    // Wrong shapes, then sizes past the edges: 65 ids, an id of 1025 units, and a text of 65540
    // units (65536 plus four for brackets and quotes).
    const std::vector<std::u16string> refused = {u"",
                                                 u"{}",
                                                 u"[1]",
                                                 u"[\"a\",",
                                                 ArrayOf(65, u"r"),
                                                 ArrayOf(1, longId + u"x"),
                                                 u"[\"" + std::u16string(65536, u'y') + u"\"]"};
    for (const std::u16string& text : refused)
    {
        Probe probe;
        const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_trigger_context_invoke(
            reinterpret_cast<const OrvexRuntimeChar16*>(text.c_str()), &Probe::Run, &probe));
        EXPECT_EQ(outcome.code, 1u) << text.size();
        EXPECT_EQ(outcome.message, kInvalid);
        EXPECT_EQ(probe.calls, 0);
    }
    Probe probe;
    // A null text gets the same message as a malformed one, while a null callback has its own
    // message even though its text is valid.
    EXPECT_EQ(Take(orvex_runtime_trigger_context_invoke(nullptr, &Probe::Run, &probe)).message, kInvalid);
    EXPECT_EQ(
        Take(orvex_runtime_trigger_context_invoke(reinterpret_cast<const OrvexRuntimeChar16*>(u"[]"), nullptr, nullptr))
            .message,
        u"Trigger continuation is unavailable.");
    EXPECT_EQ(probe.calls, 0);
}

class TriggerExecuteExports : public OrvexLifecycleTest::LifecycleRuntime
{
};

TEST_F(TriggerExecuteExports, ARecordOutOfContractIsRefusedAndNoSchedulerRunsWithoutAnExecutor)
{
    OrvexRuntimeTriggerExecuteArgs args{};
    // A declared size of 31 is refused with the same message as a null record.
    args.size = 31;
    EXPECT_EQ(Take(orvex_runtime_trigger_execute(runtime, nullptr)).message, u"Trigger could not run.");
    EXPECT_EQ(Take(orvex_runtime_trigger_execute(runtime, &args)).message, u"Trigger could not run.");
    args.size = sizeof(args);
    // With the full size the record passes that check, and the refusal now comes from the service
    // not being ready, with code 4.
    const OrvexLifecycleTest::Outcome notReady = Take(orvex_runtime_trigger_execute(runtime, &args));
    EXPECT_EQ(notReady.code, 4u);
    EXPECT_EQ(notReady.message, u"Trigger service is not ready.");
}

TEST_F(TriggerExecuteExports, EditorOptionRecordsOutOfContractAreRefused)
{
    OrvexRuntimeTriggerEditorArgs args{};
    // The base record. Each variant below copies it and changes one aspect, so a refusal points at
    // that change.
    args.size = sizeof(args);
    args.collectionId = u"";
    args.scopeId = u"";
    args.scopeKind = 2;
    OrvexRuntimeOwnedString out{};
    OrvexRuntimeTriggerEditorArgs small = args;
    small.size = 47;
    OrvexRuntimeTriggerEditorArgs kind = args;
    kind.scopeKind = 3;
    OrvexRuntimeTriggerEditorArgs noCollection = args;
    noCollection.collectionId = nullptr;
    for (const OrvexRuntimeTriggerEditorArgs* record : {&small, &kind, &noCollection})
    {
        EXPECT_EQ(Take(orvex_runtime_trigger_editor_options_get(runtime, record, &out)).message,
                  u"Trigger settings are unavailable.");
    }
    EXPECT_EQ(Take(orvex_runtime_trigger_editor_options_get(runtime, &args, nullptr)).message,
              u"Trigger settings are unavailable.");
    OrvexRuntimeTriggerEditorArgs many = args;
    many.nameCount = 4097;
    // The array really has 4097 entries, all pointing at the same text, so reading nameCount names
    // stays in bounds.
    std::vector<const OrvexRuntimeChar16*> names(4097, reinterpret_cast<const OrvexRuntimeChar16*>(u"x"));
    many.names = names.data();
    EXPECT_EQ(Take(orvex_runtime_trigger_editor_options_get(runtime, &many, &out)).message,
              u"Trigger names could not be read.");
    const std::u16string tooLong(257, u'n');
    const OrvexRuntimeChar16* longName = reinterpret_cast<const OrvexRuntimeChar16*>(tooLong.c_str());
    OrvexRuntimeTriggerEditorArgs named = args;
    named.nameCount = 1;
    // The address of a single pointer serves as an array of one name, which is why nameCount is 1.
    named.names = &longName;
    EXPECT_EQ(Take(orvex_runtime_trigger_editor_options_get(runtime, &named, &out)).message,
              u"Shorten the trigger name and try again.");
    // The calls above that pass out share this one, so a single check shows that no refusal left
    // text in it.
    EXPECT_EQ(out.length, 0u);
}

} // namespace
