/*
 * Turns a workspace command id into the fields it offers and, when it is called, into one payload
 * handed to a sink. Both dispatches ask the command families in turn until one claims the command,
 * and end at the general section. The families write through a PayloadBuilder, which owns the
 * texts, identifiers and settings the record points to, so those pointers last no longer than the
 * builder, a local of the payload dispatch. Type mistakes are gathered in one refused mark that
 * the finishing calls check, while missing required values and malformed UTF-8 leave as exceptions
 * that neither dispatch catches.
 */
#include "automation/src/commands/WorkspaceCommandModel.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/handlers/CommandText.h"
#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/sources/ConfiguredSourceFields.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// Where wchar_t is 16 bits wide, units are copied as they are, surrogates included; the pair
// branch matters where it is 32 bits.
std::u16string Utf16(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (const wchar_t character : text)
    {
        const auto point = static_cast<std::uint32_t>(character);
        if (point >= 0x10000)
        {
            // For U+1F600 the offset is 0xF600: its upper bits give 0x3D and so 0xD83D, its low
            // ten bits give 0x200 and so 0xDE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<char16_t>(point));
        }
    }
    return units;
}

// The returned view points into holder, so holder must outlive it and stay unchanged. An id
// without a descriptor gives an empty view, which matches none of the name tests below.
std::wstring_view CommandName(std::uint32_t commandId, std::wstring& holder)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(commandId);
    if (descriptor == nullptr)
    {
        return {};
    }
    const std::u16string_view name = DescriptorName(*descriptor);
    holder.assign(name.begin(), name.end());
    return holder;
}

bool IsNetworkInputCommand(std::wstring_view name) noexcept
{
    return name == L"source.networkInput.create" || name == L"source.networkInput.settings.get" ||
           name == L"source.networkInput.settings.set";
}

// The typed source create, settings read and settings edit commands other than the
// network input ones, whose type the saved source decides.
bool IsConfiguredSourceCommand(std::uint32_t commandId, std::wstring_view name) noexcept
{
    const std::uint32_t operation = Operation(commandId);
    if (operation != 35 && operation != 36 && operation != 37 && operation != 181)
    {
        return false;
    }
    if (!name.starts_with(L"source.") || IsNetworkInputCommand(name))
    {
        return false;
    }
    // Skips the seven characters of "source.". For "source.x.settings.get" the word is
    // "x.settings.get" and the rest ".settings.get", which matches; "source.create" has no further
    // dot and is turned down.
    const std::wstring_view word = name.substr(7);
    const auto dot = word.find(L'.');
    if (dot == std::wstring_view::npos)
    {
        return false;
    }
    const std::wstring_view rest = word.substr(dot);
    return rest == L".create" || rest == L".settings.get" || rest == L".settings.set";
}

// Consulted for the field list alone. The payload dispatch still routes these commands, and
// source.types.list even carries the collection there.
bool TakesNoParameters(std::uint32_t commandId, std::wstring_view name) noexcept
{
    return WorkspaceScenePosition(commandId) != 0 || name == L"workspace.undo" || name == L"workspace.redo" ||
           name == L"transition.tbar.cancel" || name == L"transition.tbar.release" ||
           name == L"settings.previewGuide.get" || name == L"auto_switcher.status.get" ||
           name == L"source.types.list" || name == L"output.profile.deckLink.devices.get";
}

// The first collection with a matching id decides. An empty or unknown id counts as not Pro.
bool ProCollection(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId) noexcept
{
    for (std::uint64_t index = 0; index < snapshot.collectionCount; ++index)
    {
        const OrvexRuntimeCoreCollectionView& collection = snapshot.collections[index];
        if (ViewEquals(collection.id, collectionId))
        {
            return !collectionId.empty() && collection.functionalityLevel == 2;
        }
    }
    return false;
}

} // namespace

std::wstring Wide(std::string_view utf8)
{
    std::wstring wide = WideFromUtf8(std::string(utf8));
    // An empty result from non-empty input is taken as a failed conversion, so bad text raises an
    // exception instead of passing as an empty value. Empty input stays valid.
    if (wide.empty() && !utf8.empty())
    {
        throw std::invalid_argument("Invalid workspace text");
    }
    return wide;
}

// Accepts # with six digits, or with eight whose first two are the alpha. On failure value keeps
// what it held, so callers must test the result.
bool ParseSolidColor(std::wstring_view text, std::uint32_t& value) noexcept
{
    if ((text.size() != 7 && text.size() != 9) || text.front() != L'#')
    {
        return false;
    }
    // Six digits shift this 0xFF up into the top byte, making the colour opaque; with eight digits
    // the text fills all 32 bits itself.
    std::uint32_t argb = text.size() == 7 ? 0xFFu : 0u;
    for (const wchar_t digit : text.substr(1))
    {
        std::uint32_t nibble = 0;
        if (digit >= L'0' && digit <= L'9')
        {
            nibble = static_cast<std::uint32_t>(digit - L'0');
        }
        else if (digit >= L'A' && digit <= L'F')
        {
            nibble = static_cast<std::uint32_t>(digit - L'A' + 10);
        }
        else if (digit >= L'a' && digit <= L'f')
        {
            nibble = static_cast<std::uint32_t>(digit - L'a' + 10);
        }
        else
        {
            return false;
        }
        argb = (argb << 4) | nibble;
    }
    // Rotates the alpha from the top byte to the bottom: "#102030" is read as 0xFF102030 and
    // stored as 0x102030FF, and "#80102030" becomes 0x10203080.
    value = (argb << 8) | (argb >> 24);
    return true;
}

// The parameters, sink and error text are held by reference and must outlive the builder. Kind 6
// marks the payload as a domain mutation, whose operation follows from the command id.
PayloadBuilder::PayloadBuilder(CommandRegistry& registry_, std::uint32_t commandId_,
                               const CommandParameters& parameters_, const CommandPayloadSink& sink,
                               std::wstring& error, std::wstring_view collectionId_)
    : registry(registry_), commandId(commandId_), parameters(parameters_), collectionId(collectionId_),
      sink_(sink), error_(error)
{
    payload_.size = sizeof(OrvexAutomationCommandPayload);
    payload_.kind = 6;
    Record().size = sizeof(OrvexAutomationCoreDomainMutationPayload);
    Record().operation = Operation(commandId);
}

// The mutation record lies directly in the payload's byte area, so the setters write in place and
// Finish has just the two lists left to attach.
OrvexAutomationCoreDomainMutationPayload& PayloadBuilder::Record() noexcept
{
    return *reinterpret_cast<OrvexAutomationCoreDomainMutationPayload*>(payload_.record.bytes);
}

void PayloadBuilder::SetFlag(std::uint32_t value) noexcept
{
    Record().value1 = value;
}

void PayloadBuilder::SetInteger(int index, std::uint32_t value) noexcept
{
    // An index without a slot is ignored, leaving the record unchanged.
    if (std::uint32_t* slot = MutationIntegerSlot(Record(), index))
    {
        *slot = value;
    }
}

void PayloadBuilder::SetListAction(std::uint32_t value) noexcept
{
    Record().flags = value;
}

void PayloadBuilder::SetCreateTransform(double x, double y, double width, double height, double fifth) noexcept
{
    // The block is 48 bytes: the size word at offset 0, four bytes left zero by the memset, then
    // five doubles from offset 8. memcpy writes them because the member is raw bytes.
    const std::uint32_t size = 48;
    const double numbers[] = {x, y, width, height, fifth};
    std::memset(Record().transform, 0, sizeof(Record().transform));
    std::memcpy(Record().transform, &size, sizeof(size));
    std::memcpy(Record().transform + 8, numbers, sizeof(numbers));
}

void PayloadBuilder::SetText(int index, std::wstring_view text)
{
    SetText(index, Store(text));
}

// Keeps the pointer without copying, so it must come from Store or outlive the sink call. Null
// leaves the text absent, as opposed to empty; an index outside 1 to 9 is ignored.
void PayloadBuilder::SetText(int index, const char16_t* stored) noexcept
{
    const OrvexAutomationChar16** members[] = {&Record().text1, &Record().text2, &Record().text3,
                                               &Record().text4, &Record().text5, &Record().text6,
                                               &Record().text7, &Record().text8, &Record().text9};
    if (index >= 1 && index <= 9)
    {
        *members[index - 1] = stored;
    }
}

void PayloadBuilder::AddIdentifier(std::wstring_view text)
{
    identifiers_.push_back(Store(text));
}

const char16_t* PayloadBuilder::Store(std::wstring_view text)
{
    if (text.find(L'\0') != std::wstring_view::npos)
    {
        // The receiver gets a bare pointer and would see the text end at the first zero unit, so
        // the whole payload is refused instead.
        invalid_ = true;
    }
    // A deque keeps its elements in place when it grows. In a vector, short strings would move
    // along with their characters and earlier pointers would dangle.
    texts_.push_back(Utf16(text));
    return texts_.back().c_str();
}

bool PayloadBuilder::Has(std::string_view key) const noexcept
{
    return parameters.find(key) != parameters.end();
}

// A wrong JSON type does not mark the payload here, so callers that must tell it from an empty
// text have to check for themselves. Malformed UTF-8 throws from Wide.
std::wstring PayloadBuilder::ReadText(std::string_view key) const
{
    const auto found = parameters.find(key);
    if (found == parameters.end() || found->second.String() == nullptr)
    {
        return {};
    }
    return Wide(*found->second.String());
}

const char16_t* PayloadBuilder::ReadOptionalText(std::string_view key)
{
    // Keeps absent apart from empty: null means the key was not given, while a given empty text
    // yields a valid pointer to an empty string.
    return Has(key) ? Store(ReadText(key)) : nullptr;
}

double PayloadBuilder::ReadRequiredNumber(std::string_view key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end())
    {
        throw std::out_of_range("missing parameter");
    }
    if (const double* number = found->second.Number())
    {
        return *number;
    }
    // A whole number may be held as an integer, so 5 and 5.0 are both accepted. Beyond 2^53 the
    // conversion can round.
    if (const std::int64_t* integer = found->second.Integer())
    {
        return static_cast<double>(*integer);
    }
    // The 0 returned here is a filler: the mark makes Finish refuse, so it does not reach the
    // sink.
    invalid_ = true;
    return 0;
}

std::uint32_t PayloadBuilder::ReadInteger(std::string_view key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end())
    {
        return 0;
    }
    if (const std::int64_t* integer = found->second.Integer())
    {
        // Wraps instead of failing: -1 becomes 0xFFFFFFFF and 4294967297 becomes 1. Callers that
        // need a range must check it themselves.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*integer));
    }
    invalid_ = true;
    return 0;
}

bool PayloadBuilder::ReadRequiredBoolean(std::string_view key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end())
    {
        throw std::out_of_range("missing parameter");
    }
    if (const bool* value = found->second.Boolean())
    {
        return *value;
    }
    invalid_ = true;
    return false;
}

// The absent value applies to a missing key alone. A present value of another type reads as false,
// even when absent is true, and sets no mark.
bool PayloadBuilder::ReadOptionalBoolean(std::string_view key, bool absent) const
{
    const auto found = parameters.find(key);
    if (found == parameters.end())
    {
        return absent;
    }
    const bool* value = found->second.Boolean();
    return value != nullptr && *value;
}

// The reference is valid until the next AppendSetting, since the vector may move its elements.
// Fill in the value before appending another.
OrvexRuntimeCoreSourceSettingArg& PayloadBuilder::AppendSetting(std::wstring_view name, std::uint32_t kind)
{
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = Store(name);
    setting.kind = kind;
    settings_.push_back(setting);
    return settings_.back();
}

// Returning false lets callers end with this call directly. The sink is not called.
bool PayloadBuilder::Refuse(std::wstring_view key)
{
    error_ = AutomationUiMessage(key);
    return false;
}

bool PayloadBuilder::Finish()
{
    if (invalid_)
    {
        return Refuse(L"assistant.workspace.invalid");
    }
    // The list pointers are taken here, after the last append, because growth of either vector
    // would have invalidated earlier ones. Empty lists go out as null with a count of 0.
    Record().textList = identifiers_.empty() ? nullptr : identifiers_.data();
    Record().textCount = identifiers_.size();
    Record().settings = settings_.empty() ? nullptr : settings_.data();
    Record().settingCount = settings_.size();
    sink_(payload_);
    // Cleared after the sink returns, so an exception from the sink leaves the earlier error text
    // in place.
    error_.clear();
    return true;
}

bool PayloadBuilder::FinishRecord(std::uint32_t kind, const void* record, std::size_t size)
{
    if (invalid_)
    {
        return Refuse(L"assistant.workspace.invalid");
    }
    OrvexAutomationCommandPayload other{};
    other.size = sizeof(other);
    other.kind = kind;
    // Copies at most the payload's record area. Pointers inside the record are copied as they are,
    // so their texts must still be alive when the sink runs.
    std::memcpy(other.record.bytes, record, std::min(size, sizeof(other.record.bytes)));
    sink_(other);
    error_.clear();
    return true;
}

// Overwrites texts 1 to 3, including any set before; integers, settings, identifiers and texts 4
// to 9 stay as the caller left them.
bool PayloadBuilder::Tail(std::wstring_view target, std::wstring_view second, std::wstring_view name)
{
    SetText(1, target);
    SetText(2, second);
    SetText(3, name);
    return Finish();
}

CommandFieldList WorkspaceControlFields(CommandRegistry& registry, std::uint32_t commandId,
                                        const std::wstring& collectionId)
{
    std::wstring holder;
    const std::wstring_view name = CommandName(commandId, holder);
    // The snapshot starts out null, and View dereferences it unchecked. Families asked before it
    // is read below must not call View or rely on pro.
    FieldContext context{registry, commandId, collectionId, nullptr, false, {}};
    if (SceneReferenceFields(context) || DrawZoomFields(context))
    {
        // The fields are a member of the context, not a local, so without the explicit move the
        // list would be copied.
        return std::move(context.fields);
    }

    // Configured sources take their fields from their source type's table.
    if (IsNetworkInputCommand(name))
    {
        // No type is passed, because these commands take it from a saved source that has not been
        // chosen while fields are being listed.
        return ConfiguredSourceCommandFields(registry, commandId, std::nullopt, collectionId);
    }
    if (IsConfiguredSourceCommand(commandId, name))
    {
        const std::optional<SourceType> type = ConfiguredSourceType(commandId);
        return type ? ConfiguredSourceCommandFields(registry, commandId, type, collectionId) : CommandFieldList{};
    }
    // Tested before the snapshot is read, so a command without parameters does not cost a read of
    // the workspace.
    if (TakesNoParameters(commandId, name))
    {
        return {};
    }

    if (PreviewGuideFields(context) || TransitionSoundFields(context) || ShortcutFields(context))
    {
        return std::move(context.fields);
    }
    context.snapshot = std::make_unique<Snapshot>(registry);
    context.pro = ProCollection(context.View(), collectionId);
    // The chain stops at the first family that returns true, so order decides where two could
    // claim a command. A new family that needs the snapshot belongs here, before the general
    // fallback.
    if (OutputMarkingFields(context) || OutputProfileFields(context) || RenderPresetFields(context) || SavedTransitionEditorFields(context) || TransitionBoardFields(context) || SavedTransitionControlFields(context) || TriggerRuleFields(context) || TriggerActionFields(context) || AutoSwitcherFields(context) || SceneChannelFields(context) || SceneTabFields(context) || LayeredSourceFields(context) || SceneActivationFields(context) || WorkspaceLayoutFields(context) || GroupSmartViewFields(context) ||
        DynamicSourceGroupFields(context))
    {
        return std::move(context.fields);
    }
    GeneralSectionFields(context);
    return std::move(context.fields);
}

bool WithWorkspaceControlPayload(CommandRegistry& registry, std::uint32_t commandId,
                                 const CommandParameters& parameters, const CommandPayloadSink& sink,
                                 std::wstring& error, std::wstring_view collectionId)
{
    std::wstring holder;
    const std::wstring_view name = CommandName(commandId, holder);
    PayloadBuilder builder(registry, commandId, parameters, sink, error, collectionId);
    for (auto family : {SceneReferencePayload, DrawZoomPayload})
    {
        // An empty optional means the command is not the family's. A contained false means it was
        // claimed and refused, and must end the dispatch, or a later family could still send a
        // payload.
        if (std::optional<bool> handled = family(builder))
        {
            return *handled;
        }
    }

    if (IsNetworkInputCommand(name))
    {
        // Creating names the saved network input by its own key, while the settings commands name
        // the source they address. Either way the type is looked up from that id.
        const std::string_view key = name == L"source.networkInput.create" ? "networkInputSourceId" : "sourceId";
        const auto found = parameters.find(key);
        if (found == parameters.end() || found->second.String() == nullptr)
        {
            return builder.Refuse(L"assistant.workspace.invalid");
        }
        // The inner block releases the snapshot before the payload is built; just the type found
        // is kept.
        std::optional<SourceType> type;
        {
            const Snapshot snapshot(registry);
            type = FindNetworkInputSourceType(snapshot.View(), Wide(*found->second.String()));
        }
        return type ? WithConfiguredSourcePayload(builder, *type) : builder.Refuse(L"assistant.workspace.invalid");
    }
    if (IsConfiguredSourceCommand(commandId, name))
    {
        const std::optional<SourceType> type = ConfiguredSourceType(commandId);
        return type ? WithConfiguredSourcePayload(builder, *type) : builder.Refuse(L"assistant.workspace.invalid");
    }
    // Asked ahead of the loop below, although the field dispatch asks its counterpart last among
    // the families.
    if (std::optional<bool> handled = DynamicSourceGroupPayload(builder))
    {
        return *handled;
    }
    if (name == L"source.types.list")
    {
        // Though it offers no fields, this command still needs its collection, which travels as
        // the second text.
        builder.SetText(2, builder.collectionId);
        return builder.Finish();
    }
    // Each family gets the same builder, so one that declines should leave it untouched: texts,
    // settings or a refused mark left behind would carry into the next.
    for (auto family : {PreviewGuidePayload, TransitionSoundPayload, ShortcutPayload, OutputMarkingPayload, OutputProfilePayload, RenderPresetPayload, SavedTransitionEditorPayload, TransitionBoardPayload, SavedTransitionControlPayload, TriggerRulePayload, TriggerActionPayload, AutoSwitcherPayload, SceneChannelPayload, SceneTabPayload, LayeredSourcePayload, WorkspaceLayoutPayload, GroupSmartViewPayload, SceneActivationPayload})
    {
        if (std::optional<bool> handled = family(builder))
        {
            return *handled;
        }
    }
    // Reached when no family claimed the command; its result is final, as there is no further
    // fallback.
    return GeneralSectionPayload(builder);
}

} // namespace Orvex::Native::Automation
