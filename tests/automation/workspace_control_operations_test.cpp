// The operation table of the workspace controls and its classifiers, keyed by the
// catalog's command ids.

#include "automation/src/CommandCatalog.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/commands/WorkspaceSnapshot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

// Resolves a command name to its catalog id and reports an unknown name with EXPECT, so the caller
// still runs on with 0. The message narrows the name one character at a time, which reads
// correctly for ASCII names only.
std::uint32_t Id(const wchar_t* name)
{
    const std::uint32_t id = CommandIdOf(name);
    EXPECT_NE(id, 0u) << "no command " << std::string(name, name + std::wcslen(name));
    return id;
}

// Walks every row of the catalog, so a command that gains or loses an operation shows up in the
// totals below.
TEST(WorkspaceControlOperations, ExactlyTheWorkspaceControlsOfTheCatalogHaveAnOperation)
{
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* rows = ManifestCommandCatalog(count);
    std::size_t controls = 0;
    std::map<std::uint32_t, std::size_t> perOperation;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const std::uint32_t operation = Operation(rows[index].id);
        // Checked for rows with and without an operation, so the predicate and the table cannot
        // drift apart in either direction.
        EXPECT_EQ(IsWorkspaceControl(rows[index].id), operation != 0);
        if (operation != 0)
        {
            ++controls;
            ++perOperation[operation];
        }
    }
    // Adding or removing a workspace control changes this total, and the per-operation count too
    // if its operation is one of those listed.
    EXPECT_EQ(controls, 370u);
    // The typed source families: 14 direct creates, 27 prepared ones, 40 settings
    // edits beside the six single-setting commands, 40 settings reads and the type list.
    EXPECT_EQ(perOperation[35], 14u);
    EXPECT_EQ(perOperation[37], 30u);
    EXPECT_EQ(perOperation[36], 46u);
    EXPECT_EQ(perOperation[181], 41u);
    // Zero is the id the tests treat as "no such command", and it has to map to no operation.
    EXPECT_EQ(Operation(0), 0u);
}

TEST(WorkspaceControlOperations, NamedCommandsMapToTheirOperations)
{
    // Several commands may share an operation: scene.activate and workspace.scene.position.10 both
    // expect 142. The last row is a catalog command that is no workspace control, hence 0.
    const std::pair<const wchar_t*, std::uint32_t> cases[] = {
        {L"workspace.undo", 1},
        {L"scene.activate", 142},
        {L"workspace.scene.position.10", 142},
        {L"underlay.item.channel.toggle", 140},
        {L"overlay.item.channel.toggle", 57},
        {L"overlay.channel.order.move", 70},
        {L"underlay.channel.create", 71},
        {L"source.attach", 38},
        {L"source.render.fieldOrder.set", 112},
        {L"source.camera.create", 37},
        {L"source.video.create", 35},
        {L"source.networkInput.settings.get", 181},
        {L"replay.transition.sound.clear", 163},
        {L"source.draw.undo", 184},
        {L"source.sceneZoom.cursor.set", 183},
        {L"replay.buffer.status.get", 0},
    };
    for (const auto& [name, operation] : cases)
    {
        const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
        // The descriptor is dereferenced next, so a missing one ends the test instead of crashing
        // it.
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(Operation(descriptor->id), operation) << std::string(name, name + std::wcslen(name));
    }
}

TEST(WorkspaceControlOperations, ScenePositionSlotsAndClassifiers)
{
    // Slots count from 1, which leaves 0 free to mean "not a position command". Position 10 covers
    // a suffix of two digits.
    EXPECT_EQ(WorkspaceScenePosition(Id(L"workspace.scene.position.1")), 1u);
    EXPECT_EQ(WorkspaceScenePosition(Id(L"workspace.scene.position.10")), 10u);
    EXPECT_EQ(WorkspaceScenePosition(Id(L"scene.activate")), 0u);
    EXPECT_EQ(WorkspaceScenePosition(0), 0u);

    const TransitionSoundCommand* sound = FindTransitionSoundCommand(Id(L"replay.transition.sound.clear"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->family, 2u);
    EXPECT_EQ(sound->runtimeOperation, 19u);
    EXPECT_FALSE(sound->needsSound);
    // Guards the dereference in the next line, since the lookup returns null for commands without
    // a transition sound.
    ASSERT_NE(FindTransitionSoundCommand(Id(L"guest.transition.sound.set")), nullptr);
    EXPECT_TRUE(FindTransitionSoundCommand(Id(L"guest.transition.sound.set"))->needsSound);
    EXPECT_EQ(FindTransitionSoundCommand(Id(L"scene.activate")), nullptr);

    // This classifier takes operation numbers, not command ids. The two sets interleave: 103 is a
    // menu mutation, 104 to 107 are not, and 108 is again, so a simple range check would not do.
    for (const std::uint32_t operation : {91u, 104u, 105u, 106u, 107u, 113u})
    {
        EXPECT_FALSE(IsSceneSourceMenuMutation(operation)) << operation;
    }
    for (const std::uint32_t operation : {92u, 93u, 103u, 108u, 112u})
    {
        EXPECT_TRUE(IsSceneSourceMenuMutation(operation)) << operation;
    }
    EXPECT_EQ(OutputTransportCommandFamily(Id(L"output.profile.ndi.set")), 0u);
    EXPECT_EQ(OutputTransportCommandFamily(Id(L"output.profile.rtmp.set")), 4u);
    EXPECT_EQ(OutputTransportCommandFamily(Id(L"output.profile.mpegTs.set")), 1u);
}

// The id must be the prefix followed by exactly the collection id. Matching only the start would
// accept stab_all_c12 for c1, and an empty collection id matches the bare prefix.
TEST(WorkspaceControlOperations, AllScenesTabIdIsThePrefixAndTheCollectionId)
{
    EXPECT_TRUE(IsAllSceneTabId(L"stab_all_c1", L"c1"));
    EXPECT_FALSE(IsAllSceneTabId(L"stab_all_c1", L"c"));
    EXPECT_FALSE(IsAllSceneTabId(L"stab_all_c12", L"c1"));
    EXPECT_FALSE(IsAllSceneTabId(L"stab_allc1", L"c1"));
    EXPECT_TRUE(IsAllSceneTabId(L"stab_all_", L""));
    EXPECT_FALSE(IsAllSceneTabId(L"tab", L""));
}

} // namespace

#include "runtime/core/scenes/SceneTabs.h"

namespace
{

// Compares two implementations of the same rule. Only their agreement is checked here, so the
// upper-case prefix and the trailing x may give either answer as long as both sides give the same
// one.
TEST(WorkspaceControlOperations, AllScenesTabIdAgreesWithTheCore)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"stab_all_c1", L"c1"}, {L"stab_all_c1", L"c"}, {L"stab_all_", L""}, {L"stab_allc1", L"c1"},
        {L"STAB_ALL_c1", L"c1"}, {L"stab_all_c1x", L"c1"}};
    for (const auto& [tab, collection] : cases)
    {
        EXPECT_EQ(Orvex::Native::Automation::IsAllSceneTabId(tab, collection),
                  Orvex::Native::Core::IsAllSceneTabId(tab, collection));
    }
}

} // namespace
