// The shortcut binding and template commands: the commands a shortcut may run, the
// binding edit and template records (payload kinds 34 and 35) and their refusals.

#include "automation/src/CommandCatalog.h"

#include "automation/src/commands/WorkspaceCommandFamilies.h"

#include "tests/automation/workspace_command_harness.h"

#include <algorithm>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

// Runs the shortcut commands through the shared harness and inspects three things: the fields each
// command offers, the payload its parameters produce, and the refusal texts. The payload is only
// readable inside a callback, so a helper copies its record and texts into an owned struct that
// the tests examine afterwards. Null and empty texts are kept apart throughout, because an edit
// uses the difference between a field that was not given and one that was given empty.
std::optional<std::wstring> Text(const OrvexAutomationChar16* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    std::wstring wide;
    for (const OrvexAutomationChar16* unit = text; *unit != 0; ++unit)
    {
        wide.push_back(static_cast<wchar_t>(*unit));
    }
    return wide;
}

// Owned copy of one payload. The two record members still contain the builder's raw pointers,
// which must not be followed once the callback has returned; texts, rows and templateId hold the
// copies to use instead. An unset optional stands for a null pointer.
struct Handed
{
    std::uint32_t kind = 0;
    OrvexAutomationShortcutBindingEditPayload binding{};
    std::optional<std::wstring> texts[8];
    OrvexAutomationShortcutTemplatePayload request{};
    std::vector<std::pair<std::uint32_t, std::wstring>> rows;
    std::optional<std::wstring> templateId;
};

class ShortcutCommands : public WorkspaceCommandHarness
{
protected:
    // What the builder hands over, copied while its texts live; none on a refusal.
    std::optional<Handed> Hand(const wchar_t* command, const CommandParameters& parameters)
    {
        std::optional<Handed> handed;
        // A leftover message shows whether a successful build clears the error, which one of the
        // tests checks.
        error = L"previous refusal";
        const bool built = WithWorkspaceControlPayload(
            *registry, CommandIdOf(command), parameters,
            [&](const OrvexAutomationCommandPayload& payload)
            {
                Handed copy;
                copy.kind = payload.kind;
                if (payload.kind == 34)
                {
                    std::memcpy(&copy.binding, payload.record.bytes, sizeof(copy.binding));
                    const OrvexAutomationLocalControlBindingUpsertArgs& b = copy.binding.binding;
                    // This order fixes the indexes the tests use: 0 is the binding id, 2 the
                    // title, 6 the command parameters and 7 the collection scope.
                    const OrvexAutomationChar16* texts[] = {b.bindingId, b.controlId,        b.title,
                                                            b.description, b.displayOrSource, b.durationText,
                                                            b.commandParameters, b.collectionScope};
                    for (int index = 0; index < 8; ++index)
                    {
                        copy.texts[index] = Text(texts[index]);
                    }
                }
                if (payload.kind == 35)
                {
                    std::memcpy(&copy.request, payload.record.bytes, sizeof(copy.request));
                    copy.templateId = Text(copy.request.apply.templateId);
                    // The row count comes from the record, so an apply without configurations, or
                    // another template request with a count of zero, copies no rows.
                    for (std::uint64_t index = 0; index < copy.request.apply.configurationCount; ++index)
                    {
                        const OrvexAutomationLocalControlTemplateConfiguration& row =
                            copy.request.apply.configurations[index];
                        copy.rows.emplace_back(row.rowIndex, *Text(row.parameters));
                    }
                }
                handed = copy;
            },
            error, pro);
        // handed is set only inside the callback, so this ties the returned flag to the callback
        // having run: a refusal must not hand anything over, and a success must.
        EXPECT_EQ(built, handed.has_value()) << Narrow(command);
        return handed;
    }
};

TEST_F(ShortcutCommands, FieldsOfferOnlyCommandsAShortcutMayRun)
{
    const auto fields = [&](const wchar_t* command) { return WorkspaceControlFields(*registry, CommandIdOf(command), pro); };
    EXPECT_EQ(Keys(fields(L"shortcut.binding.list.get")), std::vector<std::string>{"offset"});
    EXPECT_EQ(Keys(fields(L"shortcut.binding.delete")), std::vector<std::string>{"bindingId"});
    // The order matters as well as the names, because the checks below address the fields by
    // index.
    const std::vector<std::string> edit{"commandId",   "controlId",     "deviceKind",   "actionKind",
                                        "collectionScope", "title",     "description",  "displayOrSource",
                                        "durationText", "enabled",      "showInWebController", "commandParameters"};
    const CommandFieldList create = fields(L"shortcut.binding.create");
    EXPECT_EQ(Keys(create), edit);
    EXPECT_TRUE(create[0].required);
    EXPECT_TRUE(create[1].required);
    const CommandFieldList update = fields(L"shortcut.binding.update");
    // An update puts bindingId in front, so every shared field moves up by one: commandId is at 0
    // for create and at 1 for update.
    ASSERT_EQ(update.size(), edit.size() + 1);
    EXPECT_EQ(update[0].key, "bindingId");
    // An update may leave the command as it is, while a create cannot do without one.
    EXPECT_FALSE(update[1].required);
    EXPECT_TRUE(update[2].allowEmpty);
    EXPECT_EQ(Values(create[3]), (std::vector<std::wstring>{L"1", L"2", L"4"}));
    EXPECT_EQ(create[2].options.size(), 5u);
    EXPECT_EQ(create[2].options[0].label, L"Keyboard");
    EXPECT_EQ(Values(create[4]), (std::vector<std::wstring>{L"global", L"active"}));
    // Every offered command may be assigned; desktop-only ones are not offered.
    ASSERT_FALSE(create[0].options.empty());
    // Looks each option up in the catalog instead of trusting the list, so an option whose name
    // has no descriptor fails as well.
    for (const LocalControlCommandOption& option : create[0].options)
    {
        const OrvexAutomationCommandDescriptor* command = FindCommandDescriptorByName(option.value);
        ASSERT_NE(command, nullptr);
        EXPECT_LE(command->minimumOrigin, 2u) << Narrow(option.value);
    }

    EXPECT_EQ(Keys(fields(L"shortcut.template.list.get")), std::vector<std::string>{"offset"});
    EXPECT_EQ(Keys(fields(L"shortcut.template.get")), (std::vector<std::string>{"templateId", "offset"}));
    const CommandFieldList apply = fields(L"shortcut.template.apply");
    EXPECT_EQ(Keys(apply), (std::vector<std::string>{"templateId", "replaceExisting", "configurations"}));
    EXPECT_EQ(apply[2].maxItems, 128u);
}

TEST_F(ShortcutCommands, BindingEditsCarryWhatIsGivenAndRefuseWhatCannotRun)
{
    // The smallest useful edit, one flag set to false. Everything else must arrive as not given.
    const std::optional<Handed> only = Hand(L"shortcut.binding.update", {{"bindingId", Str("b1")}, {"enabled", Bool(false)}});
    ASSERT_TRUE(only);
    EXPECT_EQ(only->kind, 34u);
    EXPECT_EQ(only->binding.size, 128u);
    EXPECT_EQ(only->binding.binding.size, 112u);
    // Bit 0x1 marks enabled as given. Without it, the 0 stored for false could not be told from a
    // flag that was left out.
    EXPECT_EQ(only->binding.specifiedMask, 0x1u);
    EXPECT_EQ(only->binding.binding.commandId, 0u);
    EXPECT_EQ(only->binding.binding.enabled, 0u);
    EXPECT_EQ(only->texts[0], L"b1");
    for (int index = 1; index < 8; ++index)
    {
        EXPECT_FALSE(only->texts[index]) << index;
    }
    EXPECT_TRUE(error.empty());

    const CommandFieldList create = WorkspaceControlFields(*registry, CommandIdOf(L"shortcut.binding.create"), pro);
    // Taken from the offered options so that the test does not depend on any particular command
    // being in the catalog.
    const std::wstring assignable = create[0].options.front().value;
    const std::optional<Handed> full =
        Hand(L"shortcut.binding.create",
             {{"commandId", Str(Utf8(assignable).c_str())}, {"controlId", Str("Ctrl+1")}, {"title", Str("")},
              {"collectionScope", Str("active")}, {"showInWebController", Bool(true)}, {"deviceKind", Int(2)},
              {"commandParameters", JsonValue(JsonValue::Object{})}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->binding.binding.commandId, FindCommandDescriptorByName(assignable)->id);
    EXPECT_EQ(full->binding.binding.deviceKind, 2u);
    // Only showInWebController was given among the two flags, hence 0x2 alone. The device kind was
    // also given but leaves no mark in the mask.
    EXPECT_EQ(full->binding.specifiedMask, 0x2u);
    // A title given as empty arrives as an empty text, not as null.
    EXPECT_EQ(full->texts[2], L"");
    EXPECT_EQ(full->texts[6], L"{}");
    // The scope word active is replaced by the id of the collection passed to the builder.
    EXPECT_EQ(full->texts[7], pro);
    // A scope that is not a known word is not refused; it comes out the same as global.
    for (const char* scope : {"global", "mine"})
    {
        const std::optional<Handed> other = Hand(L"shortcut.binding.update", {{"bindingId", Str("b")}, {"collectionScope", Str(scope)}});
        ASSERT_TRUE(other);
        EXPECT_EQ(other->texts[7], L"") << scope;
    }
    EXPECT_FALSE(Hand(L"shortcut.binding.update", {{"bindingId", Str("b")}, {"collectionScope", Str("")}})->texts[7]);

    // A command only the desktop may start cannot be bound.
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* commands = ManifestCommandCatalog(count);
    const OrvexAutomationCommandDescriptor* desktop =
        std::find_if(commands, commands + count, [](const auto& command) { return command.minimumOrigin == 4; });
    // Stops the test if the catalog has no such command, before the end pointer would be
    // dereferenced.
    ASSERT_NE(desktop, commands + count);
    const std::u16string_view name = DescriptorName(*desktop);
    EXPECT_FALSE(Hand(L"shortcut.binding.create", {{"commandId", Str(std::string(name.begin(), name.end()).c_str())},
                                                   {"controlId", Str("F1")}}));
    EXPECT_EQ(error, L"Choose a command that can be assigned to a shortcut.");
    // Both flags and at most the operator's kind word.
    OrvexAutomationCommandDescriptor probe{};
    // Both bits, 0x80 and 0x01, are set, so the origin alone decides in the loop. After it the
    // origin is put back to 1 and each bit is tried alone, which must fail.
    probe.flags = 0x81;
    for (const auto& [origin, assignable] : {std::pair{1u, true}, std::pair{2u, true}, std::pair{4u, false}})
    {
        probe.minimumOrigin = origin;
        EXPECT_EQ(ShortcutCommandAssignable(probe), assignable) << origin;
    }
    probe.minimumOrigin = 1;
    probe.flags = 0x80;
    EXPECT_FALSE(ShortcutCommandAssignable(probe));
    probe.flags = 0x01;
    EXPECT_FALSE(ShortcutCommandAssignable(probe));
    EXPECT_FALSE(Hand(L"shortcut.binding.create", {{"commandId", Str("no.such.command")}}));
    // The explicit length of 3 keeps the null character inside the string; built from the plain
    // literal, the text would end after the a.
    EXPECT_FALSE(Hand(L"shortcut.binding.update", {{"bindingId", Str("b")}, {"title", JsonValue(std::string("a\0b", 3))}}));
    EXPECT_EQ(error, L"Shortcut text contains an unsupported character.");

    // The validator takes the list and delete forms of the domain payload only.
    EXPECT_TRUE(Valid(L"shortcut.binding.delete", {{"bindingId", Str(std::string(256, 'b').c_str())}}));
    // One character more than the 256 accepted just above.
    EXPECT_FALSE(Valid(L"shortcut.binding.delete", {{"bindingId", Str(std::string(257, 'b').c_str())}}));
    EXPECT_TRUE(Valid(L"shortcut.binding.list.get", {{"offset", Int(8192)}}));
    // The offset limit is inclusive: 8192 passes and 8193 does not.
    EXPECT_FALSE(Valid(L"shortcut.binding.list.get", {{"offset", Int(8193)}}));
}

// Covers the apply request, whose configurations object uses the row index as its key, along with
// the accepted and refused forms of such a key.
TEST_F(ShortcutCommands, TemplateRowsFollowTheirIndexes)
{
    JsonValue::Object configurations;
    // Index 12 is added before 0, yet row 0 is expected first, so the order of insertion must not
    // show in the result.
    configurations.emplace("12", JsonValue(JsonValue::Object{}));
    JsonValue::Object first;
    first.emplace("sceneId", JsonValue(std::string("s1")));
    configurations.emplace("0", JsonValue(std::move(first)));
    const std::optional<Handed> apply =
        Hand(L"shortcut.template.apply", {{"templateId", Str("studio")}, {"replaceExisting", Bool(true)},
                                          {"configurations", JsonValue(std::move(configurations))}});
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->kind, 35u);
    EXPECT_EQ(apply->request.size, 64u);
    EXPECT_EQ(apply->request.apply.size, 48u);
    EXPECT_EQ(apply->request.apply.replaceExisting, 1u);
    EXPECT_EQ(apply->templateId, L"studio");
    ASSERT_EQ(apply->rows.size(), 2u);
    // The parameters travel as compact JSON text next to the parsed index.
    EXPECT_EQ(apply->rows[0], (std::pair<std::uint32_t, std::wstring>{0, L"{\"sceneId\":\"s1\"}"}));
    EXPECT_EQ(apply->rows[1].first, 12u);

    const std::optional<Handed> empty =
        Hand(L"shortcut.template.apply", {{"templateId", Str("studio")}, {"configurations", JsonValue(JsonValue::Object{})}});
    ASSERT_TRUE(empty);
    // An empty object is accepted and gives zero rows, in contrast to a malformed key, which
    // refuses the whole command.
    EXPECT_EQ(empty->request.apply.configurationCount, 0u);
    EXPECT_EQ(Hand(L"shortcut.template.list.get", {{"offset", Int(40)}})->request.offset, 40u);
    // Keys must be plain decimal: no leading zero, no sign, no space and not empty. 4294967296 is
    // one more than 32 bits can hold, so it must be refused instead of wrapping round to row 0.
    for (const char* key : {"01", "-1", " 1", "4294967296", ""})
    {
        JsonValue::Object bad;
        bad.emplace(key, JsonValue(JsonValue::Object{}));
        EXPECT_FALSE(Hand(L"shortcut.template.apply", {{"templateId", Str("t")}, {"configurations", JsonValue(std::move(bad))}}))
            << key;
        EXPECT_EQ(error, L"Use zero-based row indexes from the shortcut template preview.") << key;
    }
    JsonValue::Object largest;
    // The largest 32-bit value, which shows that the range check refuses only what really does not
    // fit.
    largest.emplace("4294967295", JsonValue(JsonValue::Object{}));
    EXPECT_TRUE(Hand(L"shortcut.template.apply", {{"templateId", Str("t")}, {"configurations", JsonValue(std::move(largest))}}));
}

} // namespace
