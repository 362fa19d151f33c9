// Component presets (one reusable component of the direct render settings) and render
// profiles (up to five presets with direct settings for the rest): their lists,
// reads, creation, updates and deletion.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/OutputDirectSettings.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Automation
{

namespace
{

// Holds the command ids looked up by name, so the field and payload builders below can branch on
// plain integers. The lookups are default member initialisers and run when Ids constructs its one
// object.
struct RenderPresetIds
{
    std::uint32_t presetList = CommandIdOf(L"output.componentPreset.list");
    std::uint32_t presetGet = CommandIdOf(L"output.componentPreset.get");
    std::uint32_t presetCreate = CommandIdOf(L"output.componentPreset.create");
    std::uint32_t presetUpdate = CommandIdOf(L"output.componentPreset.update");
    std::uint32_t profileList = CommandIdOf(L"output.renderProfile.list");
    std::uint32_t profileGet = CommandIdOf(L"output.renderProfile.get");
    std::uint32_t profileCreate = CommandIdOf(L"output.renderProfile.create");
    std::uint32_t profileUpdate = CommandIdOf(L"output.renderProfile.update");
    std::uint32_t profileDelete = CommandIdOf(L"output.renderProfile.delete");
};

// The local static is built on the first call, and C++ guarantees that concurrent first calls
// build it once. Later calls return the same object, so the reference stays valid for callers.
const RenderPresetIds& Ids()
{
    static const RenderPresetIds ids;
    return ids;
}

struct ComponentPresetKind
{
    std::uint32_t kind;
    const wchar_t* text;
    const wchar_t* labelKey;
};

// The kinds must stay contiguous from 2 and in the bit order of the direct settings sections:
// ComponentPresetPayload uses kind - 2 both as the section bit and as the index of the section
// text. Color is 5, so it gets index 3 and mask 8.
constexpr ComponentPresetKind kComponentPresetKinds[] = {
    {2, L"video", L"automation.componentPreset.video"}, {3, L"audio", L"automation.componentPreset.audio"},
    {4, L"codec", L"automation.componentPreset.codec"}, {5, L"color", L"automation.componentPreset.color"},
    {6, L"resize", L"automation.componentPreset.resize"},
};

constexpr const wchar_t* kPresetInvalid = L"automation.componentPreset.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload";
constexpr const wchar_t* kProfileInvalid = L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload";

// A kind outside the table gives null, which ComponentPresetFields takes as the sign to leave that
// preset out of the choices.
const ComponentPresetKind* FindKind(std::uint32_t kind) noexcept
{
    for (const ComponentPresetKind& row : kComponentPresetKinds)
    {
        if (row.kind == kind)
        {
            return &row;
        }
    }
    return nullptr;
}

// A wide string can carry a NUL in its middle, and a reader that stops at the terminator would see
// a shortened id or name. Both payload builders refuse such text instead of passing it on.
bool HasNul(std::wstring_view text) noexcept
{
    return text.find(L'\0') != std::wstring_view::npos;
}

LocalControlCommandField& AddOffset(CommandFieldList& fields, std::wstring_view labelKey)
{
    LocalControlCommandField& offset = AddOptionalField(fields, "offset", labelKey, "integer");
    offset.defaultValue = L"0";
    offset.maximum = 1000000;
    return offset;
}

// The required argument overrides what AddRequiredField sets: callers pass true for a create and
// false for an update, where leaving the name out is allowed.
void AddName(CommandFieldList& fields, std::wstring_view labelKey, bool required)
{
    LocalControlCommandField& name = AddRequiredField(fields, "name", labelKey, "text");
    name.required = required;
    name.maxLength = 512;
}

// Grows the form in stages and returns as soon as the command needs no more: a list takes kind and
// offset, a create skips the target, and an update takes target, name and settings.
void ComponentPresetFields(FieldContext& context)
{
    const RenderPresetIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    LocalControlCommandField& kind = AddRequiredField(fields, "presetKind", L"automation.componentPreset.kind", "choice");
    for (const ComponentPresetKind& row : kComponentPresetKinds)
    {
        kind.options.push_back({row.text, AutomationUiMessage(row.labelKey), {}});
    }
    if (id == ids.presetList)
    {
        AddOffset(fields, L"automation.componentPreset.offset");
        return;
    }
    if (id != ids.presetCreate)
    {
        LocalControlCommandField& presets =
            AddRequiredField(fields, "presetId", L"automation.componentPreset.target", "choice");
        const OrvexRuntimeCoreDomainSnapshot& view = context.View();
        // The presets of the five known kinds are offered together, whatever presetKind the caller
        // will send. The kind text in front of the name tells them apart, as in "video / "
        // followed by the name.
        for (std::uint64_t index = 0; index < view.layoutPresetOptionCount; ++index)
        {
            const OrvexRuntimeCoreLayoutPresetOptionView& preset = view.layoutPresetOptions[index];
            const ComponentPresetKind* row = FindKind(preset.presetKind);
            // Built-in presets can be read, never changed or deleted.
            if (row != nullptr && (id == ids.presetGet || preset.builtIn == 0))
            {
                presets.options.push_back(
                    {ViewText(preset.presetId), std::wstring(row->text) + L" / " + ViewText(preset.name), {}});
            }
        }
        // Commands that merely address an existing preset stop after kind and target; name and
        // settings are for create and update.
        if (id != ids.presetUpdate)
        {
            return;
        }
    }
    AddName(fields, L"automation.componentPreset.name", id == ids.presetCreate);
    AppendOutputDirectFields(fields);
}

void RenderProfileFields(FieldContext& context)
{
    const RenderPresetIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    if (id == ids.profileList)
    {
        AddOffset(fields, L"automation.renderProfile.offset");
        return;
    }
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    if (id != ids.profileCreate)
    {
        LocalControlCommandField& profiles =
            AddRequiredField(fields, "renderProfileId", L"automation.renderProfile.target", "choice");
        for (std::uint64_t index = 0; index < view.renderProfileCount; ++index)
        {
            const OrvexRuntimeCoreRenderProfileView& profile = view.renderProfiles[index];
            // An update offers the profiles marked editable and a delete those marked deletable.
            // What remains, such as a get, offers each profile in the view.
            const bool offered = id == ids.profileUpdate   ? profile.canEdit != 0
                                 : id == ids.profileDelete ? profile.canDelete != 0
                                                           : true;
            if (offered)
            {
                profiles.options.push_back({ViewText(profile.renderProfileId), ViewText(profile.name), {}});
            }
        }
        if (id != ids.profileUpdate)
        {
            return;
        }
    }
    AddName(fields, L"automation.renderProfile.name", id == ids.profileCreate);
    AppendOutputRenderSettingsFields(fields, view);
}

// Slot use depends on the command. Text 1 is the preset id, text 3 the name and text 4 the section
// text; integer 1 is the kind, while integer 2 is the offset for a list but the width for a create
// or update.
bool ComponentPresetPayload(PayloadBuilder& builder)
{
    const RenderPresetIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    const std::wstring kindText = builder.ReadText("presetKind");
    // Maps the choice text back to its table row. The comparison is exact, and an empty text
    // equals none of the rows, so it is refused below.
    const auto row = std::find_if(std::begin(kComponentPresetKinds), std::end(kComponentPresetKinds),
                                  [&](const ComponentPresetKind& kind) { return kindText == kind.text; });
    const std::wstring preset = builder.ReadText("presetId");
    const std::wstring name = builder.ReadText("name");
    if (row == std::end(kComponentPresetKinds) || HasNul(preset) || HasNul(name))
    {
        return builder.Refuse(kPresetInvalid);
    }
    builder.SetInteger(1, row->kind);
    if (!preset.empty())
    {
        builder.SetText(1, preset);
    }
    if (!name.empty())
    {
        builder.SetText(3, name);
    }
    if (id == ids.presetList)
    {
        builder.SetInteger(2, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    if (id != ids.presetCreate && id != ids.presetUpdate)
    {
        return builder.Finish();
    }
    // Value-initialised, so numbers that the encoder does not write go out as 0 instead of
    // indeterminate values.
    OrvexRuntimeDirectRenderSettingsArgs direct{};
    OutputDirectTexts texts;
    // Turns the kind into its section position: video is 2 and gives component 0 with mask 1,
    // resize is 6 and gives component 4 with mask 16.
    const std::size_t component = row->kind - 2;
    const std::uint32_t own = 1u << component;
    // A preset describes one component, so the encoded sections must be empty or exactly its own
    // bit. For color the mask is 8: sections 8 passes, while 9 also holds the video bit and is
    // refused.
    if (!EncodeOutputDirectSettings(builder.parameters, direct, texts) || (direct.sections != 0 && direct.sections != own))
    {
        return builder.Refuse(kPresetInvalid);
    }
    if (direct.sections == 0)
    {
        // A rename alone changes no setting; a new preset needs both.
        return id == ids.presetUpdate && !name.empty() ? builder.Finish() : builder.Refuse(kPresetInvalid);
    }
    // Settings are present from here on, so an update may go without a name but a create may not.
    if (id == ids.presetCreate && name.empty())
    {
        return builder.Refuse(kPresetInvalid);
    }
    // The section text stays in texts until the sink returns.
    builder.SetText(4, texts[component].c_str());
    builder.SetInteger(2, direct.width);
    builder.SetInteger(3, direct.height);
    builder.SetInteger(4, direct.frameRate);
    return builder.Finish();
}

// Uses text 1 for the profile id, text 3 for the name and texts 4 to 8 for the five presets; the
// direct settings are attached to the record separately. Checks come before the slots are filled,
// so a refusal leaves them untouched by this method.
bool RenderProfilePayload(PayloadBuilder& builder)
{
    const RenderPresetIds& ids = Ids();
    if (builder.commandId == ids.profileList)
    {
        builder.SetInteger(1, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    const std::wstring profile = builder.ReadText("renderProfileId");
    const std::wstring name = builder.ReadText("name");
    // The position in this array is also the section bit tested below, so kOutputPresetFields must
    // list its keys in the same order as the bits of direct.sections.
    std::array<std::wstring, 5> presets;
    for (std::size_t index = 0; index < presets.size(); ++index)
    {
        presets[index] = builder.ReadText(kOutputPresetFields[index].key);
    }
    OrvexRuntimeDirectRenderSettingsArgs direct{};
    OutputDirectTexts texts;
    if (HasNul(profile) || HasNul(name) ||
        std::any_of(presets.begin(), presets.end(), [](const std::wstring& text) { return HasNul(text); }) ||
        !EncodeOutputDirectSettings(builder.parameters, direct, texts))
    {
        return builder.Refuse(kProfileInvalid);
    }
    bool presetGiven = false;
    for (std::size_t index = 0; index < presets.size(); ++index)
    {
        if (presets[index].empty())
        {
            continue;
        }
        // With a color preset at index 3, the mask is 8. Direct sections 8 would describe the same
        // component twice and are refused, while sections 1 concern video and pass.
        presetGiven = true;
        // A component comes from a preset or from direct settings, never both.
        if ((direct.sections & (1u << index)) != 0)
        {
            return builder.Refuse(L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2");
        }
    }
    // An update has to change something: a name, a preset or a direct section. The profile id
    // alone does not count.
    if (builder.commandId == ids.profileUpdate && name.empty() && !presetGiven && direct.sections == 0)
    {
        return builder.Refuse(L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload3");
    }
    if (!profile.empty())
    {
        builder.SetText(1, profile);
    }
    if (!name.empty())
    {
        builder.SetText(3, name);
    }
    for (std::size_t index = 0; index < presets.size(); ++index)
    {
        // Index 0 goes to text 4 and index 4 to text 8. Empty texts are written too, so a
        // component without a preset still has its slot set.
        builder.SetText(static_cast<int>(4 + index), presets[index]);
    }
    // The section texts stay in texts until the sink returns.
    SetMutationDirectRenderSettings(builder.Record(), direct);
    return builder.Finish();
}

} // namespace

// The return value says whether this family handles the command, not whether fields were added.
// False leaves context.fields untouched, so a caller can try another family.
bool RenderPresetFields(FieldContext& context)
{
    const std::uint32_t operation = Operation(context.commandId);
    if (operation == 159)
    {
        ComponentPresetFields(context);
        return true;
    }
    if (operation == 158)
    {
        RenderProfileFields(context);
        return true;
    }
    return false;
}

// An empty optional means the operation belongs to another family. A held bool is the result of
// Finish or Refuse, so the two cases must not be merged by testing the optional alone.
std::optional<bool> RenderPresetPayload(PayloadBuilder& builder)
{
    const std::uint32_t operation = Operation(builder.commandId);
    if (operation == 159)
    {
        return ComponentPresetPayload(builder);
    }
    if (operation == 158)
    {
        return RenderProfilePayload(builder);
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Automation
