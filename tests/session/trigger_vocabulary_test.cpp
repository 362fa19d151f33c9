/*
 * Checks the numbers that stand for trigger events and actions, and the capability mask worked out
 * for each source. Two tables pair event and action numbers with the scope, name and command
 * expected of them, and include numbers just past a group to pin down where it ends. The last test
 * builds a domain snapshot and a provider catalog through two small helpers, then compares the
 * whole index with a map worked out by hand, so a missing or extra key fails as well.
 */
#include "runtime/core/workspace/rules/TriggerRules.h"
#include "runtime/session/triggers/TriggerVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;

TEST(TriggerVocabulary, EventKindsMatchOnlyTheirScope)
{
    struct Case
    {
        std::int32_t event;
        bool scene;
        bool source;
        bool application;
        const wchar_t* name;
    };
    const Case cases[] = {
        {0, true, false, false, L"SceneActivated"},
        {7, true, false, false, L"SceneUnderlayDeactivated"},
        {8, false, false, false, L""},
        {99, false, false, false, L""},
        {100, false, true, false, L"SourceSelected"},
        {105, false, true, false, L"SourceMuted"},
        {112, false, true, false, L"SourcePlaybackRemaining"},
        {113, false, false, false, L""},
        {199, false, false, false, L""},
        {200, false, false, true, L"ApplicationEvent"},
        {-1, false, false, false, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        // Scopes 0, 1 and 2 are scene, source and application, and scope 3 must match nothing.
        // Numbers in the gaps, such as 8 or 113, and the negative one match no scope and have an
        // empty name.
        EXPECT_EQ(Core::TriggerEventMatchesScope(0, c.event), c.scene);
        EXPECT_EQ(Core::TriggerEventMatchesScope(1, c.event), c.source);
        EXPECT_EQ(Core::TriggerEventMatchesScope(2, c.event), c.application);
        EXPECT_EQ(Core::TriggerEventMatchesScope(3, c.event), false);
        EXPECT_EQ(Runtime::TriggerEventKindName(c.event), c.name);
    }
}

TEST(TriggerVocabulary, ActionKindsNameTheirCommand)
{
    struct Case
    {
        std::int32_t kind;
        const wchar_t* name;
        const wchar_t* command;
    };
    const Case cases[] = {
        {0, L"SwitchScene", L"scene.switch"},
        {1, L"SetPreviewScene", L"scene.preview"},
        {100, L"ShowSource", L"source.show"},
        {101, L"HideSource", L"source.hide"},
        {102, L"LockSource", L"source.lock"},
        {103, L"UnlockSource", L"source.unlock"},
        {104, L"MuteSource", L"audio.mute"},
        {105, L"UnmuteSource", L"audio.unmute"},
        {200, L"StartAutoSwitcher", L"auto_switcher.start"},
        {201, L"StopAutoSwitcher", L"auto_switcher.stop"},
        {300, L"CutTransition", L"transition.cut"},
        {301, L"FadeTransition", L"transition.fade"},
        // A run-command action carries its own command id.
        {900, L"RunCommand", L""},
        {2, L"", L""},
        {106, L"", L""},
        {302, L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Runtime::TriggerActionKindName(c.kind), c.name);
        EXPECT_EQ(Runtime::TriggerActionCommandId(c.kind), c.command);
        // The first character of the expected name doubles as the known flag. Kinds 2, 106 and 302
        // have no name and must be unknown, while 900 has a name but no command id and must still
        // be known.
        EXPECT_EQ(Core::IsKnownTriggerActionKind(c.kind), *c.name != L'\0');
    }
}

Core::SourceDefinitionRecord Source(const wchar_t* id, std::uint32_t type)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = type;
    return source;
}

Runtime::Providers::SourceProviderCatalogEntry Entry(std::uint32_t type, std::uint32_t capabilities)
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.sourceTypeValue = type;
    entry.capabilities = capabilities;
    return entry;
}

TEST(TriggerCapabilityIndex, EverySourceGetsTheMaskOfItsTypeAndUnknownTypesGetNone)
{
    Core::DomainSnapshot domain;
    domain.source_definitions = {Source(L"mic", 3), Source(L"clip", 7), Source(L"orphan", 99), Source(L"twice", 3),
                                 Source(L"twice", 7)};
    // Of two entries for type 3 the later counts.
    const std::vector<Runtime::Providers::SourceProviderCatalogEntry> catalog = {Entry(3, 1), Entry(7, 8 | 2),
                                                                                 Entry(3, 2 | 4)};

    const Runtime::TriggerCapabilities index = Runtime::TriggerCapabilityIndex(domain, catalog);

    // "clip" is 8 | 2 = 10. "mic" is 2 | 4 = 6, where merging both entries for type 3 would give
    // 7. "twice" gets 10 from its later definition, not 6 | 10 = 14. "orphan" keeps its key with
    // mask 0.
    const Runtime::TriggerCapabilities expected = {{L"clip", 10u}, {L"mic", 6u}, {L"orphan", 0u}, {L"twice", 10u}};
    EXPECT_EQ(index, expected);
    // An empty catalog must not drop the key: at() would throw if it were missing.
    EXPECT_EQ(Runtime::TriggerCapabilityIndex(domain, {}).at(L"clip"), 0u);
}

} // namespace
