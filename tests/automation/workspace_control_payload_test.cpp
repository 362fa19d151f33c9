// The payloads the workspace commands build from their parameters.

#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/WorkspaceCommandModel.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include "tests/automation/support/workspace_fixture.h"
#include "tests/automation/workspace_control_payload_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

// Converts unit by unit without encoding, so it yields valid UTF-8 only for ASCII input such as
// the fixture's ids.
std::string Utf8(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Runs the payload builder against the fixture's workspace and checks, on each call, the rules
// that hold for all commands. The tests then look only at the fields their command fills.
class WorkspaceControlPayload : public OrvexWorkspaceFixture::WorkspaceRuntime
{
protected:
    // The payload handed over, or none with the refusal in error.
    std::optional<Captured> Build(const wchar_t* name, const CommandParameters& parameters,
                                  const std::wstring& collection)
    {
        // An unknown name is reported but does not stop the build, which then goes on with id 0.
        const std::uint32_t id = CommandIdOf(name);
        EXPECT_NE(id, 0u) << Narrow(name);
        std::optional<Captured> captured;
        int calls = 0;
        // Starts with a stale text, so a successful build has to clear it and a refusal has to
        // replace it. Without this, a builder that never touched the error could pass.
        error = L"previous refusal";
        const bool built = WithWorkspaceControlPayload(
            *registry, id, parameters,
            [&](const OrvexAutomationCommandPayload& payload)
            {
                // The captured copy is taken here because the payload's texts may be gone once the
                // sink returns.
                ++calls;
                captured = Capture(payload);
            },
            error, collection);
        // The return value, the sink and the refusal have to tell the same story: true means
        // exactly one sink call, false means none. An exception leaves Build before these checks,
        // which is why some tests can expect a throw from it.
        EXPECT_EQ(built, captured.has_value());
        EXPECT_EQ(calls, built ? 1 : 0);
        if (built)
        {
            EXPECT_TRUE(error.empty());
            // The whole payload is 8 bytes larger than the record inside it, 1272 against 1264. A
            // change to the record's layout moves both numbers.
            EXPECT_EQ(captured->size, 1272u);
            EXPECT_EQ(captured->kind, 6u);
            EXPECT_EQ(captured->record.size, 1264u);
            // Ties the payload to the operation table: the builder must write the operation that
            // the table gives for the same id.
            EXPECT_EQ(captured->record.operation, Operation(id)) << Narrow(name);
        }
        return captured;
    }

    // The refusal text of the latest build, empty after a success. Tests read it right after a
    // failed Build, since the next call overwrites it.
    std::wstring error;
};

// Covers where ids, names and numbers land in the record. The same text slot can hold different
// things for different commands, so each case states its own slots.
TEST_F(WorkspaceControlPayload, SceneAndSourceListCommands)
{
    const auto undo = Build(L"workspace.undo", {}, pro);
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->record.operation, 1u);
    // Comparing with an empty string also rules out a null pointer, which Capture would report as
    // nullopt.
    EXPECT_EQ(undo->texts[1], L"");
    EXPECT_EQ(undo->texts[2], L"");

    // A command without an operation is not refused: it still yields a payload with operation 0.
    // The scene id is passed on, but the collection is not filled in.
    const auto unknown = Build(L"replay.buffer.status.get", {{"sceneId", Str("s1")}}, pro);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->record.operation, 0u);
    EXPECT_EQ(unknown->texts[1], L"s1");
    EXPECT_EQ(unknown->texts[2], L"");
    EXPECT_EQ(unknown->texts[3], L"");

    const auto create = Build(L"scene.create", {{"name", Str("Interview")}}, pro);
    ASSERT_TRUE(create);
    EXPECT_EQ(create->texts[1], L"");
    EXPECT_EQ(create->texts[2], pro);
    EXPECT_EQ(create->texts[3], L"Interview");
    // Only the sum of these four integers is fixed. Four ones give 4, but so would another split,
    // so this line does not show which of them are set.
    EXPECT_EQ(create->Integer(2) + create->Integer(3) + create->Integer(4) + create->Integer(5), 4u);
    EXPECT_EQ(create->Integer(1), 0u);

    // The move arrives as text and is parsed to a number, so "3" becomes 3.
    const auto move = Build(L"scene.order.move", {{"sceneId", Str("s")}, {"move", Str("3")}}, pro);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->Integer(8), 3u);
    const auto visibility = Build(L"scene.visibility.set", {{"sceneId", Str("s")}, {"visible", Bool(false)}}, pro);
    ASSERT_TRUE(visibility);
    // The value is inverted on the way: visible false is sent as 1, so this integer says hidden.
    EXPECT_EQ(visibility->Integer(8), 1u);

    // The caller names only the scene item. The builder finds the scene that holds it in the
    // workspace and puts that scene in the first text, which is why an unknown or absent item is
    // refused here.
    const auto remove = Build(L"source.remove", {{"sceneItemId", Str(Utf8(cameraItem).c_str())}}, pro);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->texts[1], main);
    EXPECT_EQ(remove->texts[2], cameraItem);
    EXPECT_FALSE(Build(L"source.remove", {{"sceneItemId", Str("missing")}}, pro));
    EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
    EXPECT_FALSE(Build(L"source.remove", {}, pro));

    // The collection comes from the argument of the build, not from the parameters, and the offset
    // lands in the first integer.
    const auto sources = Build(L"scene.sources.get", {{"sceneId", Str("s")}, {"layoutId", Str("l")}, {"offset", Int(40)}}, pro);
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->texts[2], pro);
    EXPECT_EQ(sources->texts[4], L"l");
    EXPECT_EQ(sources->Integer(1), 40u);
    // The low 32 bits of an integer are taken; the validator judges the range.
    const auto wide = Build(L"scene.sources.get", {{"sceneId", Str("s")}, {"offset", Int(0x100000005)}}, pro);
    ASSERT_TRUE(wide);
    // 0x100000005 is 2^32 + 5, so dropping the upper half leaves 5.
    EXPECT_EQ(wide->Integer(1), 5u);

    // Position commands carry no scene id. The slot is taken from the command itself and sent as
    // an integer next to the collection, under the same operation as scene.activate.
    const auto position = Build(L"workspace.scene.position.7", {}, pro);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->record.operation, 142u);
    EXPECT_EQ(position->texts[2], pro);
    EXPECT_EQ(position->Integer(3), 7u);
    EXPECT_EQ(position->texts[1], L"");

    const auto activate = Build(L"scene.activate", {{"sceneId", Str("s")}, {"take", Bool(true)}}, pro);
    ASSERT_TRUE(activate);
    EXPECT_EQ(activate->Flag(), 1u);
    EXPECT_EQ(activate->texts[1], L"s");
    EXPECT_EQ(activate->texts[2], pro);
    // Leaving out take is the same as false, so the scene is activated without the flag.
    const auto staged = Build(L"scene.activate", {{"sceneId", Str("s")}}, pro);
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->Flag(), 0u);
}

// Covers how one parameter becomes a typed setting, and how options of a scene item are placed.
TEST_F(WorkspaceControlPayload, SourceSettingsAndPlacementOptions)
{
    // An unset value means the text must be refused.
    struct ColorCase
    {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The setting holds red, green, blue and alpha from the highest byte down. Six digits get FF
    // as alpha, so #00FF00 becomes 0x00FF00FF. Eight digits start with alpha, which moves to the
    // end: #8000FF00 becomes 0x00FF0080. Digits may be lower case. A missing #, five or seven
    // digits, a trailing blank or a letter beyond F is refused.
    const ColorCase colors[] = {{"#00FF00", 0x00FF00FF}, {"#8000FF00", 0x00FF0080}, {"#ff8000", 0xFF8000FF},
                                {"#80FF8000", 0xFF800080}, {"00FF00", std::nullopt},  {"#00FF0", std::nullopt},
                                {"#00FF000", std::nullopt}, {"#00FF00 ", std::nullopt}, {"#00FG00", std::nullopt}};
    for (const ColorCase& color : colors)
    {
        const auto built = Build(L"source.solid.color.set", {{"sourceId", Str("src")}, {"color", Str(color.text)}}, pro);
        // Stops the test on a mismatch, so both branches below can rely on the expected value
        // being present or absent.
        ASSERT_EQ(built.has_value(), color.value.has_value()) << color.text;
        if (built)
        {
            ASSERT_EQ(built->settings.size(), 1u);
            EXPECT_EQ(built->settings[0].name, L"color");
            EXPECT_EQ(built->settings[0].kind, 2u);
            EXPECT_EQ(built->settings[0].integer, *color.value) << color.text;
            EXPECT_EQ(built->ListAction(), 1u);
            EXPECT_EQ(built->texts[1], L"src");
        }
        else
        {
            EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
        }
    }

    // A switch travels as a setting of kind 1 with its value in the boolean field, not as the
    // record's flag.
    const auto hero = Build(L"source.gerro.set", {{"sourceId", Str("src")}, {"enabled", Bool(true)}}, pro);
    ASSERT_TRUE(hero);
    ASSERT_EQ(hero->settings.size(), 1u);
    EXPECT_EQ(hero->settings[0].name, L"behavior.gerro");
    EXPECT_EQ(hero->settings[0].kind, 1u);
    EXPECT_EQ(hero->settings[0].boolean, 1u);

    // Empty content is a valid value. It must arrive as an empty text and not as null or a
    // refusal, or a text source could not be emptied.
    const auto content = Build(L"source.text.content.set", {{"sourceId", Str("src")}, {"content", Str("")}}, pro);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->settings.size(), 1u);
    EXPECT_EQ(content->settings[0].kind, 4u);
    EXPECT_EQ(content->settings[0].text, L"");

    // Attaching uses the second text for the source id, where many other commands put the
    // collection.
    const auto attach = Build(L"source.attach",
                              {{"sceneId", Str("scene")}, {"sourceId", Str("src")}, {"visible", Bool(true)},
                               {"layoutId", Str("layout")}},
                              pro);
    ASSERT_TRUE(attach);
    EXPECT_EQ(attach->texts[1], L"scene");
    EXPECT_EQ(attach->texts[2], L"src");
    EXPECT_EQ(attach->texts[4], L"layout");
    EXPECT_EQ(attach->Flag(), 1u);
    // The size is declared even though no placement was given: an 8-byte head and five doubles
    // make 48. The numbers themselves stay zero.
    EXPECT_EQ(attach->transformSize, 48u);
    for (const double number : attach->transform)
    {
        EXPECT_EQ(number, 0.0);
    }

    const std::string item = Utf8(cameraItem);
    // As with source.remove, the scene is found from the item, while the filter value is parsed
    // from its text.
    const auto scaling = Build(L"source.render.scaleFiltering.set", {{"sceneItemId", Str(item.c_str())}, {"value", Str("4")}}, pro);
    ASSERT_TRUE(scaling);
    EXPECT_EQ(scaling->Integer(1), 4u);
    EXPECT_EQ(scaling->texts[1], main);
    // Hidden is sent as given, so true becomes 1. This is the opposite of scene.visibility.set,
    // whose input says visible but which writes the same integer.
    const auto mixer = Build(L"source.mixerVisibility.set", {{"sceneItemId", Str(item.c_str())}, {"hidden", Bool(true)}}, pro);
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->Integer(8), 1u);
    // An empty list color is passed on as an empty text instead of being refused.
    const auto listColor = Build(L"source.listColor.set", {{"sceneItemId", Str(item.c_str())}, {"color", Str("")}}, pro);
    ASSERT_TRUE(listColor);
    EXPECT_EQ(listColor->texts[4], L"");
}

// Creates and edits differ in their ids: a create has no id yet and names the collection, while a
// rename or a delete names the item and may leave the collection empty.
TEST_F(WorkspaceControlPayload, LayoutsCardsGroupsAndSmartViews)
{
    const auto create = Build(L"workspace.layout.create", {{"name", Str("Vertical")}}, pro);
    ASSERT_TRUE(create);
    EXPECT_EQ(create->texts[1], L"");
    EXPECT_EQ(create->texts[2], pro);
    EXPECT_EQ(create->texts[3], L"Vertical");
    const auto rename = Build(L"workspace.layout.rename", {{"layoutId", Str("l")}, {"name", Str("N")}}, pro);
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->texts[1], L"l");
    // The layout id is enough here, so the collection slot is empty, not filled as in the create.
    EXPECT_EQ(rename->texts[2], L"");

    const auto fold = Build(L"workspace.actionCard.fold.set", {{"cardId", Str("card")}, {"folded", Bool(true)}}, pro);
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->texts[1], L"card");
    EXPECT_EQ(fold->texts[2], pro);
    EXPECT_EQ(fold->Flag(), 1u);

    struct GroupCase
    {
        const wchar_t* command;
        const char* behavior;
        std::optional<std::uint32_t> number;
    };
    // The behavior names map to numbers: none is 0, showOne is 1 and showAll is 2. They must match
    // exactly, so "Show All" is refused, and so is a group without any behavior.
    const GroupCase groups[] = {{L"dynamic.sourceGroup.create", "showAll", 2},
                                {L"dynamic.sourceGroup.update", "showOne", 1},
                                {L"dynamic.sourceGroup.update", "none", 0},
                                {L"dynamic.sourceGroup.update", "Show All", std::nullopt},
                                {L"dynamic.sourceGroup.create", nullptr, std::nullopt}};
    for (const GroupCase& group : groups)
    {
        CommandParameters parameters{{"groupId", Str("g")}, {"name", Str("Cams")}};
        // A null behavior leaves the key out of the parameters altogether, which tests the missing
        // value and not an empty one.
        if (group.behavior != nullptr)
        {
            parameters.emplace("behavior", Str(group.behavior));
        }
        const auto built = Build(group.command, parameters, pro);
        ASSERT_EQ(built.has_value(), group.number.has_value());
        if (built)
        {
            EXPECT_EQ(built->Integer(1), *group.number);
            EXPECT_EQ(built->texts[2], pro);
        }
        else
        {
            EXPECT_EQ(error, L"Choose a group and valid options in the active collection.");
        }
    }
    // Deleting a group asks for no behavior, unlike creating or updating one.
    ASSERT_TRUE(Build(L"dynamic.sourceGroup.delete", {{"groupId", Str("g")}}, pro));

    const auto sceneGroup = Build(L"scene.group.create", {{"name", Str("G")}}, pro);
    ASSERT_TRUE(sceneGroup);
    EXPECT_EQ(sceneGroup->texts[1], L"");
    EXPECT_EQ(sceneGroup->texts[2], pro);
    // The delete mirrors the create: the group id fills the first text and the collection slot
    // stays empty.
    const auto sceneGroupDelete = Build(L"scene.group.delete", {{"sceneGroupId", Str("g")}}, pro);
    ASSERT_TRUE(sceneGroupDelete);
    EXPECT_EQ(sceneGroupDelete->texts[1], L"g");
    EXPECT_EQ(sceneGroupDelete->texts[2], L"");

    // The parsed move is sent as the list action, and the scene travels as a list with one
    // identifier.
    const auto moved = Build(L"workspace.smartView.scene.move",
                             {{"multiviewId", Str("m")}, {"sceneId", Str("s")}, {"move", Str("5")}}, pro);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->ListAction(), 5u);
    EXPECT_EQ(moved->identifiers, std::vector<std::wstring>{L"s"});
    EXPECT_EQ(moved->texts[1], L"m");
    // Removing always sends list action 2 here. The stray move of 5 is given on purpose and must
    // not override it.
    const auto removed = Build(L"workspace.smartView.scene.remove",
                               {{"multiviewId", Str("m")}, {"sceneId", Str("s")}, {"move", Str("5")}}, pro);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->ListAction(), 2u);
    // The three switches go to different places: the preview to the flag, the program and the
    // scenes to integers 1 and 2. The program is false so that a mix-up with its neighbours shows.
    const auto view = Build(L"workspace.smartView.create",
                            {{"name", Str("V")}, {"showPreview", Bool(true)}, {"showProgram", Bool(false)},
                             {"showScenes", Bool(true)}, {"sceneSelection", Str("3")}, {"grid", Str("4")}},
                            pro);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Flag(), 1u);
    EXPECT_EQ(view->Integer(1), 0u);
    EXPECT_EQ(view->Integer(2), 1u);
    EXPECT_EQ(view->Integer(3), 3u);
    EXPECT_EQ(view->Integer(4), 4u);
    EXPECT_EQ(view->texts[1], L"");
    EXPECT_EQ(view->texts[2], pro);
}

// Covers list limits, defaults for missing values and numbers given as integers or fractions.
TEST_F(WorkspaceControlPayload, ReferencesDrawZoomAndCameraGrid)
{
    // Builds a list of distinct ids from scene-0 upward, so a size check is not disturbed by
    // duplicates.
    const auto list = [](std::size_t count)
    {
        JsonValue::Array ids;
        for (std::size_t index = 0; index < count; ++index)
        {
            ids.push_back(JsonValue("scene-" + std::to_string(index)));
        }
        return JsonValue(std::move(ids));
    };
    // 4096 ids are the most that are accepted. Checking the last one, scene-4095, shows that the
    // list was not cut short.
    const auto most = Build(L"scene.reference.add", {{"sceneId", Str("dest")}, {"layoutId", Str("l")}, {"referencedSceneIds", list(4096)}}, pro);
    ASSERT_TRUE(most);
    EXPECT_EQ(most->identifiers.size(), 4096u);
    EXPECT_EQ(most->identifiers[4095], L"scene-4095");
    // No visible value was given, so a reference is visible by default.
    EXPECT_EQ(most->Flag(), 1u);
    EXPECT_EQ(most->texts[1], L"dest");
    EXPECT_EQ(most->texts[2], pro);
    EXPECT_EQ(most->texts[4], L"l");
    // One id too many, no ids at all, an object and a bare text each have to give the same
    // refusal. A single scene must therefore still be sent as a list.
    for (JsonValue refused : {list(4097), list(0), JsonValue(JsonValue::Object{}), Str("scene")})
    {
        EXPECT_FALSE(Build(L"scene.reference.clone", {{"sceneId", Str("dest")}, {"referencedSceneIds", refused}}, pro));
        EXPECT_EQ(error, L"Choose a list of unique, nonempty IDs for this command.");
    }
    // A missing list is refused in the normal way and does not throw.
    EXPECT_FALSE(Build(L"scene.reference.clone", {{"sceneId", Str("dest")}}, pro));
    JsonValue::Array mixed;
    // One entry that is not a text refuses the whole list; the two valid ids before it are not
    // sent. The missing scene id is not the cause, as the next build succeeds without one.
    mixed.push_back(Str("a"));
    mixed.push_back(Str("b"));
    mixed.push_back(Int(3));
    EXPECT_FALSE(Build(L"scene.reference.add", {{"referencedSceneIds", JsonValue(std::move(mixed))}}, pro));
    EXPECT_EQ(error, L"Choose a list of unique, nonempty IDs for this command.");
    const auto hiddenReference = Build(L"scene.reference.add", {{"referencedSceneIds", list(1)}, {"visible", Str("true")}}, pro);
    ASSERT_TRUE(hiddenReference);
    // The text "true" is not a boolean. The key is present, so the default of visible does not
    // apply either, and the flag ends as 0.
    EXPECT_EQ(hiddenReference->Flag(), 0u);
    // The source to copy goes to the fifth text, and the flag is 1 without a visible parameter.
    const auto duplicate = Build(L"source.catalog.duplicate", {{"sceneId", Str("s")}, {"layoutId", Str("l")}, {"sourceId", Str("src")}}, pro);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->texts[5], L"src");
    EXPECT_EQ(duplicate->Flag(), 1u);

    // Slots without a parameter hold empty texts, not null, while the collection is filled in from
    // the build's argument.
    const auto presets = Build(L"source.draw.preset.list", {{"offset", Int(40)}}, pro);
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->Integer(1), 40u);
    EXPECT_EQ(presets->texts[1], L"");
    EXPECT_EQ(presets->texts[3], L"");
    EXPECT_EQ(presets->texts[4], L"");
    EXPECT_EQ(presets->texts[2], pro);

    // Coordinates may be whole or fractional JSON numbers: 1 is read as 1.0, just like 0.25.
    const auto cursor = Build(L"source.sceneZoom.cursor.set", {{"sourceId", Str("z")}, {"x", Int(1)}, {"y", JsonValue(0.25)}}, pro);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->record.number2, 1.0);
    EXPECT_EQ(cursor->record.number3, 0.25);
    // A missing coordinate throws and is not refused with a message, so a caller has to supply
    // both before building.
    EXPECT_THROW(Build(L"source.sceneZoom.marker.pulse", {{"sourceId", Str("z")}, {"x", Int(1)}}, pro), std::out_of_range);

    // The parameter is called fitMode but the setting it writes is slotFitMode. The text is passed
    // on as spelled.
    const auto fit = Build(L"source.cameraGrid.fitMode.set", {{"sourceId", Str("grid")}, {"fitMode", Str("Fill")}}, pro);
    ASSERT_TRUE(fit);
    ASSERT_EQ(fit->settings.size(), 1u);
    EXPECT_EQ(fit->settings[0].name, L"slotFitMode");
    EXPECT_EQ(fit->settings[0].kind, 4u);
    EXPECT_EQ(fit->settings[0].text, L"Fill");
    EXPECT_EQ(fit->texts[2], pro);
    EXPECT_EQ(fit->ListAction(), 1u);
    // The same path with a number: the count is written to the integer field of a single setting.
    const auto count = Build(L"source.cameraGrid.participantCount.set", {{"sourceId", Str("grid")}, {"participantCount", Int(12)}}, pro);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->settings[0].name, L"participantCount");
    EXPECT_EQ(count->settings[0].integer, 12);
}

// Runs tab commands through their checks for names, colors and placements, with accepted and
// refused values side by side.
TEST_F(WorkspaceControlPayload, SceneTabs)
{
    struct TabCase
    {
        const wchar_t* command;
        CommandParameters parameters;
        // The expected second integer, or unset when the command must be refused. Its meaning
        // depends on the command: it is 1 when a create carries a color, and it is the side for a
        // placement.
        std::optional<std::uint32_t> second;
    };
    // A name may have 256 characters but not 257, and no line break. The length is checked for
    // scene.tab.activate too. A color needs # and six or eight hex digits, or may be empty, which
    // counts as no color and gives 0. For placements, bottom gives 3 and "Left" gives 0 without a
    // refusal.
    const TabCase cases[] = {
        {L"scene.tab.create", {{"name", Str(std::string(256, 't').c_str())}}, 0},
        {L"scene.tab.create", {{"name", Str(std::string(257, 't').c_str())}}, std::nullopt},
        {L"scene.tab.create", {{"name", Str("a\nb")}}, std::nullopt},
        {L"scene.tab.create", {{"color", Str("#A0B0C0")}}, 1},
        {L"scene.tab.create", {{"color", Str("#80A0B0C0")}}, 1},
        {L"scene.tab.create", {{"color", Str("A0B0C0")}}, std::nullopt},
        {L"scene.tab.create", {{"color", Str("#A0B0C")}}, std::nullopt},
        {L"scene.tab.create", {{"color", Str("#A0B0CG")}}, std::nullopt},
        {L"scene.tab.create", {{"color", Str("")}}, 0},
        {L"scene.tab.activate", {{"name", Str(std::string(257, 't').c_str())}}, std::nullopt},
        {L"scene.tab.placement.set", {{"placement", Str("bottom")}}, 3},
        {L"scene.tab.placement.set", {{"placement", Str("Left")}}, 0},
    };
    for (const TabCase& tab : cases)
    {
        const auto built = Build(tab.command, tab.parameters, pro);
        ASSERT_EQ(built.has_value(), tab.second.has_value()) << Narrow(tab.command);
        if (built)
        {
            EXPECT_EQ(built->Integer(2), *tab.second);
            // Tab commands put the collection in the first text, so the tab ids start at the
            // second.
            EXPECT_EQ(built->texts[1], pro);
        }
        else
        {
            EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
        }
    }
    // The tab the scene leaves is in the second text, the tab it joins in the fourth and the scene
    // in the fifth. Swapping the two tabs would reverse the move.
    const auto move = Build(L"scene.tab.scene.move", {{"tabId", Str("t1")}, {"targetTabId", Str("t2")}, {"sceneId", Str("s")}}, pro);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->Integer(1), 6u);
    EXPECT_EQ(move->texts[2], L"t1");
    EXPECT_EQ(move->texts[4], L"t2");
    EXPECT_EQ(move->texts[5], L"s");
    EXPECT_EQ(move->texts[6], L"");
    EXPECT_EQ(move->Flag(), 0u);
    const auto shown = Build(L"scene.tab.scene.visibility.set", {{"sceneId", Str("s")}, {"visible", Bool(true)}}, pro);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Flag(), 1u);
    // Without a tab id the slot is an empty text, and the command is still built.
    EXPECT_EQ(shown->texts[2], L"");
}

// The eighth integer has more than two states here: 0 hides the guide, 2 is sent when a toggle
// names no state, and -1 when a set leaves the visibility alone.
TEST_F(WorkspaceControlPayload, PreviewGuides)
{
    const auto toggle = Build(L"settings.previewGuide.toggle", {{"guideId", Str("grid-3")}}, pro);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->Integer(8), 2u);
    EXPECT_EQ(toggle->texts[1], L"grid-3");
    // This slot is null, where the other commands leave an empty text, so the test asks for an
    // absent value.
    EXPECT_FALSE(toggle->texts[2].has_value());
    const auto hide = Build(L"settings.previewGuide.toggle", {{"guideId", Str("grid-3")}, {"enabled", Bool(false)}}, pro);
    ASSERT_TRUE(hide);
    EXPECT_EQ(hide->Integer(8), 0u);
    const auto color = Build(L"settings.previewGuide.set", {{"guideId", Str("grid-3")}, {"color", Str("#FF00FF00")}}, pro);
    ASSERT_TRUE(color);
    // The integer is read back unsigned, so -1 has to be cast before comparing. A color alone is
    // enough for a set.
    EXPECT_EQ(color->Integer(8), static_cast<std::uint32_t>(-1));
    EXPECT_EQ(color->texts[4], L"#FF00FF00");
    // With neither a visibility nor a color there is nothing to change, so the set is refused.
    EXPECT_FALSE(Build(L"settings.previewGuide.set", {{"guideId", Str("grid-3")}}, pro));
    EXPECT_EQ(error, L"Choose a preview guide and enter a valid visibility or color.");

    // The fields describe the same command to a user interface. The limit of 9 fits a # followed
    // by eight hex digits, such as #FF00FF00.
    const CommandFieldList fields = WorkspaceControlFields(*registry, CommandIdOf(L"settings.previewGuide.set"), pro);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].key, "guideId");
    EXPECT_EQ(fields[2].maxLength, 9u);
    bool labelled = false;
    // Searches for the option by value and label, so the order and number of the guides may change
    // without breaking the test.
    for (const LocalControlCommandOption& option : fields[0].options)
    {
        labelled = labelled || (option.value == L"grid-3" && option.label == L"GRID 3");
    }
    EXPECT_TRUE(labelled);
}

// Creating a layered source puts the template in the second text, where many commands carry the
// collection.
TEST_F(WorkspaceControlPayload, LayeredSources)
{
    const auto created = Build(L"source.multilayer.create",
                               {{"sceneId", Str("s")}, {"layoutId", Str("l")}, {"template", Str("tpl")},
                                {"name", Str("Desk")}, {"visible", Bool(false)}},
                               pro);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->texts[1], L"s");
    EXPECT_EQ(created->texts[2], L"tpl");
    EXPECT_EQ(created->texts[3], L"Desk");
    EXPECT_EQ(created->texts[4], L"l");
    // The flag is 1 although visible was given as false, so it must not be read as the visibility
    // of the new source.
    EXPECT_EQ(created->Flag(), 1u);
    EXPECT_EQ(created->Integer(1), 24u);
    EXPECT_EQ(created->Integer(2), 0u);
    // An item whose source is not layered names no layered source.
    EXPECT_FALSE(Build(L"source.layer.geometry.set",
                       {{"sceneItemId", Str(Utf8(cameraItem).c_str())}, {"layerNumber", Int(0)}, {"property", Str("x")},
                        {"value", Int(3)}},
                       pro));
    EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
}

// Channel commands carry the layout, the scene and the channel together, which pushes the
// collection to a later text slot.
TEST_F(WorkspaceControlPayload, SceneChannels)
{
    struct Toggle
    {
        const wchar_t* command;
        std::uint32_t operation;
        std::uint32_t kind;
    };
    // Three toggles share operation 140 and are told apart only by the first integer, 0 to 2. The
    // overlay channel toggle has its own operation 57 and also sends 0, so the integer means
    // nothing without the operation.
    for (const Toggle& toggle : {Toggle{L"underlay.item.channel.toggle", 140, 2}, Toggle{L"underlay.item.visible.toggle", 140, 1},
                                 Toggle{L"overlay.item.visible.toggle", 140, 0}, Toggle{L"overlay.item.channel.toggle", 57, 0}})
    {
        const auto built = Build(toggle.command, {{"layoutId", Str("l")}, {"sceneId", Str("s")}, {"channelId", Str("A")}}, pro);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->record.operation, toggle.operation);
        EXPECT_EQ(built->Integer(1), toggle.kind) << Narrow(toggle.command);
        EXPECT_EQ(built->texts[1], L"l");
        EXPECT_EQ(built->texts[2], L"s");
        EXPECT_EQ(built->texts[4], L"A");
        // The first two texts hold the layout and the scene, so the collection is found in the
        // sixth.
        EXPECT_EQ(built->texts[6], pro);
    }
    // The panel command places the collection in both of the first two texts, and its two switches
    // in the flag and the first integer.
    const auto panel = Build(L"overlay.panel.settings.set", {{"alsoAddToSmartView", Bool(true)}, {"confirmSmartViewAdd", Bool(true)}}, pro);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Flag(), 1u);
    EXPECT_EQ(panel->Integer(1), 1u);
    EXPECT_EQ(panel->texts[1], pro);
    EXPECT_EQ(panel->texts[2], pro);
    // The overlay type is a name that becomes a number; Fullscreen is 2.
    const auto channel = Build(L"overlay.channel.create", {{"name", Str("Lower")}, {"channelId", Str("L")}, {"overlayType", Str("Fullscreen")}}, pro);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->Integer(1), 2u);
    EXPECT_EQ(channel->texts[3], L"Lower");
    // The leading blank is skipped when the number is parsed, so " 4" is read as 4.
    const auto moved = Build(L"overlay.item.order.move", {{"move", Str(" 4")}}, pro);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Integer(8), 4u);
    // The five numbers fill number2 to number6 in the order x, y, width, height and rotation.
    // Checking the first and the last shows where the run starts and ends.
    const auto bounds = Build(L"underlay.channel.layer.bounds.set",
                              {{"layerId", Str("layer")}, {"x", Int(1)}, {"y", Int(2)}, {"width", Int(3)}, {"height", Int(4)}, {"rotation", JsonValue(5.5)}},
                              pro);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->record.number2, 1.0);
    EXPECT_EQ(bounds->record.number6, 5.5);
    // The bounds are needed in full: without them the build throws, as it does for a missing zoom
    // coordinate.
    EXPECT_THROW(Build(L"underlay.channel.layer.bounds.set", {{"layerId", Str("layer")}}, pro), std::out_of_range);
    // A transition that is not given is sent as 0, with no refusal and no throw.
    const auto layer = Build(L"overlay.channel.layer.transition.set", {{"layerId", Str("layer")}}, pro);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Integer(1), 0u);
    // The excluded item is named by its own scene id in the fourth text, apart from the scene in
    // which it appears.
    const auto exclude = Build(L"overlay.item.exclude", {{"layoutId", Str("l")}, {"sceneId", Str("s")}, {"itemSceneId", Str("i")}}, pro);
    ASSERT_TRUE(exclude);
    EXPECT_EQ(exclude->record.operation, 55u);
    EXPECT_EQ(exclude->texts[4], L"i");
}

// Separates the two ways a build can fail. Some broken input throws, while input that can be read
// but not used returns false with a message.
TEST_F(WorkspaceControlPayload, FailuresOfTheFrame)
{
    const std::uint32_t rename = CommandIdOf(L"scene.rename");
    const CommandParameters parameters{{"sceneId", Str("s")}, {"name", Str("n")}};
    // Calls the builder directly, because Build always supplies a sink. An empty sink throws when
    // it is invoked, so the parameters must be good enough to get that far.
    EXPECT_THROW(WithWorkspaceControlPayload(*registry, rename, parameters, CommandPayloadSink{}, error, pro),
                 std::bad_function_call);
    const auto ignore = [](const OrvexAutomationCommandPayload&) {};
    try
    {
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the text
        // cannot be converted. The try block is there to check the message as well as the type.
        WithWorkspaceControlPayload(*registry, rename, {{"name", Str("\xC3\x28")}}, ignore, error, pro);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& failure)
    {
        EXPECT_STREQ(failure.what(), "Invalid workspace text");
    }
    // A required boolean that is missing throws, whereas one of the wrong type is refused further
    // below.
    EXPECT_THROW(WithWorkspaceControlPayload(*registry, CommandIdOf(L"scene.visibility.set"),
                                             {{"sceneId", Str("s")}}, ignore, error, pro),
                 std::out_of_range);
    // A move that holds no number throws out of the parser; it is not taken as 0.
    EXPECT_THROW(WithWorkspaceControlPayload(*registry, CommandIdOf(L"scene.order.move"),
                                             {{"sceneId", Str("s")}, {"move", Str("up")}}, ignore, error, pro),
                 std::invalid_argument);

    // A value of the wrong JSON type is never read as the field's type.
    EXPECT_FALSE(Build(L"scene.visibility.set", {{"sceneId", Str("s")}, {"visible", Str("true")}}, pro));
    // Take may be left out, but if it is present it has to be a boolean, so the number 1 is
    // refused and not read as true.
    EXPECT_FALSE(Build(L"scene.activate", {{"sceneId", Str("s")}, {"take", Int(1)}}, pro));
    EXPECT_FALSE(Build(L"scene.sources.get", {{"sceneId", Str("s")}, {"offset", Str("4")}}, pro));
    // A text cut short by U+0000 is refused.
    EXPECT_FALSE(Build(L"scene.rename", {{"sceneId", Str("s")}, {"name", JsonValue(std::string("a\0b", 3))}}, pro));
    // The string above is built with an explicit length of 3. Otherwise it would end at the zero
    // byte and the test would send just "a".
    EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
    // A text given as a number reads as the empty text.
    const auto numeric = Build(L"scene.rename", {{"sceneId", Str("s")}, {"name", Int(5)}}, pro);
    ASSERT_TRUE(numeric);
    // The number is not turned into "5". The rename is still built, only with an empty name.
    EXPECT_EQ(numeric->texts[3], L"");

    // Network input commands need the source named by a text.
    EXPECT_FALSE(Build(L"source.networkInput.settings.get", {{"sourceId", Int(3)}}, pro));
    EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");

    // Listing the source types needs no parameters at all; the collection is still added by the
    // builder.
    const auto types = Build(L"source.types.list", {}, pro);
    ASSERT_TRUE(types);
    EXPECT_EQ(types->texts[2], pro);
}

} // namespace
