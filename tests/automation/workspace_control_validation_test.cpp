// Which finished workspace control payloads may run against the workspace.

#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/WorkspaceCommandModel.h"
#include "automation/src/commands/WorkspaceControlValidation.h"

#include "orvex/runtime/core_settings.h"
#include "tests/automation/support/workspace_fixture.h"
#include "tests/automation/workspace_control_payload_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

// Narrows one code unit at a time without encoding anything, which fits ids made of ASCII
// characters. The ids handed out by the fixture are wide strings, while the JSON parameters take
// narrow ones.
std::string Utf8(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Runs on the workspace of the base fixture, whose ids (main, solidSource, proLayout and so on)
// the tests use as targets. A test passes when the validator's yes or no matches; the commands
// themselves are not executed, so a check of a delete leaves its target in place for the checks
// after it.
class WorkspaceControlValidation : public OrvexWorkspaceFixture::WorkspaceRuntime
{
protected:
    // Builds the payload from the parameters and lets the change edit it before it
    // is validated, while its texts are still alive.
    bool Valid(const wchar_t* name, const CommandParameters& parameters,
               const std::function<void(OrvexAutomationCoreDomainMutationPayload&)>& change = {},
               bool fromDesktop = false)
    {
        // The id is used twice, to build the payload and to validate it, so a change to the
        // record's own operation makes the two disagree.
        const std::uint32_t id = CommandIdOf(name);
        bool valid = false;
        std::wstring error;
        // The builder hands the finished payload to the callback, and the verdict leaves it
        // through the captured valid. If the callback does not run, valid keeps its initial false.
        const bool built = WithWorkspaceControlPayload(
            *registry, id, parameters,
            [&](const OrvexAutomationCommandPayload& payload)
            {
                OrvexAutomationCoreDomainMutationPayload record;
                // The record is copied out of the raw bytes, so a change to its plain fields
                // touches this copy alone. Its pointers still lead to storage outside the copy,
                // which is why validation happens inside the callback and not after it.
                std::memcpy(&record, payload.record.bytes, sizeof(record));
                if (change)
                {
                    change(record);
                }
                valid = ValidateWorkspaceControlPayload(*registry, id, record, fromDesktop);
            },
            error, pro);
        // Without this check a payload that failed to build would return false and satisfy an
        // EXPECT_FALSE for the wrong reason. It makes the refusals in these tests the validator's
        // own.
        EXPECT_TRUE(built) << Narrow(name) << " " << Narrow(error);
        return valid;
    }
};

// Starts from a payload that passes and then spoils one field per check, so that a refusal can be
// put down to that field. The later checks vary the target source and the text instead.
TEST_F(WorkspaceControlValidation, FrameAndFocusedSettings)
{
    const CommandParameters spotlight{{"sourceId", Str(Utf8(solidSource).c_str())}, {"enabled", Bool(true)}};
    EXPECT_TRUE(Valid(L"source.spotlight.set", spotlight));
    EXPECT_FALSE(Valid(L"source.spotlight.set", spotlight, [](auto& p) { p.size = 1263; }));
    // The record's operation then no longer matches the command id that Valid passes beside it.
    EXPECT_FALSE(Valid(L"source.spotlight.set", spotlight, [](auto& p) { ++p.operation; }));
    // The setting commands carry list action 1, every other command 0.
    EXPECT_FALSE(Valid(L"source.spotlight.set", spotlight, [](auto& p) { p.flags = 0; }));
    // The mirror image of the spotlight check above: there a 1 turned into 0 is refused, here a 0
    // turned into 1.
    EXPECT_FALSE(Valid(L"workspace.undo", {}, [](auto& p) { p.flags = 1; }));
    EXPECT_TRUE(Valid(L"workspace.undo", {}));
    EXPECT_FALSE(Valid(L"source.spotlight.set", spotlight, [](auto& p) { p.settingCount = 0; }));
    // The settings pointer is const and leads out of the copied record, so the cast is needed to
    // edit the entry in place. The edit does not carry over to the next check, because Valid
    // builds a new payload on each call.
    EXPECT_FALSE(Valid(L"source.spotlight.set", spotlight,
                       [](auto& p)
                       {
                           // The boolean must be 0 or 1.
                           const_cast<OrvexRuntimeCoreSourceSettingArg*>(
                               static_cast<const OrvexRuntimeCoreSourceSettingArg*>(p.settings))
                               ->booleanValue = 2;
                       }));
    // Not a source of the active collection's choices.
    EXPECT_FALSE(Valid(L"source.spotlight.set", {{"sourceId", Str("nowhere")}, {"enabled", Bool(true)}}));
    // The command and the kind of source have to agree: the same color is accepted for the solid
    // source and refused for the text source.
    EXPECT_TRUE(Valid(L"source.solid.color.set", {{"sourceId", Str(Utf8(solidSource).c_str())}, {"color", Str("#00FF00")}}));
    EXPECT_FALSE(Valid(L"source.solid.color.set", {{"sourceId", Str(Utf8(textSource).c_str())}, {"color", Str("#00FF00")}}));
    // An empty text is a legal value and clears the content, whereas a text of 8193 characters is
    // refused.
    EXPECT_TRUE(Valid(L"source.text.content.set", {{"sourceId", Str(Utf8(textSource).c_str())}, {"content", Str("")}}));
    EXPECT_FALSE(Valid(L"source.text.content.set",
                       {{"sourceId", Str(Utf8(textSource).c_str())}, {"content", Str(std::string(8193, 'a').c_str())}}));
    // A command that is no workspace control never passes.
    OrvexAutomationCoreDomainMutationPayload empty{};
    // The size is filled in so that the otherwise zeroed record does not already fail for a wrong
    // size.
    empty.size = sizeof(empty);
    // Calls the validator directly, because Valid would first expect the builder to produce a
    // payload for this command.
    EXPECT_FALSE(ValidateWorkspaceControlPayload(*registry, CommandIdOf(L"replay.buffer.status.get"), empty, false));
}

// Covers commands aimed at a scene or at one placement in a scene. Most checks come in pairs, an
// accepted value next to the nearest refused one, so a shifted limit shows up on one side or the
// other.
TEST_F(WorkspaceControlValidation, ScenesAndInstances)
{
    const std::string mainId = Utf8(main);
    const std::string item = Utf8(cameraItem);
    // The first three rows keep the scene and vary the name: a normal one passes, an empty one and
    // one of 513 characters do not. The last two rows have acceptable names, so their refusal
    // comes from the scene they point at.
    const std::pair<CommandParameters, bool> renames[] = {
        {{{"sceneId", Str(mainId.c_str())}, {"name", Str("Studio")}}, true},
        {{{"sceneId", Str(mainId.c_str())}, {"name", Str("")}}, false},
        {{{"sceneId", Str(mainId.c_str())}, {"name", Str(std::string(513, 'n').c_str())}}, false},
        {{{"sceneId", Str(Utf8(replayScene).c_str())}, {"name", Str("R")}}, false},
        {{{"sceneId", Str(Utf8(normalScene).c_str())}, {"name", Str("N")}}, false},
    };
    for (const auto& [parameters, valid] : renames)
    {
        EXPECT_EQ(Valid(L"scene.rename", parameters), valid);
    }
    // The move travels as text but is checked as a number: 4 is the highest accepted value for
    // scenes and 5 is refused. Other move commands have their own limit, such as 6 for scenes in a
    // smart view.
    EXPECT_TRUE(Valid(L"scene.order.move", {{"sceneId", Str(mainId.c_str())}, {"move", Str("4")}}));
    EXPECT_FALSE(Valid(L"scene.order.move", {{"sceneId", Str(mainId.c_str())}, {"move", Str("5")}}));
    EXPECT_TRUE(Valid(L"scene.create", {{"name", Str("New")}}));
    // The same parameters pass untouched one line earlier, so a new scene's payload has to carry a
    // value3 other than 0.
    EXPECT_FALSE(Valid(L"scene.create", {{"name", Str("New")}}, [](auto& p) { p.value3 = 0; }));

    EXPECT_TRUE(Valid(L"source.remove", {{"sceneItemId", Str(item.c_str())}}));
    EXPECT_TRUE(Valid(L"source.render.scaleFiltering.set", {{"sceneItemId", Str(item.c_str())}, {"value", Str("5")}}));
    EXPECT_FALSE(Valid(L"source.render.scaleFiltering.set", {{"sceneItemId", Str(item.c_str())}, {"value", Str("6")}}));
    // Repeats the refused value 6 with fromDesktop set: a call from the desktop does not widen the
    // range. The empty braces stand for no change, since the flag comes after it.
    EXPECT_FALSE(Valid(L"source.render.scaleFiltering.set", {{"sceneItemId", Str(item.c_str())}, {"value", Str("6")}},
                       {}, true));
    // An empty color is accepted here, as are six hex digits in lower case. Five digits after the
    // hash are refused.
    EXPECT_TRUE(Valid(L"source.listColor.set", {{"sceneItemId", Str(item.c_str())}, {"color", Str("")}}));
    EXPECT_TRUE(Valid(L"source.listColor.set", {{"sceneItemId", Str(item.c_str())}, {"color", Str("#a0b0c0")}}));
    EXPECT_FALSE(Valid(L"source.listColor.set", {{"sceneItemId", Str(item.c_str())}, {"color", Str("#12345")}}));
    EXPECT_TRUE(Valid(L"source.mixerVisibility.set", {{"sceneItemId", Str(item.c_str())}, {"hidden", Bool(true)}}, {}, true));

    // The take parameter may be left out, as the next check does. That check also shows that a
    // hidden scene can be activated, though it cannot be added as a reference in
    // DrawZoomAndReferences.
    EXPECT_TRUE(Valid(L"scene.activate", {{"sceneId", Str(mainId.c_str())}, {"take", Bool(true)}}));
    EXPECT_TRUE(Valid(L"scene.activate", {{"sceneId", Str(Utf8(hidden).c_str())}}));
    EXPECT_FALSE(Valid(L"scene.activate", {{"sceneId", Str(Utf8(normalScene).c_str())}}));
    EXPECT_FALSE(Valid(L"scene.activate", {{"sceneId", Str(mainId.c_str())}}, [](auto& p) { p.value1 = 2; }));

    // This command takes no parameters. Adding a scene id is refused even though the id names an
    // existing scene, and so is a value4 changed to 5.
    EXPECT_TRUE(Valid(L"workspace.scene.position.4", {}));
    EXPECT_FALSE(Valid(L"workspace.scene.position.4", {}, [](auto& p) { p.value4 = 5; }));
    EXPECT_FALSE(Valid(L"workspace.scene.position.4", {{"sceneId", Str(mainId.c_str())}}));

    // Names a scene, a source, a visibility and a layout but no transform. That is why the second
    // check below, which writes a single element of the transform, is refused.
    const CommandParameters attach{{"sceneId", Str(mainId.c_str())}, {"sourceId", Str(Utf8(textSource).c_str())},
                                   {"visible", Bool(true)}, {"layoutId", Str(Utf8(proLayout).c_str())}};
    EXPECT_TRUE(Valid(L"source.attach", attach));
    EXPECT_FALSE(Valid(L"source.attach", attach, [](auto& p) { p.transform[8] = 1; }));

    // An integer outside the field's bounds never passes, whatever the reader kept.
    const CommandParameters sources{{"sceneId", Str(mainId.c_str())}, {"offset", Int(100000)}};
    // The upper bound is inclusive: 100000 passes and 100001 does not. A negative offset is
    // refused as well.
    EXPECT_TRUE(Valid(L"scene.sources.get", sources));
    EXPECT_FALSE(Valid(L"scene.sources.get", {{"sceneId", Str(mainId.c_str())}, {"offset", Int(100001)}}));
    EXPECT_FALSE(Valid(L"scene.sources.get", {{"sceneId", Str(mainId.c_str())}, {"offset", Int(-1)}}));
}

// Works on the fixture as it stands, without placing draw or zoom sources, so commands that need
// such a source are refused here. Their accepted forms are in
// ControlFamiliesAcceptTheirListedTargets, which places the sources first.
TEST_F(WorkspaceControlValidation, DrawZoomAndReferences)
{
    // The preset list can be read without naming a source. Once a sourceId is given it has to fit,
    // so src is refused; source.draw.undo, in contrast, cannot do without one.
    EXPECT_TRUE(Valid(L"source.draw.preset.list", {{"offset", Int(10)}}));
    EXPECT_FALSE(Valid(L"source.draw.preset.list", {{"sourceId", Str("src")}}));
    EXPECT_FALSE(Valid(L"source.draw.preset.list", {{"offset", Int(100001)}}));
    EXPECT_FALSE(Valid(L"source.draw.undo", {}));
    EXPECT_FALSE(Valid(L"source.draw.preset.create", {{"sourceId", Str("src")}, {"name", Str(std::string(129, 'n').c_str())}}));
    // Only draw sources placed in the collection's scenes.
    EXPECT_FALSE(Valid(L"source.draw.preset.create", {{"sourceId", Str(Utf8(solidSource).c_str())}, {"name", Str("Pen")}}));
    EXPECT_FALSE(Valid(L"source.sceneZoom.zoom.in", {{"sourceId", Str("zoom")}}));
    EXPECT_FALSE(Valid(L"source.sceneZoom.cursor.set", {{"sourceId", Str(Utf8(solidSource).c_str())}, {"x", JsonValue(1.0)}, {"y", JsonValue(0.0)}}));

    const std::string mainId = Utf8(main);
    const std::string layout = Utf8(proLayout);
    // Builds the parameters for adding the given scenes to the main scene in the pro layout. Only
    // the list of ids varies between the checks, so that list decides the outcome.
    const auto references = [&](std::initializer_list<std::string> ids)
    {
        JsonValue::Array array;
        for (const std::string& id : ids)
        {
            array.push_back(JsonValue(id));
        }
        return CommandParameters{{"sceneId", Str(mainId.c_str())}, {"layoutId", Str(layout.c_str())},
                                 {"referencedSceneIds", JsonValue(std::move(array))}};
    };
    const std::string highlightsId = Utf8(highlights);
    EXPECT_TRUE(Valid(L"scene.reference.add", references({highlightsId})));
    // One bad entry spoils the whole list. The highlights scene passes alone but not when it is
    // listed twice, nor together with the main scene, which is the destination itself.
    EXPECT_FALSE(Valid(L"scene.reference.add", references({highlightsId, highlightsId})));
    EXPECT_FALSE(Valid(L"scene.reference.add", references({highlightsId, mainId})));
    EXPECT_FALSE(Valid(L"scene.reference.add", references({Utf8(hidden)})));
}

// Covers overlay and underlay commands, which name a layout and a scene together, and the channels
// that can be assigned to them. Both halves of the pair are checked against the collection.
TEST_F(WorkspaceControlValidation, SceneChannels)
{
    const std::string mainId = Utf8(main);
    const std::string layout = Utf8(proLayout);
    // Carries no channel id, which matters below: the same pair is enough to assign but not to
    // toggle a channel.
    const CommandParameters item{{"layoutId", Str(layout.c_str())}, {"sceneId", Str(mainId.c_str())}};
    EXPECT_TRUE(Valid(L"overlay.item.add", item));
    // Swaps in one foreign id at a time, first the layout and then the scene of the normal
    // collection. A valid partner does not make up for the foreign one.
    EXPECT_FALSE(Valid(L"overlay.item.add", {{"layoutId", Str(Utf8(normalLayout).c_str())}, {"sceneId", Str(mainId.c_str())}}));
    EXPECT_FALSE(Valid(L"overlay.item.add", {{"layoutId", Str(layout.c_str())}, {"sceneId", Str(Utf8(normalScene).c_str())}}));
    EXPECT_TRUE(Valid(L"underlay.item.clear", {{"layoutId", Str(layout.c_str())}}));
    // The toggle kind must match the command.
    EXPECT_FALSE(Valid(L"underlay.item.visible.toggle", item, [](auto& p) { p.value2 = 2; }));
    // Assigning no channel clears it; toggling needs one.
    EXPECT_TRUE(Valid(L"underlay.item.channel.assign", item));
    EXPECT_FALSE(Valid(L"underlay.item.channel.toggle", item));
    // The layout and scene are the ones accepted above, so the refusal comes from the move value
    // 5.
    EXPECT_FALSE(Valid(L"overlay.item.order.move", {{"layoutId", Str(layout.c_str())}, {"sceneId", Str(mainId.c_str())}, {"move", Str("5")}}));

    EXPECT_TRUE(Valid(L"overlay.channel.create", {{"name", Str("Lower")}, {"channelId", Str("L")}, {"overlayType", Str("fullscreen")}}));
    EXPECT_FALSE(Valid(L"overlay.channel.create",
                       {{"name", Str("Lower")}, {"channelId", Str(std::string(33, 'L').c_str())}, {"overlayType", Str("fullscreen")}}));
    EXPECT_FALSE(Valid(L"underlay.channel.delete", {{"channelEntityId", Str("gone")}}));
    EXPECT_TRUE(Valid(L"overlay.panel.settings.set", {{"alsoAddToSmartView", Bool(true)}, {"confirmSmartViewAdd", Bool(false)}}));
    EXPECT_FALSE(Valid(L"overlay.channel.layer.bounds.set",
                       {{"layerId", Str("layer")}, {"x", Int(0)}, {"y", Int(0)}, {"width", Int(10)}, {"height", Int(10)},
                        {"rotation", JsonValue(36000.5)}}));
    // The same layout and scene pass for the panel's exclusion and fail for the item's, so the two
    // commands do not share one rule.
    EXPECT_TRUE(Valid(L"overlay.panel.scene.exclude", item));
    EXPECT_FALSE(Valid(L"overlay.item.exclude", item));
}

// Covers the remaining workspace objects. Create commands are tested on the values they carry,
// while delete, move and fold commands are tested on whether their target exists and allows the
// operation.
TEST_F(WorkspaceControlValidation, GroupsLayoutsCardsAndSmartViews)
{
    EXPECT_TRUE(Valid(L"dynamic.sourceGroup.create", {{"name", Str("Cams")}, {"behavior", Str("showAll")}}));
    // Create and update are opposites with regard to groupId: creating with one is refused, and so
    // is updating without one.
    EXPECT_FALSE(Valid(L"dynamic.sourceGroup.create", {{"groupId", Str("g")}, {"name", Str("Cams")}, {"behavior", Str("none")}}));
    EXPECT_FALSE(Valid(L"dynamic.sourceGroup.update", {{"name", Str("Cams")}, {"behavior", Str("none")}}));
    EXPECT_FALSE(Valid(L"dynamic.sourceGroup.create", {{"name", Str("Cams")}, {"behavior", Str("none")}},
                       [](auto& p) { p.value2 = 3; }));

    EXPECT_TRUE(Valid(L"workspace.layout.create", {{"name", Str("Vertical")}}));
    EXPECT_TRUE(Valid(L"workspace.layout.delete", {{"layoutId", Str(Utf8(secondLayout).c_str())}}));
    EXPECT_FALSE(Valid(L"workspace.layout.delete", {{"layoutId", Str(Utf8(normalLayout).c_str())}}));
    // A card is named here by the id of a scene item. The made-up id x is refused.
    EXPECT_TRUE(Valid(L"workspace.actionCard.fold.set", {{"cardId", Str(Utf8(cameraItem).c_str())}, {"folded", Bool(true)}}));
    EXPECT_FALSE(Valid(L"workspace.actionCard.fold.set", {{"cardId", Str("x")}, {"folded", Bool(true)}}));
    EXPECT_TRUE(Valid(L"scene.group.create", {{"name", Str("G")}}));

    const std::string custom = Utf8(customView);
    const std::string mainId = Utf8(main);
    EXPECT_TRUE(Valid(L"workspace.smartView.scene.move", {{"multiviewId", Str(custom.c_str())}, {"sceneId", Str(mainId.c_str())}, {"move", Str("6")}}));
    EXPECT_FALSE(Valid(L"workspace.smartView.scene.move", {{"multiviewId", Str(custom.c_str())}, {"sceneId", Str(mainId.c_str())}, {"move", Str("7")}}));
    // Scenes can be added to the custom view but not to the allView one. The next check sends the
    // same scene, so the view makes the difference.
    EXPECT_FALSE(Valid(L"workspace.smartView.scene.add", {{"multiviewId", Str(Utf8(allView).c_str())}, {"sceneId", Str(mainId.c_str())}}));
    EXPECT_TRUE(Valid(L"workspace.smartView.scene.add", {{"multiviewId", Str(custom.c_str())}, {"sceneId", Str(mainId.c_str())}}));
    const CommandParameters view{{"name", Str("V")}, {"showPreview", Bool(false)}, {"showProgram", Bool(false)},
                                 {"showScenes", Bool(true)}, {"sceneSelection", Str("3")}, {"grid", Str("6")}};
    // These parameters pass as they are. The two checks below each change one number in the
    // finished record, value3 to 0 and value5 to 7, and each change alone is enough for a refusal.
    EXPECT_TRUE(Valid(L"workspace.smartView.create", view));
    EXPECT_FALSE(Valid(L"workspace.smartView.create", view, [](auto& p) { p.value3 = 0; }));
    EXPECT_FALSE(Valid(L"workspace.smartView.create", view, [](auto& p) { p.value5 = 7; }));
    EXPECT_TRUE(Valid(L"workspace.smartView.delete", {{"multiviewId", Str(custom.c_str())}}));
    EXPECT_FALSE(Valid(L"workspace.smartView.delete", {{"multiviewId", Str("gone")}}));
}

// The accepted forms of the control families whose targets are sources placed in the
// collection's scenes: drawing, scene zoom, camera grids, layered sources, tabs and
// channel layers.
TEST_F(WorkspaceControlValidation, ControlFamiliesAcceptTheirListedTargets)
{
    const std::string mainId = Utf8(main);
    const std::string layout = Utf8(proLayout);
    // PlaceSource puts a new source into the main scene and returns the placement. SourceOf turns
    // that into the source's own id, which the draw, zoom and grid commands expect as sourceId.
    const std::string draw = Utf8(SourceOf(PlaceSource(main, proLayout, u"Draw", L"Board")));
    const std::string zoom = Utf8(SourceOf(PlaceSource(main, proLayout, u"SceneZoom", L"Magnifier")));
    const std::string grid = Utf8(SourceOf(PlaceSource(main, proLayout, u"DynamicCameraGrid", L"Guests grid")));
    // Keeps the placement's id without SourceOf, because the layer commands name their target by
    // sceneItemId.
    const std::string layered = Utf8(PlaceSource(main, proLayout, u"Multilayer", L"Desk layers"));

    // The command name is added to the message, as a failure inside the loop would otherwise not
    // tell which of the three commands it was.
    for (const wchar_t* command : {L"source.draw.undo", L"source.draw.redo", L"source.draw.clear"})
    {
        EXPECT_TRUE(Valid(command, {{"sourceId", Str(draw.c_str())}})) << Narrow(command);
    }
    // A name of 128 characters is the longest accepted; DrawZoomAndReferences shows 129 being
    // refused. An empty name is refused too, although the source is valid.
    EXPECT_TRUE(Valid(L"source.draw.preset.create", {{"sourceId", Str(draw.c_str())}, {"name", Str(std::string(128, 'n').c_str())}}));
    EXPECT_FALSE(Valid(L"source.draw.preset.create", {{"sourceId", Str(draw.c_str())}, {"name", Str("")}}));
    // Being placed in a scene is not enough: a zoom source is refused for a draw command. The zoom
    // and grid checks below make the same cross-check with a source of another kind.
    EXPECT_FALSE(Valid(L"source.draw.undo", {{"sourceId", Str(zoom.c_str())}}));

    for (const wchar_t* command : {L"source.sceneZoom.zoom.in", L"source.sceneZoom.zoom.out", L"source.sceneZoom.follow.toggle"})
    {
        EXPECT_TRUE(Valid(command, {{"sourceId", Str(zoom.c_str())}})) << Narrow(command);
    }
    // Whole numbers and decimals are both accepted as coordinates, here Int(1) next to 0.0. The
    // value 1 still passes, while 1.5 is refused below.
    EXPECT_TRUE(Valid(L"source.sceneZoom.cursor.set", {{"sourceId", Str(zoom.c_str())}, {"x", Int(1)}, {"y", JsonValue(0.0)}}));
    EXPECT_TRUE(Valid(L"source.sceneZoom.marker.pulse", {{"sourceId", Str(zoom.c_str())}, {"x", JsonValue(0.5)}, {"y", JsonValue(0.5)}}));
    EXPECT_FALSE(Valid(L"source.sceneZoom.cursor.set", {{"sourceId", Str(zoom.c_str())}, {"x", JsonValue(1.5)}, {"y", JsonValue(0.0)}}));
    EXPECT_FALSE(Valid(L"source.sceneZoom.zoom.in", {{"sourceId", Str(draw.c_str())}}));

    EXPECT_TRUE(Valid(L"source.cameraGrid.fitMode.set", {{"sourceId", Str(grid.c_str())}, {"fitMode", Str("Fill")}}));
    // The count may go up to and including 12; 13 is refused for the same grid.
    EXPECT_TRUE(Valid(L"source.cameraGrid.participantCount.set", {{"sourceId", Str(grid.c_str())}, {"participantCount", Int(12)}}));
    EXPECT_FALSE(Valid(L"source.cameraGrid.participantCount.set", {{"sourceId", Str(grid.c_str())}, {"participantCount", Int(13)}}));
    EXPECT_FALSE(Valid(L"source.cameraGrid.fitMode.set", {{"sourceId", Str(zoom.c_str())}, {"fitMode", Str("Fill")}}));

    // The common part of the layer commands. The geometry and removal parameters are copies of it,
    // so adding to them leaves this one unchanged.
    const CommandParameters layer{{"sceneItemId", Str(layered.c_str())}, {"layoutId", Str(layout.c_str())}};
    EXPECT_TRUE(Valid(L"source.multilayer.create", {{"sceneId", Str(mainId.c_str())}, {"layoutId", Str(layout.c_str())},
                                                     {"template", Str("tpl")}, {"name", Str("Desk")}, {"visible", Bool(true)}}));
    EXPECT_TRUE(Valid(L"source.layer.add", layer));
    CommandParameters geometry = layer;
    // Layer number 0 is accepted when setting geometry.
    geometry.emplace("layerNumber", Int(0));
    geometry.emplace("property", Str("x"));
    geometry.emplace("value", Int(3));
    EXPECT_TRUE(Valid(L"source.layer.geometry.set", geometry));
    CommandParameters removal = layer;
    removal.emplace("layerNumber", Int(1));
    EXPECT_TRUE(Valid(L"source.layer.remove", removal));
    // emplace would leave the existing entry of 1 as it is, so the number has to be overwritten
    // with insert_or_assign. Otherwise the refused value 257 would never reach the validator.
    removal.insert_or_assign("layerNumber", Int(257));
    EXPECT_FALSE(Valid(L"source.layer.remove", removal));

    // A channel of the collection may be updated, deleted and toggled on a scene.
    const std::u16string collection = OrvexWorkspaceFixture::Units(pro);
    // The channel is created directly in the runtime, because update, delete and toggle need one
    // that exists. The struct holds bare pointers, so collection has to outlive the call.
    OrvexRuntimeCoreOverlayChannelMutationArgs channel{};
    channel.size = sizeof(channel);
    channel.collectionId = collection.c_str();
    channel.name = u"Lower thirds";
    channel.channelKey = u"L";
    channel.overlayType = 1;
    OrvexWorkspaceFixture::Check(orvex_runtime_core_create_overlay_channel(runtime, &channel), "overlay channel");
    std::string channelEntity;
    {
        // The inner block ends the reader before validation goes on. The id is copied into a
        // string that outlives it, and with several channels the last one listed would win.
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.overlayChannelCount; ++index)
        {
            channelEntity = Utf8(OrvexWorkspaceFixture::Wide(reader.view.overlayChannels[index].id));
        }
    }
    // Stops the test here, since the checks below would say nothing about an existing channel if
    // the id were empty.
    ASSERT_FALSE(channelEntity.empty());
    // Validating the deletion does not delete the channel, so the toggle and update checks after
    // it still find it.
    EXPECT_TRUE(Valid(L"overlay.channel.delete", {{"channelEntityId", Str(channelEntity.c_str())}}));
    // A toggle names the channel by the key L it was created with, while delete and update use the
    // entity id read back from the runtime. The key Q belongs to no channel and is refused.
    EXPECT_TRUE(Valid(L"overlay.item.channel.toggle",
                      {{"layoutId", Str(layout.c_str())}, {"sceneId", Str(mainId.c_str())}, {"channelId", Str("L")}}));
    EXPECT_FALSE(Valid(L"overlay.item.channel.toggle",
                       {{"layoutId", Str(layout.c_str())}, {"sceneId", Str(mainId.c_str())}, {"channelId", Str("Q")}}));
    EXPECT_TRUE(Valid(L"overlay.channel.update", {{"channelEntityId", Str(channelEntity.c_str())}, {"name", Str("Lower")},
                                                   {"channelId", Str("M")}, {"overlayType", Str("fullscreen")}}));
    EXPECT_FALSE(Valid(L"overlay.channel.update", {{"channelEntityId", Str("gone")}, {"name", Str("Lower")},
                                                    {"channelId", Str("M")}, {"overlayType", Str("fullscreen")}}));

    // The color is optional: the second tab is accepted without one.
    EXPECT_TRUE(Valid(L"scene.tab.create", {{"name", Str("Sports")}, {"color", Str("#A0B0C0")}, {"visible", Bool(true)}}));
    EXPECT_TRUE(Valid(L"scene.tab.create", {{"name", Str("Plain")}, {"visible", Bool(false)}}));
}

} // namespace

namespace
{

// Creates a real tab first, then checks that update and delete accept its id and refuse an id that
// is not in the collection.
TEST_F(WorkspaceControlValidation, TabUpdatesAndDeletesNameATabOfTheCollection)
{
    const std::u16string collection = OrvexWorkspaceFixture::Units(pro);
    OrvexRuntimeWorkspaceJobArgs create{};
    create.size = sizeof(create);
    // With this kind and subKind the job creates a tab, taking the collection id from text8 and
    // the tab's name from text40. Both are bare pointers, so collection must stay alive until
    // RunJob returns.
    create.kind = 89;
    create.subKind = 0;
    create.text8 = collection.c_str();
    create.text40 = u"Sports";
    create.number72 = 1;
    ASSERT_EQ(RunJob(create), 0u);
    std::string tab;
    {
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneTabCount; ++index)
        {
            // The job's result does not give the new tab's id here, so the tab is looked up by its
            // name. The id is copied out before the reader goes out of scope.
            if (OrvexWorkspaceFixture::Wide(reader.view.sceneTabs[index].name) == L"Sports")
            {
                const std::wstring id = OrvexWorkspaceFixture::Wide(reader.view.sceneTabs[index].id);
                tab.assign(id.begin(), id.end());
            }
        }
    }
    ASSERT_FALSE(tab.empty());
    // An update may leave out what it does not set: this one carries no color and the next one no
    // name.
    EXPECT_TRUE(Valid(L"scene.tab.update", {{"tabId", Str(tab.c_str())}, {"name", Str("News")}, {"visible", Bool(true)}}));
    EXPECT_TRUE(Valid(L"scene.tab.update",
                      {{"tabId", Str(tab.c_str())}, {"color", Str("#102030")}, {"visible", Bool(false)}}));
    EXPECT_FALSE(Valid(L"scene.tab.update", {{"tabId", Str("stab_gone")}, {"name", Str("News")}, {"visible", Bool(true)}}));
    EXPECT_TRUE(Valid(L"scene.tab.delete", {{"tabId", Str(tab.c_str())}}));
    EXPECT_FALSE(Valid(L"scene.tab.delete", {{"tabId", Str("stab_gone")}}));
    // The target tab may be omitted, as in the first deletion, but once given it has to exist. The
    // tab to delete is still there, so the refusal comes from the target.
    EXPECT_FALSE(Valid(L"scene.tab.delete", {{"tabId", Str(tab.c_str())}, {"targetTabId", Str("stab_gone")}}));
}

} // namespace

namespace
{

// Repeats the reference checks in the normal collection, where both the scene that is shown and
// the scene that receives it can be the reason for a refusal.
TEST_F(WorkspaceControlValidation, NormalReferencesNameScenesThatTakePlacements)
{
    const std::u16string collection = OrvexWorkspaceFixture::Units(normal);
    OrvexRuntimeCoreEntityIdArgs activate{};
    // The normal collection is made active before validation, because the ids used below belong to
    // it and not to the pro collection.
    activate.size = sizeof(activate);
    activate.id = collection.c_str();
    OrvexWorkspaceFixture::Check(orvex_runtime_core_set_active_collection(runtime, &activate), "activate");
    // Finds a scene's id by name and returns an empty string if there is none. The collection is
    // compared too, since scenes of other collections are in the same list and may bear the same
    // name.
    const auto sceneNamed = [&](const wchar_t* name)
    {
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& scene = reader.view.scenes[index];
            if (OrvexWorkspaceFixture::Wide(scene.collectionId) == normal &&
                OrvexWorkspaceFixture::Wide(scene.name) == name)
            {
                return Utf8(OrvexWorkspaceFixture::Wide(scene.id));
            }
        }
        return std::string();
    };
    const std::string target = Utf8(normalScene), layout = Utf8(normalLayout);
    // Tries to show one scene inside another and returns the verdict, so that the checks below
    // differ only in the two scene ids.
    const auto reference = [&](const std::string& destination, const std::string& shown)
    {
        JsonValue::Array ids;
        ids.push_back(JsonValue(shown));
        // Valid always builds with the pro collection, so the change points text2 at the normal
        // one before validation. The pointer stays good because collection lives until the end of
        // the test.
        return Valid(L"scene.reference.add",
                     {{"sceneId", JsonValue(destination)}, {"layoutId", JsonValue(layout)},
                      {"referencedSceneIds", JsonValue(std::move(ids))}},
                     [&](auto& record) { record.text2 = collection.c_str(); });
    };
    EXPECT_TRUE(reference(target, sceneNamed(L"Scene")));
    EXPECT_FALSE(reference(target, sceneNamed(L"Background")));
    EXPECT_FALSE(reference(target, sceneNamed(L"Motion Template Asset")));
    // The Motion Template Asset scene is refused as a destination as well, although the scene to
    // be shown is the one accepted in the first check.
    EXPECT_FALSE(reference(sceneNamed(L"Motion Template Asset"), sceneNamed(L"Scene")));
}

} // namespace
