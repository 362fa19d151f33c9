// The field lists of the workspace commands, read back from a real workspace.

#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandModel.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include "orvex/runtime/core_settings.h"
#include "tests/automation/support/workspace_fixture.h"
#include "tests/automation/workspace_control_payload_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;
using OrvexWorkspaceControlTest::Narrow;

std::vector<std::wstring> Values(const LocalControlCommandField& field)
{
    std::vector<std::wstring> values;
    for (const LocalControlCommandOption& option : field.options)
    {
        values.push_back(option.value);
    }
    return values;
}

// Searches by option value, not by label. An empty list offers nothing, so a false answer alone
// does not tell an excluded value from a list without options.
bool Offers(const LocalControlCommandField& field, const std::wstring& value)
{
    const std::vector<std::wstring> values = Values(field);
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Folds a list into one line so that order, type and the required state are compared together. A
// required name and an optional offset give "name:text,offset:integer?".
std::string Keys(const CommandFieldList& fields)
{
    std::string keys;
    for (const LocalControlCommandField& field : fields)
    {
        keys += (keys.empty() ? "" : ",") + field.key + ":" + field.type + (field.required ? "" : "?");
    }
    return keys;
}

// Adds one lookup to the workspace fixture. The class has the same name as the function under
// test, which matters for calls made inside it.
class WorkspaceControlFields : public OrvexWorkspaceFixture::WorkspaceRuntime
{
protected:
    CommandFieldList Fields(const wchar_t* name, const std::wstring& collection)
    {
        const std::uint32_t id = CommandIdOf(name);
        // Id 0 stands for a name the command table does not know, so a misspelt command is
        // reported by name.
        EXPECT_NE(id, 0u) << Narrow(name);
        // The full qualification is needed: inside this class the plain name means the class
        // itself, not the function.
        return Orvex::Native::Automation::WorkspaceControlFields(*registry, id, collection);
    }
};

// Tests the helpers that build fields on a bare list, then the lookup on a registry that has no
// runtime behind it.
TEST_F(WorkspaceControlFields, FrameHelpersAndTheSnapshotReader)
{
    CommandFieldList fields;
    // The helper returns a reference to the field it added. It is read completely before the next
    // field is added, because a growing list may move its elements.
    LocalControlCommandField& onOff = AddOnOffField(fields, "visible", L"automation.scene.activate.take");
    EXPECT_EQ(onOff.type, "boolean");
    EXPECT_TRUE(onOff.required);
    // A required switch starts at true, while the optional one below starts with no value, so
    // leaving it alone makes no choice.
    EXPECT_EQ(onOff.defaultValue, L"true");
    ASSERT_EQ(onOff.options.size(), 2u);
    EXPECT_EQ(onOff.options[0].value, L"true");
    EXPECT_EQ(onOff.options[0].label, L"On");
    EXPECT_EQ(onOff.options[1].value, L"false");
    EXPECT_EQ(onOff.options[1].label, L"Off");
    // The label is the text found under the key, not the key itself.
    EXPECT_EQ(onOff.label, L"Take to Program");
    LocalControlCommandField& optional = AddOptionalOnOffField(fields, "take", L"automation.scene.activate.take");
    EXPECT_FALSE(optional.required);
    EXPECT_TRUE(optional.defaultValue.empty());
    EXPECT_EQ(optional.options.size(), 2u);
    const LocalControlCommandField& plain = AddRequiredField(fields, "name", L"automation.sceneGroup.target", "text");
    EXPECT_TRUE(plain.uniqueItems);
    EXPECT_FALSE(plain.allowEmpty);
    EXPECT_EQ(plain.maxLength, 0u);
    EXPECT_EQ(BooleanOptions()[0].value, L"true");
    // The label is looked up while the field is added, so a key without a text throws at once and
    // not when the label is first shown.
    EXPECT_THROW(AddRequiredField(fields, "x", L"no.such.key.anywhere", "text"), std::runtime_error);

    // Without a runtime the commands without parameters still answer; the others need
    // the workspace and say that it is unavailable.
    CommandRegistry detached{OrvexRuntimeHandle{}};
    // These commands take no parameters, so an empty list is a complete answer and the collection
    // id, which names nothing here, plays no part.
    for (const wchar_t* name : {L"workspace.undo", L"workspace.scene.position.3", L"source.types.list"})
    {
        EXPECT_TRUE(Orvex::Native::Automation::WorkspaceControlFields(detached, CommandIdOf(name), L"c").empty()) << Narrow(name);
    }
    // The absence of a runtime is reported by an exception and not by empty options, so a caller
    // can tell it from a workspace that has nothing to offer.
    for (const wchar_t* name : {L"scene.rename", L"source.image.create", L"source.networkInput.settings.get"})
    {
        try
        {
            Orvex::Native::Automation::WorkspaceControlFields(detached, CommandIdOf(name), L"c");
            // Reached only if the lookup returned; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no exception for " << Narrow(name);
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Workspace unavailable") << Narrow(name);
        }
    }
}


// Pins the shape of the field lists in one table, then checks limits, labels and options that the
// short form does not show. A changed order, type or required state in a listed command shows up
// as a different string.
TEST_F(WorkspaceControlFields, FieldListsOfTheFamilies)
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"replay.buffer.status.get", "sceneId:choice"},
        {L"scene.create", "name:text"},
        {L"scene.remove", "sceneId:choice"},
        {L"scene.rename", "sceneId:choice,name:text"},
        {L"scene.visibility.set", "sceneId:choice,visible:boolean"},
        {L"scene.order.move", "sceneId:choice,move:choice"},
        {L"scene.sources.get", "sceneId:choice,layoutId:choice?,offset:integer?"},
        {L"source.rename", "sourceId:choice,name:text"},
        {L"source.remove", "sceneItemId:choice"},
        {L"source.order.move", "sceneItemId:choice,move:choice"},
        {L"source.gerro.set", "sourceId:choice,enabled:boolean"},
        {L"source.solid.color.set", "sourceId:choice,color:text"},
        {L"source.text.content.set", "sourceId:choice,content:text"},
        {L"source.attach", "sceneId:choice,sourceId:choice,visible:boolean,layoutId:choice"},
        {L"source.render.fieldOrder.set", "sceneItemId:choice,value:choice"},
        {L"source.mixerVisibility.set", "sceneItemId:choice,hidden:boolean"},
        {L"source.listColor.set", "sceneItemId:choice,color:text"},
        {L"workspace.layout.create", "name:text"},
        {L"workspace.layout.rename", "layoutId:choice,name:text"},
        {L"workspace.layout.delete", "layoutId:choice"},
        {L"workspace.actionCard.fold.set", "cardId:choice,folded:boolean"},
        {L"scene.activate", "sceneId:choice,take:boolean?"},
        {L"dynamic.sourceGroup.create", "name:text,behavior:choice"},
        {L"dynamic.sourceGroup.update", "groupId:choice,name:text,behavior:choice"},
        {L"dynamic.sourceGroup.delete", "groupId:choice"},
        {L"scene.group.create", "name:text"},
        {L"scene.group.delete", "sceneGroupId:choice"},
        {L"workspace.smartView.create",
         "name:text,showPreview:boolean,showProgram:boolean,showScenes:boolean,sceneSelection:choice,grid:choice"},
        {L"workspace.smartView.delete", "multiviewId:choice"},
        {L"workspace.smartView.scene.move", "multiviewId:choice,sceneId:choice,move:choice"},
        {L"source.draw.preset.list", "offset:integer?"},
        {L"source.draw.preset.remove", "drawToolPresetId:choice"},
        {L"source.draw.preset.create", "sourceId:choice,name:text"},
        {L"source.draw.preset.apply", "sourceId:choice,drawToolPresetId:choice"},
        {L"source.draw.undo", "sourceId:choice"},
        {L"source.sceneZoom.zoom.in", "sourceId:choice"},
        {L"source.sceneZoom.cursor.set", "sourceId:choice,x:number,y:number"},
        {L"scene.reference.add", "sceneId:choice,layoutId:choice,referencedSceneIds:array,visible:boolean?"},
        {L"scene.normal.content.add", "sceneId:choice,layoutId:choice"},
        {L"source.catalog.duplicate", "sceneId:choice,layoutId:choice,sourceId:choice,visible:boolean?"},
        {L"source.cameraGrid.participantCount.set", "sourceId:choice,participantCount:integer"},
        {L"source.cameraGrid.fitMode.set", "sourceId:choice,fitMode:choice"},
        {L"source.virtualSet.create", "sceneId:choice,layoutId:choice,template:text,name:text,visible:boolean"},
        {L"source.layer.add", "sceneItemId:choice,layoutId:choice"},
        {L"source.zoomPresets.restore", "sceneItemId:choice,layoutId:choice"},
        {L"source.layer.remove", "sceneItemId:choice,layoutId:choice,layerNumber:integer"},
        {L"source.layer.geometry.set", "sceneItemId:choice,layoutId:choice,layerNumber:integer,property:choice,value:number"},
        {L"source.layer.input.set", "sceneItemId:choice,layoutId:choice,layerNumber:integer,sourceId:choice?"},
        {L"source.layer.order.move", "sceneItemId:choice,layoutId:choice,layerNumber:integer,direction:choice"},
        {L"source.zoomPreset.select", "sceneItemId:choice,layoutId:choice,name:text,durationMs:integer"},
        {L"overlay.item.clear", "layoutId:choice"},
        {L"overlay.channel.delete", "channelEntityId:choice"},
        {L"underlay.item.channel.assign", "layoutId:choice,sceneId:choice,channelId:choice?"},
        {L"underlay.item.channel.toggle", "layoutId:choice,sceneId:choice,channelId:choice"},
        {L"overlay.channel.create", "name:text,channelId:text,overlayType:choice"},
        {L"underlay.channel.create", "name:text,channelId:text,ownOverlay:boolean"},
        {L"overlay.item.transitions.set",
         "layoutId:choice,sceneId:choice,inTransitionId:choice?,outTransitionId:choice?,inDurationMilliseconds:integer?,outDurationMilliseconds:integer?"},
        {L"overlay.channel.layer.bounds.set", "layerId:choice,x:number,y:number,width:number,height:number,rotation:number"},
        {L"underlay.item.exclude", "layoutId:choice,itemSceneId:choice,sceneId:choice"},
        {L"overlay.panel.scene.include", "layoutId:choice,sceneId:choice"},
        {L"overlay.panel.settings.set", "alsoAddToSmartView:boolean,confirmSmartViewAdd:boolean"},
        {L"scene.tab.create", "name:text?,color:text?,visible:boolean"},
        {L"scene.tab.update", "tabId:choice,name:text?,color:text?,visible:boolean"},
        {L"scene.tab.delete", "tabId:choice,targetTabId:choice?"},
        {L"scene.tab.placement.set", "placement:choice"},
        {L"scene.tab.activate", "tabId:choice"},
        {L"scene.tab.scene.copy", "tabId:choice,targetTabId:choice,sceneId:choice"},
        {L"scene.tab.scene.visibility.set", "sceneId:choice,visible:boolean"},
        {L"scene.tab.scene.order.move", "tabId:choice,sceneId:choice,beforeSceneId:choice?"},
    };
    // Expectations here do not stop the loop, so one run reports each command that differs, by
    // name.
    for (const auto& [name, keys] : cases)
    {
        EXPECT_EQ(Keys(Fields(name, pro)), keys) << Narrow(name);
    }
    const CommandFieldList fieldOrder = Fields(L"source.render.fieldOrder.set", pro);
    // The options carry numbers as their values and show words as labels, so the words can change
    // without touching what a command sends.
    EXPECT_EQ(Values(fieldOrder[1]), (std::vector<std::wstring>{L"0", L"1"}));
    EXPECT_EQ(fieldOrder[1].options[1].label, L"Bottom Field First");
    // An empty text is a legal content for a text source, unlike the plain required field above,
    // which does not allow one.
    EXPECT_TRUE(Fields(L"source.text.content.set", pro)[1].allowEmpty);
    EXPECT_EQ(Fields(L"source.gerro.set", pro)[1].label, L"Hero");
    const CommandFieldList grid = Fields(L"workspace.smartView.update", pro);
    EXPECT_EQ(grid.back().options[0].label, L"4 \u00D7 2");
    EXPECT_EQ(grid.back().options[3].label, L"4 \u00D7 unlimited (scroll)");
    // This offset has a bound of its own, far below the one of the trigger list.
    EXPECT_EQ(Fields(L"scene.sources.get", pro)[2].maximum, 100000);
    // The base layer is addressable by geometry only.
    EXPECT_EQ(Fields(L"source.layer.geometry.set", pro)[2].minimum, 0);
    // Visibility starts at layer 1, so layer 0 can be given a position but cannot be hidden
    // through this field.
    EXPECT_EQ(Fields(L"source.layer.visibility.set", pro)[2].minimum, 1);
    EXPECT_EQ(Fields(L"source.layer.geometry.set", pro)[2].maximum, 256);
    const CommandFieldList count = Fields(L"source.cameraGrid.participantCount.set", pro);
    // The range includes both ends, so 1 and 12 are allowed and 0 and 13 are not.
    EXPECT_EQ(count[1].minimum, 1);
    EXPECT_EQ(count[1].maximum, 12);
    const CommandFieldList references = Fields(L"scene.reference.add", pro);
    // For the array field maxItems bounds the number of ids and maxLength the length of one id.
    // Repeated ids are ruled out by uniqueItems.
    EXPECT_EQ(references[2].maxItems, 4096u);
    EXPECT_EQ(references[2].maxLength, 512u);
    EXPECT_TRUE(references[2].uniqueItems);
    EXPECT_TRUE(Offers(references[2], main));
    // The exclusions apply to the scenes that are referenced, at index 2, and not to the field
    // that names the receiving scene.
    EXPECT_FALSE(Offers(references[2], hidden));
    EXPECT_FALSE(Offers(references[2], replayScene));
    // Placements are offered only while the collection is the active one.
    const CommandFieldList inactive = Fields(L"scene.reference.add", normal);
    // The three fields still exist, so clients see the same form with nothing to choose; only the
    // options are gone.
    EXPECT_TRUE(inactive[0].options.empty());
    EXPECT_TRUE(inactive[1].options.empty());
    EXPECT_TRUE(inactive[2].options.empty());
}

// Follows the same scenes through several commands. Whether one is offered depends on the
// collection asked for, on the level of that collection and on the command.
TEST_F(WorkspaceControlFields, SceneTargetsFollowTheCollectionAndItsLevel)
{
    const CommandFieldList unknown = Fields(L"replay.buffer.status.get", pro);
    // Fatal because field 0 is read on the following lines.
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].label, L"Scene");
    EXPECT_TRUE(unknown[0].required);
    EXPECT_TRUE(Offers(unknown[0], main));
    // Being hidden does not exclude a scene here, whereas the replay scene is left out, as is a
    // scene of the other collection.
    EXPECT_TRUE(Offers(unknown[0], hidden));
    EXPECT_FALSE(Offers(unknown[0], replayScene));
    EXPECT_FALSE(Offers(unknown[0], normalScene));
    // A system-managed scene is not offered for renaming, although it belongs to the collection
    // asked for.
    EXPECT_FALSE(Offers(Fields(L"scene.rename", normal)[0], managedScene));

    // At the Normal level scenes are not removed or hidden one by one.
    EXPECT_TRUE(Fields(L"scene.remove", normal)[0].options.empty());
    // The contrast to the line above: at this level a scene can still be renamed, so the empty
    // list is a rule of the remove command and not a lack of scenes.
    EXPECT_TRUE(Offers(Fields(L"scene.rename", normal)[0], normalScene));
    EXPECT_TRUE(Offers(Fields(L"scene.remove", pro)[0], main));
    // Transitions of sources are offered in visible scenes only.
    EXPECT_FALSE(Offers(Fields(L"source.transition.get", pro)[0], hidden));

    // Without a collection every collection-bound list is empty and the fields stay.
    const CommandFieldList rename = Fields(L"scene.rename", L"");
    // The two fields remain without a collection, which is what makes the index below valid.
    ASSERT_EQ(rename.size(), 2u);
    EXPECT_TRUE(rename[0].options.empty());
    EXPECT_TRUE(Fields(L"workspace.layout.delete", L"")[0].options.empty());

    const CommandFieldList layouts = Fields(L"workspace.layout.delete", pro);
    EXPECT_TRUE(Offers(layouts[0], proLayout));
    // Both layouts of the collection are offered for deletion, while the layout of the other
    // collection is not.
    EXPECT_TRUE(Offers(layouts[0], secondLayout));
    EXPECT_FALSE(Offers(layouts[0], normalLayout));

    const CommandFieldList activate = Fields(L"scene.activate", pro);
    // A hidden scene can still be activated, but the replay scene and the system-managed scene
    // cannot.
    EXPECT_TRUE(Offers(activate[0], hidden));
    EXPECT_FALSE(Offers(activate[0], replayScene));
    EXPECT_TRUE(Offers(activate[0], highlights));
    EXPECT_FALSE(Offers(Fields(L"scene.activate", normal)[0], managedScene));
    EXPECT_FALSE(Offers(activate[0], normalScene));
    // take is optional yet starts at false, unlike the bare optional switch of the helper, which
    // starts with no value.
    EXPECT_EQ(activate[1].defaultValue, L"false");
    EXPECT_FALSE(activate[1].required);

    // Scenes join a channel panel unless hidden, of type 3 or system-managed.
    const CommandFieldList add = Fields(L"overlay.item.add", pro);
    EXPECT_TRUE(Offers(add[1], main));
    EXPECT_FALSE(Offers(add[1], hidden));
    EXPECT_FALSE(Offers(add[1], replayScene));
    EXPECT_FALSE(Offers(Fields(L"overlay.item.add", normal)[1], managedScene));
    // The switch of this command starts at false, although the helper for required switches gives
    // true.
    EXPECT_EQ(Fields(L"underlay.channel.create", pro)[2].defaultValue, L"false");

    // Tabs and their scenes are offered at the Pro level only.
    EXPECT_TRUE(Offers(Fields(L"scene.tab.scene.visibility.set", pro)[0], main));
    EXPECT_FALSE(Offers(Fields(L"scene.tab.scene.visibility.set", pro)[0], hidden));
    // The same command offers scenes in the pro collection, so the empty list comes from the level
    // of this one.
    EXPECT_TRUE(Fields(L"scene.tab.scene.visibility.set", normal)[0].options.empty());
    EXPECT_TRUE(Fields(L"scene.tab.activate", normal)[0].options.empty());

    const CommandFieldList sceneGroups = Fields(L"scene.group.rename", pro);
    EXPECT_TRUE(Offers(sceneGroups[0], sceneGroup));
    // Scene groups follow the tabs in this: the field stays, but the normal collection has no
    // options for it.
    EXPECT_TRUE(Fields(L"scene.group.rename", normal)[0].options.empty());
}

// Tells two kinds of target apart. Commands on an item offer placements by scene, commands on a
// source offer the source itself, and some of them accept one type of source only.
TEST_F(WorkspaceControlFields, SourceAndInstanceChoices)
{
    const CommandFieldList remove = Fields(L"source.remove", pro);
    // Collects whether one option has both the expected value and the expected label; separate
    // checks could be met by two different options.
    bool labelled = false;
    for (const LocalControlCommandOption& option : remove[0].options)
    {
        // Just the start and the end of the label are compared, for example "Main / Camera (#" and
        // ")". The part between them is left open so that the test does not depend on it.
        labelled = labelled || (option.value == cameraItem && option.label.starts_with(L"Main / Camera (#") &&
                                option.label.ends_with(L")"));
    }
    EXPECT_TRUE(labelled);
    EXPECT_TRUE(Offers(remove[0], textItem));

    const CommandFieldList solid = Fields(L"source.solid.color.set", pro);
    EXPECT_TRUE(Offers(solid[0], solidSource));
    // Type-bound commands exclude each other's sources: the text source is not offered for a
    // color, and the solid one is not offered for text content.
    EXPECT_FALSE(Offers(solid[0], textSource));
    const CommandFieldList text = Fields(L"source.text.content.set", pro);
    EXPECT_TRUE(Offers(text[0], textSource));
    EXPECT_FALSE(Offers(text[0], solidSource));
    const CommandFieldList rename = Fields(L"source.rename", pro);
    // Renaming has no such restriction, so both sources appear.
    EXPECT_TRUE(Offers(rename[0], textSource));
    EXPECT_TRUE(Offers(rename[0], solidSource));

    const CommandFieldList cards = Fields(L"workspace.actionCard.fold.set", pro);
    // Scenes and placed items share this one list, and a hidden scene keeps its card.
    EXPECT_TRUE(Offers(cards[0], main));
    EXPECT_TRUE(Offers(cards[0], hidden));
    EXPECT_TRUE(Offers(cards[0], cameraItem));
    // Scene cards come before every source card.
    const std::vector<std::wstring> values = Values(cards[0]);
    // Subtracting begin() turns the two search results into positions. The hidden scene serves as
    // the sample for the scene cards; the checks above show that both values are present.
    EXPECT_LT(std::find(values.begin(), values.end(), hidden) - values.begin(),
              std::find(values.begin(), values.end(), cameraItem) - values.begin());
}

// Compares what may be deleted with what may be edited, for source groups and then for smart
// views.
TEST_F(WorkspaceControlFields, GroupsAndSmartViews)
{
    const CommandFieldList remove = Fields(L"dynamic.sourceGroup.delete", pro);
    const CommandFieldList update = Fields(L"dynamic.sourceGroup.update", pro);
    // Labels are collected instead of values because the groups are recognised here by their
    // names.
    std::vector<std::wstring> removable;
    for (const LocalControlCommandOption& option : remove[0].options)
    {
        removable.push_back(option.label);
    }
    // The group named Default cannot be deleted.
    EXPECT_EQ(std::count(removable.begin(), removable.end(), L"Default"), 0);
    EXPECT_EQ(std::count(removable.begin(), removable.end(), L"Guests"), 1);
    // The update list is longer by exactly that one group. With just Default and Guests in the
    // collection, update would offer two groups and delete one.
    EXPECT_EQ(update[0].options.size(), remove[0].options.size() + 1);
    EXPECT_EQ(Values(update[2]), (std::vector<std::wstring>{L"none", L"showOne", L"showAll"}));

    const CommandFieldList add = Fields(L"workspace.smartView.scene.add", pro);
    EXPECT_TRUE(Offers(add[0], customView));
    // This view can be edited but takes no added scenes, so it is missing here and present in the
    // update list below.
    EXPECT_FALSE(Offers(add[0], allView));
    // A hidden scene may still be shown in a smart view.
    EXPECT_TRUE(Offers(add[1], hidden));
    const CommandFieldList edit = Fields(L"workspace.smartView.update", pro);
    EXPECT_TRUE(Offers(edit[0], customView));
    EXPECT_TRUE(Offers(edit[0], allView));
    // The direction travels as a number in text form, and the order of the four options is fixed
    // too.
    EXPECT_EQ(Values(Fields(L"workspace.smartView.scene.move", pro)[2]),
              (std::vector<std::wstring>{L"3", L"4", L"5", L"6"}));
}

} // namespace

namespace
{

// Follows one placed item from a shared source to a private copy. The catalog has to go on
// offering the shared source and leave out the copy, although the item now points to the copy.
TEST_F(WorkspaceControlFields, CatalogPlacementLeavesOutPrivateCopiesOfSharedSources)
{
    // Returns the id of the placed item, not of its source, which is why the source id is looked
    // up next.
    const std::wstring item = PlaceSource(main, proLayout, u"Solid", L"Shared solid");
    std::wstring shared;
    {
        // The block limits how long the reader lives. The id is kept in a string outside it, so it
        // stays usable once the view is gone.
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneItemCount; ++index)
        {
            if (OrvexWorkspaceFixture::Wide(reader.view.sceneItems[index].id) == item)
            {
                shared = OrvexWorkspaceFixture::Wide(reader.view.sceneItems[index].sourceId);
            }
        }
    }
    // Establishes the starting point: without it, the source might be missing later for a reason
    // that has nothing to do with the copy.
    ASSERT_TRUE(Offers(Fields(L"source.catalog.duplicate", pro)[2], shared));

    // The item takes private properties: it now places a copy linked to the shared source.
    const std::u16string itemUnits = OrvexWorkspaceFixture::Units(item);
    OrvexRuntimeWorkspaceJobArgs args{};
    // The record states its own size, and the other fields start at zero through the empty braces.
    args.size = sizeof(args);
    args.kind = 85;
    // Stores a pointer into itemUnits, which therefore has to live until the job has run.
    args.text16 = itemUnits.c_str();
    args.subKind = 1;
    // Fatal, since everything after it depends on the job having changed the item.
    ASSERT_EQ(RunJob(args), 0u);

    std::wstring copy;
    {
        // A new reader is needed because the job has changed which source the item points to.
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneItemCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& row = reader.view.sceneItems[index];
            if (OrvexWorkspaceFixture::Wide(row.id) == item)
            {
                copy = OrvexWorkspaceFixture::Wide(row.sourceId);
                // The item keeps a link to the source it was copied from, next to the id of the
                // copy it now shows.
                EXPECT_EQ(OrvexWorkspaceFixture::Wide(row.sharedSourceId), shared);
            }
        }
    }
    // Both checks must hold before the catalog is read. An empty id would be absent from any
    // sensible list, and an id equal to the shared one would make the last two expectations
    // contradict each other.
    ASSERT_FALSE(copy.empty());
    ASSERT_NE(copy, shared);
    const CommandFieldList catalog = Fields(L"source.catalog.duplicate", pro);
    EXPECT_FALSE(Offers(catalog[2], copy));
    EXPECT_TRUE(Offers(catalog[2], shared));
}

} // namespace

namespace
{

// Checks both ends of a scene reference in a normal collection: field 0 is the scene that receives
// the content and field 2 the scenes that can be referenced.
TEST_F(WorkspaceControlFields, NormalCollectionsReferenceOnlyScenesThatTakePlacements)
{
    const std::u16string collection = OrvexWorkspaceFixture::Units(normal);
    OrvexRuntimeCoreEntityIdArgs activate{};
    activate.size = sizeof(activate);
    activate.id = collection.c_str();
    // Activated first because placements are offered only in the active collection; otherwise each
    // list would be empty and the negative checks would prove nothing.
    OrvexWorkspaceFixture::Check(orvex_runtime_core_set_active_collection(runtime, &activate), "activate");
    // A Normal collection brings asset scenes that show a fixed source and its background.
    const auto sceneNamed = [&](const wchar_t* name)
    {
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& scene = reader.view.scenes[index];
            // The collection is compared as well as the name, because a scene of another
            // collection may have the same name.
            if (OrvexWorkspaceFixture::Wide(scene.collectionId) == normal &&
                OrvexWorkspaceFixture::Wide(scene.name) == name)
            {
                // Returned as a string of its own, since the reader and its view end with the
                // lambda.
                return OrvexWorkspaceFixture::Wide(scene.id);
            }
        }
        return std::wstring();
    };
    const std::wstring asset = sceneNamed(L"Motion Template Asset");
    const std::wstring background = sceneNamed(L"Background");
    // An empty id means the scene was not found. The test stops then, because a scene that does
    // not exist would satisfy the checks for absence below.
    ASSERT_FALSE(asset.empty());
    ASSERT_FALSE(background.empty());

    const CommandFieldList references = Fields(L"scene.reference.add", normal);
    // An ordinary scene is accepted on both sides, which shows that the lists are filled and that
    // the missing entries are deliberate.
    EXPECT_TRUE(Offers(references[0], normalScene));
    EXPECT_FALSE(Offers(references[0], asset)) << "a fixed source takes no placed content";
    EXPECT_TRUE(Offers(references[2], normalScene));
    EXPECT_FALSE(Offers(references[2], asset));
    EXPECT_FALSE(Offers(references[2], background)) << "the background is never referenced in Normal";
    // Duplicating a source also places content in a scene, so the same scene is left out of that
    // command's targets.
    EXPECT_FALSE(Offers(Fields(L"source.catalog.duplicate", normal)[0], asset));
}

} // namespace
