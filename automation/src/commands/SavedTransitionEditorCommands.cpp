// The saved transition editors (operation 145): the generic editor of cut, fade, swipe,
// slide and fade to colour, the typed editors of move, stinger, luma wipe, shader and
// browser transitions, and the read of one transition. Values travel as named setting
// records.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/SavedTransitionProperties.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

constexpr const wchar_t* kInvalidChoice = L"automation.transition.savedEditor.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload";
constexpr const wchar_t* kInvalidProperty = L"automation.transition.savedEditor.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2";

// The text itself is sent as the value, so the order affects just the display. Each entry also
// ends a message key, as in "automation.transition.savedEditor.luma.clock", and needs a label
// there. The size must match the entries: a larger one would leave null pointers that AppendChoice
// turns into strings.
constexpr std::array<const wchar_t*, 35> kLumaPatterns{
    L"barndoorbottomleft", L"barndoorhorizontal", L"barndoortopleft", L"barndoorvertical", L"blindshorizontal",
    L"boxbottomleft", L"boxbottomright", L"boxtopleft", L"boxtopright", L"burst", L"checkerboardsmall", L"circles",
    L"clock", L"cloud", L"curtain", L"fan", L"fractal", L"iris", L"linearhorizontal", L"lineartopleft",
    L"lineartopright", L"linearvertical", L"parallelzigzaghorizontal", L"parallelzigzagvertical", L"sinus9",
    L"spiral", L"square", L"squares", L"stripes", L"stripshorizontal", L"stripsvertical", L"watercolor",
    L"zigzaghorizontal", L"zigzagvertical", L"customimage"};

// Values compared with sourceType in AppendSources to decide which sources a transition field may
// offer.
constexpr std::uint32_t kVideoSource = 0;
constexpr std::uint32_t kImageSource = 1;
constexpr std::uint32_t kBrowserSource = 5;
constexpr std::uint32_t kMotionTemplateSource = 20;

// Looked up once on first use. The read shares the editor code but has its own exits: it shows
// just the target field and may send no settings.
std::uint32_t ReadGet() noexcept
{
    static const std::uint32_t id = CommandIdOf(L"transition.saved.get");
    return id;
}

// With textKind set, the setting must also be of kind 4, the kind AppendValue uses for text. A
// null setting, a zero length or a null data pointer counts as empty.
bool NonEmptyText(const OrvexRuntimeCoreSourceSettingView* setting, bool textKind) noexcept
{
    return setting != nullptr && (!textKind || setting->kind == 4) && setting->textValue.length != 0 &&
           setting->textValue.data != nullptr;
}

// The value serves twice: it is sent back as the choice and completes the message key of its
// label. A new value therefore needs a message under the same prefix.
void AppendChoice(LocalControlCommandField& field, std::wstring_view value, const std::wstring& labelPrefix)
{
    field.options.push_back({std::wstring(value), AutomationUiMessage(labelPrefix + std::wstring(value)), {}});
}

// The property fields of the editor's kind.
void AppendPropertyFields(CommandFieldList& fields, std::uint32_t editorKind)
{
    // The visitor is called for the properties of the various editors, so each call first checks
    // the kind. A return inside the lambda skips one property and does not end the visit.
    VisitSavedTransitionProperties(
        [&](const SavedTransitionProperty& property)
        {
            if (property.kind != editorKind)
            {
                return;
            }
            const std::wstring label = std::wstring(L"automation.transition.savedEditor.") + property.wideKey;
            if (property.valueKind == SavedTransitionValueKind::Boolean)
            {
                AddOptionalOnOffField(fields, property.key, label);
                return;
            }
            // Indexed by the numeric value of SavedTransitionValueKind, so the order must follow
            // that enum. EditorPayload has a parallel table, kSettingKinds, and a change to the
            // enum has to reach both.
            static constexpr const char* kTypes[] = {"number", "integer", "boolean", "text", "choice"};
            LocalControlCommandField& field =
                AddRequiredField(fields, property.key, label, kTypes[static_cast<std::uint32_t>(property.valueKind)]);
            field.required = false;
            field.minimum = property.minimum;
            field.maximum = property.maximum;
            if (property.valueKind == SavedTransitionValueKind::Text)
            {
                // A colour: "#" and up to eight hexadecimal digits.
                field.maxLength = 9;
            }
            // Blank entries are hidden from the form but keep their place in the property's
            // choices. EditorPayload sends the position in that full array, so with a blank at 0
            // the first visible option is sent as 1.
            for (std::wstring_view choice : property.choices)
            {
                if (!choice.empty())
                {
                    AppendChoice(field, choice, L"automation.transition.savedEditor.option.");
                }
            }
        });
}

// Offers sources of one type from the context's collection. A null requiredSetting skips the
// setting check; otherwise the named setting must be filled, so a source without its file or
// template does not appear.
void AppendSources(const FieldContext& context, LocalControlCommandField& field, std::uint32_t type,
                   const wchar_t* requiredSetting, bool textKind)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = view.sources[index];
        if (source.sourceType == type && ViewEquals(source.collectionId, context.collectionId) &&
            (requiredSetting == nullptr ||
             NonEmptyText(SavedTransitionSourceSetting(source, requiredSetting), textKind)))
        {
            field.options.push_back({ViewText(source.id), ViewText(source.name), {}});
        }
    }
}

// Builds the form for a read, create or update. Kind 0 stands for no fixed kind here, and the
// early returns matter: they keep fields meant for other kinds out of the form.
void EditorFields(FieldContext& context)
{
    const std::uint32_t id = context.commandId;
    const std::uint32_t kind = SavedTransitionEditorKind(id);
    const bool creates = CreatesSavedTransition(id);
    CommandFieldList& fields = context.fields;
    const std::wstring prefix = L"automation.transition.savedEditor.";
    if (!creates)
    {
        LocalControlCommandField& target =
            AddRequiredField(fields, "transitionId", L"automation.transition.savedEditor.transition", "choice");
        const OrvexRuntimeCoreDomainSnapshot& view = context.View();
        for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
        {
            const OrvexRuntimeCoreSavedSceneTransitionView& transition = view.savedSceneTransitions[index];
            // A typed editor offers transitions of its own kind, while kind 0 lets the active
            // transitions of the collection through whatever their kind.
            if (transition.isActive != 0 && ViewEquals(transition.collectionId, context.collectionId) &&
                (kind == 0 || transition.transitionKind == kind))
            {
                target.options.push_back({ViewText(transition.id), ViewText(transition.name), {}});
            }
        }
        if (id == ReadGet())
        {
            return;
        }
    }
    LocalControlCommandField& name = AddRequiredField(fields, "name", L"automation.transition.savedEditor.name", "text");
    name.required = creates;
    name.maxLength = 160;
    // The kind is asked for when a generic transition is created. A typed editor implies it, and
    // the update form does not offer to change it.
    if (kind == 0 && creates)
    {
        LocalControlCommandField& kinds = AddRequiredField(fields, "kind", L"automation.transition.savedEditor.kind", "choice");
        // These numbers are the positions that ChoiceIndex finds again from the choice text in
        // EditorPayload, so both sides must use SavedTransitionKindChoice.
        for (const std::uint32_t generic : {1u, 2u, 3u, 4u, 7u})
        {
            AppendChoice(kinds, SavedTransitionKindChoice(generic), prefix);
        }
    }
    // One sourceId field takes two types of source: videos with a file path stored as text, and
    // motion templates with a template id of whichever setting kind. The return comes before
    // durationMs, so this form has no duration field.
    if (kind == 6)
    {
        LocalControlCommandField& media =
            AddRequiredField(fields, "sourceId", L"automation.transition.savedEditor.stingerVideoSource", "choice");
        media.required = creates;
        AppendSources(context, media, kVideoSource, L"filePath", true);
        AppendSources(context, media, kMotionTemplateSource, L"templateId", false);
        AppendPropertyFields(fields, kind);
        return;
    }
    LocalControlCommandField& duration =
        AddOptionalField(fields, "durationMs", L"automation.transition.savedEditor.duration", "integer");
    duration.maximum = kind == 10 ? 30000 : 60000;
    if (kind == 0 || kind == 9)
    {
        LocalControlCommandField& direction = AddOptionalField(
            fields, "direction",
            kind == 0 ? L"automation.transition.savedEditor.direction" : L"automation.transition.savedEditor.shaderDirection",
            "choice");
        // Directions count from 1 to 4, the same numbering that ChoiceIndex returns for the
        // payload.
        for (std::uint32_t index = 1; index <= 4; ++index)
        {
            AppendChoice(direction, SavedTransitionDirectionChoice(index), prefix);
        }
    }
    if (kind == 0)
    {
        AddOptionalOnOffField(fields, "swipeIn", L"automation.transition.savedEditor.swipeIn");
        AddOptionalField(fields, "color", L"automation.transition.savedEditor.color", "text").maxLength = 9;
        LocalControlCommandField& point =
            AddOptionalField(fields, "switchPoint", L"automation.transition.savedEditor.switchPoint", "number");
        // The bounds keep the switch point strictly between 0 and 1, away from both ends of the
        // transition.
        point.minimum = 0.01;
        point.maximum = 0.99;
        return;
    }
    // There is no return in this block: the browser form goes on to the property fields at the
    // end, unlike the luma form below.
    if (kind == 10)
    {
        LocalControlCommandField& browser = AddRequiredField(
            fields, "sourceId", L"automation.transition.savedEditor.browserSource.WorkspaceCommandModel.WorkspaceControlFields",
            "choice");
        browser.required = creates;
        AppendSources(context, browser, kBrowserSource, nullptr, false);
    }
    if (kind == 8)
    {
        LocalControlCommandField& pattern =
            AddOptionalField(fields, "lumaPattern", L"automation.transition.savedEditor.lumaPattern", "choice");
        for (const wchar_t* key : kLumaPatterns)
        {
            AppendChoice(pattern, key, L"automation.transition.savedEditor.luma.");
        }
        // The image source is optional and offered whichever pattern is chosen, since the form is
        // built before a pattern is known.
        AppendSources(context,
                      AddOptionalField(fields, "sourceId", L"automation.transition.savedEditor.lumaImageSource", "choice"),
                      kImageSource, L"filePath", true);
        AddOptionalOnOffField(fields, "lumaInvert", L"automation.transition.savedEditor.lumaInvert");
        LocalControlCommandField& softness =
            AddOptionalField(fields, "lumaSoftnessPercent", L"automation.transition.savedEditor.lumaSoftness", "number");
        softness.maximum = 100;
        return;
    }
    AppendPropertyFields(fields, kind);
}

// Appends a setting of the parameter's value in the given kind; false for a value of
// another JSON type (the payload is then refused).
void AppendValue(PayloadBuilder& builder, std::string_view key, std::wstring_view name, std::uint32_t kind)
{
    const auto found = builder.parameters.find(key);
    if (found == builder.parameters.end())
    {
        return;
    }
    const Core::Security::JsonValue& value = found->second;
    // The record is appended before the JSON type is checked. A mismatch does not remove it but
    // calls MarkInvalid, and the method itself returns nothing, so callers learn of the failure
    // through the builder.
    OrvexRuntimeCoreSourceSettingArg& setting = builder.AppendSetting(name, kind);
    if (kind == 1)
    {
        const bool* boolean = value.Boolean();
        // Both branches of the conditional must have type void, hence the cast around the
        // assignment. The integer and text cases use the same form.
        boolean == nullptr ? builder.MarkInvalid() : void(setting.booleanValue = *boolean ? 1 : 0);
    }
    else if (kind == 2)
    {
        const std::int64_t* integer = value.Integer();
        integer == nullptr ? builder.MarkInvalid() : void(setting.int64Value = *integer);
    }
    else if (kind == 3)
    {
        // JSON may carry a whole number as an integer, so 1 is accepted for a fractional setting
        // and stored as 1.0.
        if (const double* number = value.Number())
        {
            setting.doubleValue = *number;
        }
        else if (const std::int64_t* integer = value.Integer())
        {
            setting.doubleValue = static_cast<double>(*integer);
        }
        else
        {
            builder.MarkInvalid();
        }
    }
    else
    {
        // Kinds other than 1, 2 and 3 are handled as text. The widened string is a temporary that
        // ends with this statement, so it goes through Store before the setting refers to it.
        value.String() == nullptr ? builder.MarkInvalid() : void(setting.textValue = builder.Store(Wide(*value.String())));
    }
}

// The index of the text among the entries from 1 on; none for no match.
template <typename Choice> std::optional<std::uint32_t> ChoiceIndex(const std::wstring& text, Choice choice)
{
    for (std::uint32_t index = 1; !choice(index).empty(); ++index)
    {
        if (choice(index) == text)
        {
            return index;
        }
    }
    return std::nullopt;
}

// Collects the parameters that were given as named setting records and counts them, so an edit
// without a change can be refused. The transition id and collection go into text slots and are not
// counted.
bool EditorPayload(PayloadBuilder& builder)
{
    const std::uint32_t kind = SavedTransitionEditorKind(builder.commandId);
    builder.SetText(1, builder.ReadText("transitionId"));
    builder.SetText(2, builder.collectionId);
    std::size_t count = 0;
    // An absent parameter produces no record, which keeps it distinct from one given as false, 0
    // or an empty text.
    const auto append = [&](std::string_view key, std::wstring_view name, std::uint32_t settingKind)
    {
        if (builder.Has(key))
        {
            AppendValue(builder, key, name, settingKind);
            ++count;
        }
    };
    append("name", L"name", 4);
    append("color", L"color", 4);
    // Kind and direction arrive as choice texts but are sent as integers, so they go through
    // ChoiceIndex instead of the append helper.
    const std::pair<const char*, std::wstring_view (*)(std::uint32_t) noexcept> choices[] = {
        {"kind", SavedTransitionKindChoice}, {"direction", SavedTransitionDirectionChoice}};
    for (const auto& [key, choice] : choices)
    {
        if (!builder.Has(key))
        {
            continue;
        }
        const std::optional<std::uint32_t> index = ChoiceIndex(builder.ReadText(key), choice);
        if (!index)
        {
            return builder.Refuse(kInvalidChoice);
        }
        // Widens the key character by character, which is enough because both keys are plain
        // ASCII.
        const std::string_view name(key);
        builder.AppendSetting(std::wstring(name.begin(), name.end()), 2).int64Value = *index;
        ++count;
    }
    // These settings are forwarded whenever present, without a look at the editor kind; the luma
    // settings below depend on it.
    append("durationMs", L"durationMs", 2);
    append("swipeIn", L"swipeIn", 1);
    append("switchPoint", L"switchPoint", 3);
    append("sourceId", L"sourceId", 4);
    if (kind == 8)
    {
        append("lumaPattern", L"lumaPattern", 4);
        append("lumaInvert", L"lumaInvert", 1);
        append("lumaSoftnessPercent", L"lumaSoftnessPercent", 3);
    }
    // The lambda cannot return from EditorPayload, so an unknown choice is noted here and refused
    // after the visit.
    bool valid = true;
    VisitSavedTransitionProperties(
        [&](const SavedTransitionProperty& property)
        {
            if (property.kind != kind || !builder.Has(property.key))
            {
                return;
            }
            // Same order as kTypes in AppendPropertyFields: number becomes 3, integer 2, boolean 1
            // and text 4. There is no fifth entry, so a choice must not reach this lookup, which
            // the test below ensures.
            static constexpr std::uint32_t kSettingKinds[] = {3, 2, 1, 4};
            if (property.valueKind != SavedTransitionValueKind::Choice)
            {
                append(property.key, property.wideKey, kSettingKinds[static_cast<std::uint32_t>(property.valueKind)]);
                return;
            }
            const std::wstring text = builder.ReadText(property.key);
            for (std::size_t index = 0; index < property.choices.size(); ++index)
            {
                // Without the check for empty text, an empty parameter would match a blank entry
                // and be sent as a valid index.
                if (!text.empty() && property.choices[index] == text)
                {
                    // Property choices are sent by zero-based position, so the entry at index 0 is
                    // sent as 0, whereas kind and direction count from 1.
                    builder.AppendSetting(property.wideKey, 2).int64Value = static_cast<std::int64_t>(index);
                    ++count;
                    return;
                }
            }
            valid = false;
        });
    // A create or update must carry at least one setting, while the read sends the transition id
    // and no settings. An unknown choice is refused for either.
    if (!valid || (count == 0 && builder.commandId != ReadGet()))
    {
        return builder.Refuse(kInvalidProperty);
    }
    return builder.Finish();
}

} // namespace

// False means the operation is not an editor command and no field was added; true means the form
// was built, even if its choice lists turned out empty.
bool SavedTransitionEditorFields(FieldContext& context)
{
    if (Operation(context.commandId) != 145)
    {
        return false;
    }
    EditorFields(context);
    return true;
}

// The empty optional marks a command of another family and differs from a held false, which would
// be the result of handling the command here.
std::optional<bool> SavedTransitionEditorPayload(PayloadBuilder& builder)
{
    if (Operation(builder.commandId) != 145)
    {
        return std::nullopt;
    }
    return EditorPayload(builder);
}

} // namespace Orvex::Native::Automation
