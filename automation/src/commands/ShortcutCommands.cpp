// Shortcut bindings and templates: which commands a shortcut may run, the binding
// edits the local control store takes and the template rows' arguments.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/commands/JsonText.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <charconv>
#include <span>

namespace Orvex::Native::Automation
{

namespace
{

// Describes and packs the shortcut commands, which fall under two operations: 171 for bindings and
// 172 for templates. ShortcutFields lists the parameters of a command, and ShortcutPayload turns
// the given values into a payload. Creating or updating a binding fills a binding record, the
// template commands share a template record, and listing or deleting bindings uses plain numbered
// slots. ShortcutCommandAssignable decides both which commands the form offers and which ones the
// payload accepts, so the two stay in step. Commands of other operations are left to other
// handlers through false or nullopt.
struct ShortcutIds
{
    std::uint32_t list = CommandIdOf(L"shortcut.binding.list.get");
    std::uint32_t remove = CommandIdOf(L"shortcut.binding.delete");
    std::uint32_t create = CommandIdOf(L"shortcut.binding.create");
    std::uint32_t update = CommandIdOf(L"shortcut.binding.update");
    std::uint32_t templates = CommandIdOf(L"shortcut.template.list.get");
    std::uint32_t templateGet = CommandIdOf(L"shortcut.template.get");
    std::uint32_t apply = CommandIdOf(L"shortcut.template.apply");
};

const ShortcutIds& Ids()
{
    static const ShortcutIds ids;
    return ids;
}

// The values are integers written as text, because options hold text while the field itself is an
// integer from 1 to 5.
constexpr std::pair<const wchar_t*, const wchar_t*> kDeviceKinds[] = {
    {L"1", L"automation.shortcuts.edit.deviceKeyboard"},
    {L"2", L"automation.shortcuts.edit.deviceMidi"},
    {L"3", L"automation.shortcuts.edit.deviceSurface"},
    {L"4", L"automation.shortcuts.edit.deviceShuttle"},
    {L"5", L"automation.shortcuts.edit.deviceGameController"},
};
// The values skip 3, so each row carries its own value instead of relying on its position.
constexpr std::pair<const wchar_t*, const wchar_t*> kActionKinds[] = {
    {L"1", L"automation.shortcuts.edit.actionPress"},
    {L"2", L"automation.shortcuts.edit.actionRelease"},
    {L"4", L"automation.shortcuts.edit.actionAxis"},
};

// Pairs a parameter key with the record member it fills. BindingPayload walks the table and writes
// through the member pointer, so a further text parameter needs a row here as well as a field in
// BindingFields.
struct BindingText
{
    const char* key;
    const OrvexAutomationChar16* OrvexAutomationLocalControlBindingUpsertArgs::*member;
};
constexpr BindingText kBindingTexts[] = {
    {"bindingId", &OrvexAutomationLocalControlBindingUpsertArgs::bindingId},
    {"controlId", &OrvexAutomationLocalControlBindingUpsertArgs::controlId},
    {"title", &OrvexAutomationLocalControlBindingUpsertArgs::title},
    {"description", &OrvexAutomationLocalControlBindingUpsertArgs::description},
    {"displayOrSource", &OrvexAutomationLocalControlBindingUpsertArgs::displayOrSource},
    {"durationText", &OrvexAutomationLocalControlBindingUpsertArgs::durationText},
};

std::wstring DescriptorText(const OrvexAutomationChar16* text)
{
    std::wstring wide;
    // Copies unit by unit up to the terminating zero; a null pointer gives empty text.
    for (const OrvexAutomationChar16* unit = text; unit != nullptr && *unit != 0; ++unit)
    {
        wide.push_back(static_cast<wchar_t>(*unit));
    }
    return wide;
}

void AppendKinds(LocalControlCommandField& field, std::span<const std::pair<const wchar_t*, const wchar_t*>> kinds)
{
    for (const auto& [value, labelKey] : kinds)
    {
        field.options.push_back({value, AutomationUiMessage(labelKey), {}});
    }
}

// Creating must name a command and a control. Updating must name the binding instead, and the
// other fields become optional. Each field reference is finished with before the next field is
// added, so nothing here depends on the list keeping older references valid.
void BindingFields(CommandFieldList& fields, bool create)
{
    if (!create)
    {
        AddRequiredField(fields, "bindingId", L"automation.shortcuts.edit.binding", "text").maxLength = 256;
    }
    LocalControlCommandField& command =
        AddRequiredField(fields, "commandId", L"automation.shortcuts.edit.command", "choice");
    command.required = create;
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* commands = ManifestCommandCatalog(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        // BindingPayload repeats this test on the submitted name, since a caller may send a
        // command that was not among these options.
        if (ShortcutCommandAssignable(commands[index]))
        {
            const std::u16string_view name = DescriptorName(commands[index]);
            command.options.push_back({std::wstring(name.begin(), name.end()), DescriptorText(commands[index].title), {}});
        }
    }
    LocalControlCommandField& control = AddRequiredField(fields, "controlId", L"automation.shortcuts.edit.control", "text");
    control.required = create;
    // An update may send an empty control id, which a create may not.
    control.allowEmpty = !create;
    LocalControlCommandField& device = AddOptionalField(fields, "deviceKind", L"automation.shortcuts.edit.device", "integer");
    device.minimum = 1;
    device.maximum = 5;
    AppendKinds(device, kDeviceKinds);
    LocalControlCommandField& action = AddOptionalField(fields, "actionKind", L"automation.shortcuts.edit.action", "integer");
    action.minimum = 1;
    action.maximum = 4;
    AppendKinds(action, kActionKinds);
    LocalControlCommandField& scope =
        AddOptionalField(fields, "collectionScope", L"automation.shortcuts.edit.scope", "choice");
    scope.options.push_back({L"global", AutomationUiMessage(L"automation.shortcuts.edit.scopeGlobal"), {}});
    scope.options.push_back({L"active", AutomationUiMessage(L"automation.shortcuts.edit.scopeActive"), {}});
    for (const auto& [key, labelKey] : {std::pair{"title", L"automation.shortcuts.edit.title"},
                                        std::pair{"description", L"automation.shortcuts.edit.description"},
                                        std::pair{"displayOrSource", L"automation.shortcuts.edit.displayOrSource"},
                                        std::pair{"durationText", L"automation.shortcuts.edit.duration"}})
    {
        // Empty text is allowed because the payload treats it differently from a missing key: a
        // given key is stored, a missing one leaves the member null.
        AddOptionalField(fields, key, labelKey, "text").allowEmpty = true;
    }
    AddOptionalField(fields, "enabled", L"automation.shortcuts.edit.enabled", "boolean").options = BooleanOptions();
    AddOptionalField(fields, "showInWebController", L"automation.shortcuts.edit.webVisibility", "boolean").options =
        BooleanOptions();
    AddOptionalField(fields, "commandParameters", L"automation.shortcuts.edit.parameters", "object").maxLength = 65536;
}

// "0" to "4294967295" written without sign, spaces or leading zeros.
std::optional<std::uint32_t> RowIndex(std::string_view key) noexcept
{
    std::uint32_t value = 0;
    const auto parsed = std::from_chars(key.data(), key.data() + key.size(), value);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12x", which parses as 12. A number beyond 32 bits, such as "4294967296", fails through the
    // error code. "07" parses as 7 and needs the separate leading zero test; otherwise "7" and
    // "07" could name the same row twice.
    if (key.empty() || parsed.ec != std::errc{} || parsed.ptr != key.data() + key.size() ||
        (key.size() > 1 && key.front() == '0'))
    {
        return std::nullopt;
    }
    return value;
}

// Returns null in two cases that callers need not tell apart: a missing key is fine and leaves the
// builder alone, while a value that is not an object also marks the builder invalid. The pointer
// refers into the builder's parameters, so it must not outlive them.
const Core::Security::JsonValue::Object* ObjectParameter(PayloadBuilder& builder, std::string_view key)
{
    const auto found = builder.parameters.find(std::string(key));
    if (found == builder.parameters.end())
    {
        return nullptr;
    }
    const Core::Security::JsonValue::Object* object = found->second.ObjectValue();
    if (object == nullptr)
    {
        builder.MarkInvalid();
    }
    return object;
}

bool BindingPayload(PayloadBuilder& builder)
{
    // Zeroed first, so members whose parameters are missing stay null or 0 unless a line below
    // sets them.
    OrvexAutomationShortcutBindingEditPayload edit{};
    edit.size = sizeof(edit);
    edit.collectionId = builder.Store(builder.collectionId);
    edit.binding.size = sizeof(edit.binding);
    if (builder.Has("commandId"))
    {
        // The caller sends a command name, but the record carries the numeric id.
        const OrvexAutomationCommandDescriptor* command = FindCommandDescriptorByName(builder.ReadText("commandId"));
        if (command == nullptr || !ShortcutCommandAssignable(*command))
        {
            return builder.Refuse(L"automation.shortcuts.edit.commandUnavailable");
        }
        edit.binding.commandId = command->id;
    }
    bool textsValid = true;
    for (const BindingText& text : kBindingTexts)
    {
        if (builder.Has(text.key))
        {
            // The value ends with each pass of the loop while the record keeps only a pointer, so
            // the pointer has to come from Store. A zero inside the text would end it early for a
            // reader that stops at the terminator, hence the check.
            const std::wstring value = builder.ReadText(text.key);
            textsValid = textsValid && value.find(L'\0') == std::wstring::npos;
            edit.binding.*text.member = builder.Store(value);
        }
    }
    if (!textsValid)
    {
        return builder.Refuse(L"automation.shortcuts.edit.textInvalid");
    }
    edit.binding.deviceKind = builder.ReadInteger("deviceKind");
    edit.binding.actionKind = builder.ReadInteger("actionKind");
    // The mask tells a given "false" from a missing value, as both leave the member at 0. Sending
    // only showInWebController as false gives mask 0x2 with the member 0; adding enabled as true
    // makes the mask 0x3.
    if (builder.Has("enabled"))
    {
        edit.binding.enabled = builder.ReadRequiredBoolean("enabled") ? 1 : 0;
        edit.specifiedMask |= 0x1;
    }
    if (builder.Has("showInWebController"))
    {
        edit.binding.showInWebController = builder.ReadRequiredBoolean("showInWebController") ? 1 : 0;
        edit.specifiedMask |= 0x2;
    }
    if (const std::wstring scope = builder.ReadText("collectionScope"); !scope.empty())
    {
        // "active" becomes the id of the current collection, and any other text, such as "global",
        // becomes an empty scope. Without the parameter the member stays null.
        edit.binding.collectionScope = builder.Store(scope == L"active" ? builder.collectionId : std::wstring());
    }
    if (const Core::Security::JsonValue::Object* parameters = ObjectParameter(builder, "commandParameters"))
    {
        edit.binding.commandParameters = builder.Store(EncodeLocalControlParameterObject(*parameters));
    }
    return builder.FinishRecord(34, &edit, sizeof(edit));
}

// Serves listing, reading and applying templates with one record: the offset is for paging, and
// the nested apply part holds the template id and the options for applying.
bool TemplatePayload(PayloadBuilder& builder)
{
    OrvexAutomationShortcutTemplatePayload request{};
    request.size = sizeof(request);
    request.offset = builder.ReadInteger("offset");
    request.collectionId = builder.Store(builder.collectionId);
    request.apply.size = sizeof(request.apply);
    request.apply.collectionId = request.collectionId;
    request.apply.templateId = builder.Store(builder.ReadText("templateId"));
    // Has is tested first so that the required read happens only for a value that was given; a
    // missing value means 0.
    request.apply.replaceExisting =
        builder.Has("replaceExisting") && builder.ReadRequiredBoolean("replaceExisting") ? 1 : 0;
    std::vector<OrvexAutomationLocalControlTemplateConfiguration> rows;
    if (const Core::Security::JsonValue::Object* configurations = ObjectParameter(builder, "configurations"))
    {
        // The object's keys are row numbers and its values that row's arguments. For example,
        // {"0": {...}, "3": {...}} gives two rows with indexes 0 and 3, so rows without arguments
        // can be left out.
        for (const auto& [key, value] : *configurations)
        {
            const std::optional<std::uint32_t> index = RowIndex(key);
            if (!index)
            {
                return builder.Refuse(L"automation.shortcuts.template.indexInvalid");
            }
            const Core::Security::JsonValue::Object* arguments = value.ObjectValue();
            if (arguments == nullptr)
            {
                // Unlike a bad key, which is refused at once with its own message, this marks the
                // builder invalid and leaves the outcome to FinishRecord.
                builder.MarkInvalid();
                break;
            }
            rows.push_back({sizeof(OrvexAutomationLocalControlTemplateConfiguration), *index,
                            builder.Store(EncodeLocalControlParameterObject(*arguments))});
        }
    }
    // The address is taken only after the last push_back, because a growing vector moves its rows.
    // The vector must also stay alive through FinishRecord, as the record points into it.
    request.apply.configurations = rows.empty() ? nullptr : rows.data();
    request.apply.configurationCount = rows.size();
    return builder.FinishRecord(35, &request, sizeof(request));
}

} // namespace

bool ShortcutCommandAssignable(const OrvexAutomationCommandDescriptor& command) noexcept
{
    // Both flag bits must be set and the origin must be at most 2: flags 0x81 with origin 2 pass,
    // while flags 0x80 or origin 3 fail.
    return (command.flags & 0x01) != 0 && (command.flags & 0x80) != 0 && command.minimumOrigin <= 2;
}

bool ShortcutFields(FieldContext& context)
{
    // Id 0 maps to operation 0 without a lookup, so it falls through as not handled here.
    const std::uint32_t operation = context.commandId == 0 ? 0 : Operation(context.commandId);
    if (operation != 171 && operation != 172)
    {
        return false;
    }
    const ShortcutIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    if (id == ids.list)
    {
        AddOptionalField(fields, "offset", L"automation.shortcuts.list.offset", "integer").maximum = 8192;
    }
    else if (id == ids.remove)
    {
        AddRequiredField(fields, "bindingId", L"automation.shortcuts.delete.binding", "text").maxLength = 256;
    }
    else if (id == ids.create || id == ids.update)
    {
        BindingFields(fields, id == ids.create);
    }
    else
    {
        // The rest are template commands. Listing takes only an offset, reading takes a template
        // id and an offset, and applying takes a template id with its options but no offset.
        if (id != ids.templates)
        {
            AddRequiredField(fields, "templateId", L"automation.shortcuts.template.id", "text").maxLength = 256;
        }
        if (id == ids.apply)
        {
            AddOptionalField(fields, "replaceExisting", L"automation.shortcuts.template.replace", "boolean").options =
                BooleanOptions();
            LocalControlCommandField& configurations =
                AddOptionalField(fields, "configurations", L"automation.shortcuts.template.configurations", "object");
            configurations.maxLength = 65536;
            configurations.maxItems = 128;
        }
        else
        {
            AddOptionalField(fields, "offset", L"automation.shortcuts.template.offset", "integer").maximum = 8192;
        }
    }
    return true;
}

std::optional<bool> ShortcutPayload(PayloadBuilder& builder)
{
    const std::uint32_t operation = builder.commandId == 0 ? 0 : Operation(builder.commandId);
    if (operation == 172)
    {
        return TemplatePayload(builder);
    }
    if (operation != 171)
    {
        return std::nullopt;
    }
    const ShortcutIds& ids = Ids();
    if (builder.commandId == ids.create || builder.commandId == ids.update)
    {
        return BindingPayload(builder);
    }
    // Listing and deleting share these slots: deleting is described with a bindingId and listing
    // with an offset.
    builder.SetText(1, builder.ReadText("bindingId"));
    builder.SetText(2, builder.collectionId);
    builder.SetInteger(1, builder.ReadInteger("offset"));
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
