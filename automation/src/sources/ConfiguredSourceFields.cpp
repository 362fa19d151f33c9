/*
 * Builds the parameter form of a create, read or edit command for a source, as an ordered list of
 * fields whose choices come largely from a workspace snapshot. ConfiguredSourceCommandFields takes
 * the snapshot, classes the command, packs both into a FormContext and adds the target, create and
 * saved-source fields before the settings of the kind. The Append helpers share that context and
 * write straight into its field list, so the order of calls is the order of the form. For a
 * collection that is not active the fields are still listed, but the snapshot adds no options to
 * them.
 */
#include "automation/src/sources/ConfiguredSourceFields.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/sources/CaptureTargets.h"
#include "automation/src/sources/SourceVocabulary.h"
#include "automation/src/sources/TransitionSoundChoices.h"

#include "automation/src/CommandRegistry.h"

#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

// Decides the frame of the form: Create asks for a scene, layout and name, Read stops after the
// source, and Edit goes on to the settings.
enum class CommandClass
{
    Create,
    Read,
    Edit,
};

// Operations 35 and 37 create and 181 reads; every other number counts as an edit. An operation
// without a branch here therefore gets the edit form.
CommandClass ClassOf(std::uint32_t commandId) noexcept
{
    const std::uint32_t operation = Operation(commandId);
    if (operation == 35 || operation == 37)
    {
        return CommandClass::Create;
    }
    return operation == 181 ? CommandClass::Read : CommandClass::Edit;
}

// Adds the field through AddRequiredField and then overwrites its required flag, so a field is
// optional unless the caller says otherwise. Callers finish with the returned reference before
// they add the next field, which keeps them right even if the list moves its entries as it grows.
LocalControlCommandField& AddField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                   std::string type, bool required = false)
{
    LocalControlCommandField& field = AddRequiredField(fields, std::move(key), labelKey, std::move(type));
    field.required = required;
    return field;
}

// What the Append helpers share during one call of ConfiguredSourceCommandFields. The references
// and the collection id are borrowed from that call, so a FormContext must not outlive it.
struct FormContext
{
    CommandRegistry& registry;
    CommandFieldList& fields;
    const OrvexRuntimeCoreDomainSnapshot& snapshot;
    std::wstring_view collectionId;
    bool active;
    bool create;
    std::optional<SourceType> type;
};

// Offers each source that is available in the active collection and passes the accept test, with
// its id as the value and its name as the label. The availability check runs first, so accept need
// not repeat it. An inactive form returns early and leaves the options as they were.
template <typename Accept>
void AppendSources(const FormContext& form, LocalControlCommandField& field, Accept&& accept)
{
    if (!form.active)
    {
        return;
    }
    for (std::uint64_t index = 0; index < form.snapshot.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = form.snapshot.sources[index];
        if (source.availableInActiveCollection != 0 && accept(source))
        {
            field.options.push_back({ViewText(source.id), ViewText(source.name), {}});
        }
    }
}

// Labels come from one of three places: the text itself when the choice has plain labels, the
// option's value when its label is empty, and otherwise the message that the label names as a key.
void AppendChoice(CommandFieldList& fields, const ChoiceSetting& choice)
{
    LocalControlCommandField& field = AddField(fields, choice.key, choice.labelKey, "choice");
    for (const ChoiceOption& option : choice.options)
    {
        std::wstring label;
        if (choice.plainLabels)
        {
            label = option.label;
        }
        else if (option.label.empty())
        {
            label = option.value;
        }
        else
        {
            label = AutomationUiMessage(option.label);
        }
        field.options.push_back({std::wstring(option.value), std::move(label), {}});
    }
}

// Turns one setting of the vocabulary into a field whose type and range follow the member's kind.
// The create flag matters only for the colour of a solid; the other scalars are optional in both
// forms.
void AppendScalar(CommandFieldList& fields, SourceType type, const SettingMember& member, bool create, bool mapKey)
{
    // With mapKey set, the field takes the name that ConfiguredSourceScalarField gives: slide_time
    // of a slide show is listed as slideTimeMilliseconds. The result is a view, so it is copied
    // into a string before use.
    const std::string key(mapKey ? ConfiguredSourceScalarField(type, member.key) : std::string_view(member.key));
    // A solid's colour is entered as text. Nine characters hold a # and eight hex digits, the form
    // that FormatSourceArgb writes. The test stands before the switch so that the member's own
    // kind cannot pick another field type.
    if (type == SourceType::Solid && key == "color")
    {
        LocalControlCommandField& field = AddField(fields, key, member.labelKey, "text", create);
        field.maxLength = 9;
        field.maximum = member.maximum;
        return;
    }
    // There is no default branch, so a member kind without a case here would add no field.
    switch (member.kind)
    {
    case MemberKind::Boolean:
    {
        LocalControlCommandField& field = AddField(fields, key, member.labelKey, "boolean");
        field.maximum = 1;
        field.options = BooleanOptions();
        return;
    }
    case MemberKind::Unsigned:
    case MemberKind::Signed:
    case MemberKind::Real:
    {
        LocalControlCommandField& field =
            AddField(fields, key, member.labelKey, member.kind == MemberKind::Real ? "number" : "integer");
        field.minimum = member.minimum;
        field.maximum = member.maximum;
        return;
    }
    }
}

// Adds the saved transitions after whatever options the field already holds, so fixed choices stay
// at the top of the list.
void AppendContentTransitions(const FormContext& form, LocalControlCommandField& field)
{
    if (!form.active)
    {
        return;
    }
    for (std::uint64_t index = 0; index < form.snapshot.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& transition = form.snapshot.savedSceneTransitions[index];
        if (ContentTransitionAvailable(transition, form.collectionId))
        {
            field.options.push_back({ViewText(transition.id), ViewText(transition.name), {}});
        }
    }
}

// The empty value is allowed and listed before anything is read, so the field can always be
// answered with no sound, even when the collection is inactive or the sounds cannot be read.
void AppendTransitionSounds(const FormContext& form, LocalControlCommandField& field, std::wstring_view noneKey)
{
    field.allowEmpty = true;
    field.options.push_back({L"", AutomationUiMessage(noneKey), {}});
    Core::Security::JsonValue choices;
    // The active test comes first, so the runtime is not asked for sounds on behalf of an inactive
    // collection.
    if (form.active && ReadTransitionSoundChoices(form.registry.Runtime(), ORVEX_RUNTIME_TRANSITION_SOUND_PROGRAM,
                                                  std::wstring(form.collectionId), choices))
    {
        AppendTransitionSoundChoices(field, choices, "sounds");
    }
}

// Lists the saved slide show to take the playlist from, the saved image to add, the item order and
// then the fixed choices. All of them are optional, on create as well as on edit.
void AppendSlideShowFields(const FormContext& form)
{
    LocalControlCommandField& playlist = AddField(form.fields, "imageSlideShowSourceId",
                                                  L"automation.sourceImageSlideShow.playlistSource", "choice");
    AppendSources(form, playlist, [](const OrvexRuntimeCoreSourceView& source)
                  { return source.sourceType == Value(SourceType::ImageSlideShow); });
    LocalControlCommandField& image =
        AddField(form.fields, "imageSourceId", L"automation.sourceImageSlideShow.addImage", "choice");
    // An image source is offered only when it has a file path, because an image without one would
    // have nothing to add to the show.
    AppendSources(form, image,
                  [](const OrvexRuntimeCoreSourceView& source)
                  {
                      return source.sourceType == Value(SourceType::Image) &&
                             !ConfiguredSourceAssetPath(SettingsOf(source), L"filePath").empty();
                  });
    // The order may be empty, holds up to 4096 entries and may name the same entry more than once,
    // which is why uniqueItems is switched off.
    LocalControlCommandField& order =
        AddField(form.fields, "itemOrder", L"automation.sourceImageSlideShow.itemOrder", "array");
    order.allowEmpty = true;
    order.maxLength = 4;
    order.maxItems = 4096;
    order.uniqueItems = false;
    for (const SlideShowChoice& choice : SlideShowChoices())
    {
        LocalControlCommandField& field = AddField(form.fields, choice.parameter, choice.labelKey, "choice");
        for (const ChoiceOption& option : choice.options)
        {
            field.options.push_back({std::wstring(option.value), AutomationUiMessage(option.label), {}});
        }
        // Two of the choices also depend on the workspace. They are told apart by the stored
        // setting key, not by the parameter name, and their saved transitions or sounds follow the
        // fixed options added above.
        if (choice.settingKey == L"transition")
        {
            AppendContentTransitions(form, field);
        }
        else if (choice.settingKey == L"contentTransitionSound")
        {
            AppendTransitionSounds(form, field, L"automation.sourceImageSlideShow.noSound");
        }
    }
}

// Adds the group, transition and sound references of a dynamic media source, and its box size on
// create. The remaining choices of this kind are added by AppendVocabulary, after the scalar
// members.
void AppendDynamicMediaFields(const FormContext& form)
{
    LocalControlCommandField& group =
        AddField(form.fields, "dynamicSourceGroupId", L"automation.sourceDynamicMedia.group", "choice");
    if (form.active)
    {
        for (std::uint64_t index = 0; index < form.snapshot.dynamicSourceGroupCount; ++index)
        {
            const OrvexRuntimeCoreDynamicSourceGroupView& row = form.snapshot.dynamicSourceGroups[index];
            // The snapshot can hold groups of other collections, so each row is matched by its own
            // collection id.
            if (ViewEquals(row.collectionId, form.collectionId))
            {
                group.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    AppendContentTransitions(
        form, AddField(form.fields, "transitionId", L"automation.sourceDynamicMedia.transition", "choice"));
    AppendTransitionSounds(form,
                           AddField(form.fields, "transitionSoundId", L"automation.sourceDynamicMedia.sound", "choice"),
                           L"automation.sourceDynamicMedia.noSound");
    // The box size can be given only while creating; an edit form has no such fields. Each edge is
    // optional and runs from 1 to 8192.
    if (form.create)
    {
        // std::pair deduces plain pointers from the literals, which gives both rows the same type
        // although their texts differ in length; the braced list needs that.
        for (const auto& [key, label] :
             {std::pair{"boxWidth", L"automation.sourceDynamicMedia.boxWidth.WorkspaceCommandModel.AppendDynamicMediaFields"},
              std::pair{"boxHeight",
                        L"automation.sourceDynamicMedia.boxHeight.WorkspaceCommandModel.AppendDynamicMediaFields"}})
        {
            LocalControlCommandField& edge = AddField(form.fields, key, label, "integer");
            edge.minimum = 1;
            edge.maximum = 8192;
        }
    }
}

// Walks the text settings of a live chat source and picks the options by setting key. The template
// and direction rows leave the loop early, before the line that permits an empty value; for
// layout, broadcast and platform the empty value stands for all of them.
void AppendLiveChatFields(const FormContext& form)
{
    for (const LiveChatTextField& row : LiveChatTextFields())
    {
        // The search text is the one free entry; each other row is a choice, even if no branch
        // below gives it options.
        const bool search = row.settingKey == L"chat.searchText";
        LocalControlCommandField& field = AddField(form.fields, row.parameter, row.labelKey, search ? "text" : "choice");
        field.maxLength = 1024;
        if (row.settingKey == L"templateId")
        {
            AppendLiveChatTemplateChoices(form.registry, field, form.active);
            continue;
        }
        if (row.settingKey == L"chat.direction")
        {
            for (const std::wstring_view direction : LiveChatDirections())
            {
                // The label key is made from the direction itself, so a new entry in
                // LiveChatDirections needs a message whose key ends in that word.
                field.options.push_back(
                    {std::wstring(direction),
                     AutomationUiMessage(L"liveChat.properties.direction." + std::wstring(direction)), {}});
            }
            continue;
        }
        field.allowEmpty = true;
        if (row.settingKey == L"chat.layoutId")
        {
            field.options.push_back({L"", AutomationUiMessage(L"liveChat.properties.allLayouts"), {}});
            if (form.active)
            {
                AppendCollectionLayouts(field, form.snapshot, form.collectionId);
            }
        }
        else if (row.settingKey == L"chat.broadcastId")
        {
            field.options.push_back({L"", AutomationUiMessage(L"liveChat.properties.allBroadcasts"), {}});
            // The active flag is part of the loop condition, so an inactive form offers just the
            // entry for all broadcasts.
            for (std::uint64_t index = 0; form.active && index < form.snapshot.outputProfileCount; ++index)
            {
                const OrvexRuntimeCoreOutputProfileView& profile = form.snapshot.outputProfiles[index];
                if (LiveChatBroadcastAvailable(profile, form.collectionId))
                {
                    field.options.push_back({ViewText(profile.id), ViewText(profile.name), {}});
                }
            }
        }
        else if (row.settingKey == L"chat.platformName")
        {
            field.options.push_back({L"", AutomationUiMessage(L"liveChat.properties.allPlatforms"), {}});
            for (const std::wstring_view platform : LiveChatPlatforms())
            {
                field.options.push_back({std::wstring(platform), std::wstring(platform), {}});
            }
        }
    }
}

// Adds the settings of one kind in a fixed order: references to saved sources, choices, special
// fields, scalars, text members and last the fields that only some kinds have. Moving a block
// moves its fields in the form.
void AppendVocabulary(const FormContext& form, const SourceVocabulary& vocabulary)
{
    if (vocabulary.type == SourceType::Browser)
    {
        LocalControlCommandField& page = AddField(form.fields, kBrowserPageSourceField,
                                                  L"automation.transition.savedEditor.browserSource", "choice",
                                                  form.create);
        // A browser source counts only if it yields an address. One that is switched to a local
        // file but has no path is left out, even if it also stores a url.
        AppendSources(form, page,
                      [](const OrvexRuntimeCoreSourceView& source)
                      {
                          return source.sourceType == Value(SourceType::Browser) &&
                                 !ConfiguredBrowserSourceAddress(SettingsOf(source)).empty();
                      });
    }
    if (vocabulary.type == SourceType::LiveChatSource)
    {
        AppendLiveChatFields(form);
    }
    // The flag choicesLast picks one of two places for the same choices, here or after the scalar
    // members. The two tests are opposites, so the choices are added exactly once.
    if (!vocabulary.choicesLast)
    {
        for (const ChoiceSetting& choice : vocabulary.choices)
        {
            AppendChoice(form.fields, choice);
        }
    }
    if (vocabulary.audioInputReference)
    {
        // CaptureTargetSourceField uses this same name for the audio input kind itself. Setting
        // audioInputReference on that kind would put two fields of one name into the form.
        LocalControlCommandField& field =
            AddField(form.fields, "audioInputSourceId", L"automation.sourceCamera.audioInput", "choice");
        AppendSources(form, field, [](const OrvexRuntimeCoreSourceView& source)
                      { return source.sourceType == Value(SourceType::AudioInput); });
    }
    if (vocabulary.type == SourceType::ImageSlideShow)
    {
        AppendSlideShowFields(form);
    }
    if (vocabulary.type == SourceType::DynamicMedia)
    {
        AppendDynamicMediaFields(form);
    }
    for (const SettingMember& member : vocabulary.members)
    {
        AppendScalar(form.fields, vocabulary.type, member, form.create, true);
    }
    if (vocabulary.choicesLast)
    {
        for (const ChoiceSetting& choice : vocabulary.choices)
        {
            AppendChoice(form.fields, choice);
        }
    }
    // These choices come on top of the ones in the vocabulary, and follow them wherever
    // choicesLast put those.
    if (vocabulary.type == SourceType::DynamicMedia)
    {
        for (const ChoiceSetting& choice : DynamicMediaChoices())
        {
            AppendChoice(form.fields, choice);
        }
    }
    for (const TextMember& member : TextSourceMembers(vocabulary.type))
    {
        // An empty span means the member has no fixed values and is entered as free text;
        // otherwise the values become both the options and their labels.
        const std::span<const std::wstring_view> choices = TextSourceChoices(member.key);
        LocalControlCommandField& field =
            AddField(form.fields, member.parameter, member.labelKey, choices.empty() ? "text" : "choice");
        field.maxLength = member.maxLength;
        // Only the text itself may be emptied; the other text members do not get this permission.
        field.allowEmpty = std::string_view(member.key) == "text";
        // The first option has an empty value. On create it is labelled as the default, on edit as
        // keeping the stored value. The gradient type and the zoom anchor below follow the same
        // pattern.
        if (!choices.empty())
        {
            field.options.push_back(
                {L"",
                 AutomationUiMessage(form.create
                                         ? L"automation.autoSwitcher.defaultValue"
                                         : L"automation.autoSwitcher.keepValue.WorkspaceCommandModel.ConfiguredSourceCommandFields"),
                 {}});
            for (const std::wstring_view choice : choices)
            {
                field.options.push_back({std::wstring(choice), std::wstring(choice), {}});
            }
        }
    }
    if (vocabulary.type == SourceType::Gradient)
    {
        LocalControlCommandField& kind = AddField(form.fields, "gradientType", L"text.7d0b4b83235ff18c", "choice");
        kind.options.push_back(
            {L"",
             AutomationUiMessage(
                 form.create ? L"automation.autoSwitcher.defaultValue.WorkspaceCommandModel.ConfiguredSourceCommandFields2"
                             : L"automation.autoSwitcher.keepValue.WorkspaceCommandModel.ConfiguredSourceCommandFields3"),
             {}});
        for (const std::wstring_view name : GradientKindNames())
        {
            kind.options.push_back({std::wstring(name), std::wstring(name), {}});
        }
        // A gradient takes at most 16 stops. Equal stops are allowed, so uniqueItems is off.
        LocalControlCommandField& stops = AddField(form.fields, "stops", L"automation.gradient.stops", "array");
        stops.allowEmpty = true;
        stops.maxLength = 48;
        stops.maxItems = 16;
        stops.uniqueItems = false;
    }
    if (vocabulary.type == SourceType::SceneZoom)
    {
        LocalControlCommandField& anchor = AddField(form.fields, "anchor", SceneZoomAnchorChoice().labelKey, "choice");
        anchor.options.push_back(
            {L"",
             AutomationUiMessage(
                 form.create ? L"automation.autoSwitcher.defaultValue.WorkspaceCommandModel.ConfiguredSourceCommandFields"
                             : L"automation.autoSwitcher.keepValue.WorkspaceCommandModel.ConfiguredSourceCommandFields2"),
             {}});
        for (const ChoiceOption& option : SceneZoomAnchorChoice().options)
        {
            anchor.options.push_back({std::wstring(option.value), AutomationUiMessage(option.label), {}});
        }
    }
    // Offered on edit only, where a stored source is there to act on.
    if (vocabulary.regenerateLink && !form.create)
    {
        LocalControlCommandField& field =
            AddField(form.fields, "regenerateLink", L"automation.sourceRemote.regenerateLink", "boolean");
        field.options = BooleanOptions();
    }
}

// The kind is checked first, so the two target tests run for network inputs only. A saved source
// needs a configured target that can also be reused.
bool ReusableNetworkTarget(const OrvexRuntimeCoreSourceView& source)
{
    const auto type = static_cast<SourceType>(source.sourceType);
    return IsNetworkInput(type) && HasConfiguredCaptureTarget(type, SettingsOf(source)) &&
           InputTargetCanBeReused(type, SettingsOf(source));
}

// The form for a command without a type. One saved network input, of whichever protocol, supplies
// the target and is required on create; the common members and the RTSP transport follow.
void AppendNetworkInputForm(const FormContext& form)
{
    LocalControlCommandField& target = AddField(form.fields, "networkInputSourceId",
                                                L"automation.sourceNetworkInput.savedTarget", "choice", form.create);
    AppendSources(form, target, ReusableNetworkTarget);
    for (const SettingMember& member : NetworkInputMembers())
    {
        // HttpInput stands for all protocols here. With mapKey off, the type serves only to rule
        // out the solid colour case, so the protocol does not change the fields.
        AppendScalar(form.fields, SourceType::HttpInput, member, form.create, false);
    }
    AppendChoice(form.fields, RtspTransportChoice());
}

} // namespace

// Checks the collection id on the row itself, since the snapshot may carry transitions of several
// collections.
bool ContentTransitionAvailable(const OrvexRuntimeCoreSavedSceneTransitionView& transition,
                                std::wstring_view collectionId) noexcept
{
    return transition.isActive != 0 && transition.transitionKind != 6 &&
           ViewEquals(transition.collectionId, collectionId);
}

// The account id alone marks a broadcast, so a profile with an empty one is refused even inside
// the right collection.
bool LiveChatBroadcastAvailable(const OrvexRuntimeCoreOutputProfileView& profile,
                                std::wstring_view collectionId) noexcept
{
    return ViewEquals(profile.collectionId, collectionId) && !ViewEmpty(profile.broadcastAccountId);
}

// The local file wins when its flag is stored as a boolean and is on. Its path is then returned
// even if empty, without falling back to the url.
std::wstring ConfiguredBrowserSourceAddress(SourceSettings settings)
{
    const OrvexRuntimeCoreSourceSettingView* local = FindSourceField(settings, L"localFile");
    if (local != nullptr && local->kind == 1 && local->booleanValue != 0)
    {
        return SettingText(settings, L"localFilePath");
    }
    // The default page applies only when there is no url record. A record that is present but
    // empty, or not text, gives an empty address instead.
    if (FindSourceField(settings, L"url") == nullptr)
    {
        return std::wstring(kBrowserDefaultUrl);
    }
    return SettingText(settings, L"url");
}

bool ReadsMotionTemplate(SourceType type) noexcept
{
    return type == SourceType::MotionTemplate || type == SourceType::DynamicCameraGrid ||
           type == SourceType::PlatformChat || type == SourceType::Subtitle || type == SourceType::Widget;
}

// Every exit returns the same local list, which the helpers have filled through form. The steps
// run from the frame to the kind's own settings, and read commands and untyped commands leave
// early.
CommandFieldList ConfiguredSourceCommandFields(CommandRegistry& registry, std::uint32_t commandId,
                                               std::optional<SourceType> type, std::wstring_view collectionId)
{
    // Held until the function returns, because form and its helpers borrow from it. Taking it once
    // also means that the options read from it describe a single state of the workspace.
    const Snapshot snapshot(registry);
    CommandFieldList fields;
    const CommandClass commandClass = ClassOf(commandId);
    // The members are set by position. The two flags stand side by side and have the same type, so
    // swapping them would still compile.
    const FormContext form{registry, fields, snapshot.View(), collectionId,
                           SourceCommandCollectionActive(snapshot.View(), collectionId),
                           commandClass == CommandClass::Create, type};

    // The target comes first in each form: the scene to add to on create, the source to act on for
    // read and edit.
    LocalControlCommandField& first =
        form.create
            ? AddRequiredField(fields, "sceneId", L"assistant.workspace.scene", "choice")
            : AddRequiredField(fields, "sourceId",
                               L"assistant.workspace.source.WorkspaceCommandModel.ConfiguredSourceCommandFields",
                               "choice");
    if (form.active && form.create)
    {
        for (std::uint64_t index = 0; index < form.snapshot.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& scene = form.snapshot.scenes[index];
            // Hidden scenes are not offered as targets, nor are scenes that cannot be activated in
            // this collection.
            if (scene.isHidden == 0 && SceneCanActivate(scene, collectionId))
            {
                first.options.push_back({ViewText(scene.id), ViewText(scene.name), {}});
            }
        }
    }
    else if (!form.create)
    {
        // With a type, only sources of that kind are listed. Without one, a source of any network
        // protocol will do.
        AppendSources(form, first,
                      [&](const OrvexRuntimeCoreSourceView& source)
                      {
                          return type ? source.sourceType == Value(*type)
                                      : IsNetworkInput(static_cast<SourceType>(source.sourceType));
                      });
    }
    // Reading needs nothing but the source, so the form ends here.
    if (commandClass == CommandClass::Read)
    {
        return fields;
    }
    if (form.create)
    {
        LocalControlCommandField& layout = AddRequiredField(fields, "layoutId", L"assistant.workspace.layout", "choice");
        if (form.active)
        {
            AppendCollectionLayouts(layout, form.snapshot, collectionId);
        }
        AddRequiredField(fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.ConfiguredSourceCommandFields",
                         "text")
            .maxLength = 512;
        // Left out, the flag counts as true, so the field can stay optional.
        LocalControlCommandField& visible = AddField(fields, "visible", L"automation.sourceAttach.visible", "boolean");
        visible.defaultValue = L"true";
        visible.options = BooleanOptions();
    }
    // Must stay ahead of the code below, which reads the type without checking again that there is
    // one.
    if (!type)
    {
        AppendNetworkInputForm(form);
        return fields;
    }
    // For kinds drawn from a file, the file is taken from a saved source of the same kind. Sources
    // with an empty path are not offered, since they have no file to pass on.
    if (const ConfiguredSourceAsset* asset = ConfiguredSourceAssetFor(*type))
    {
        LocalControlCommandField& saved =
            AddField(fields, asset->referenceField, asset->savedMessageKey, "choice", form.create);
        // An edit may leave the file alone, so the empty value is offered as keeping it. A create
        // form has nothing to keep and requires the field instead.
        if (!form.create)
        {
            saved.options.push_back({L"", AutomationUiMessage(L"automation.autoSwitcher.keepValue"), {}});
        }
        AppendSources(form, saved,
                      [&](const OrvexRuntimeCoreSourceView& source)
                      {
                          return source.sourceType == Value(*type) &&
                                 !ConfiguredSourceAssetPath(SettingsOf(source), asset->fileSetting).empty();
                      });
    }
    // Capture kinds reuse the target of a saved source in the same way. The target must be both
    // configured and reusable, and the field is required on create.
    if (IsCaptureSource(*type))
    {
        LocalControlCommandField& saved = AddField(fields, std::string(CaptureTargetSourceField(*type)),
                                                   L"automation.sourceCapture.savedTarget", "choice", form.create);
        AppendSources(form, saved,
                      [&](const OrvexRuntimeCoreSourceView& source)
                      {
                          return source.sourceType == Value(*type) &&
                                 HasConfiguredCaptureTarget(*type, SettingsOf(source)) &&
                                 InputTargetCanBeReused(*type, SettingsOf(source));
                      });
    }
    // The camera grid's guest info template follows its layout settings; the other
    // template-drawn kinds name their template before any setting.
    const bool templateFirst = ReadsMotionTemplate(*type) && *type != SourceType::DynamicCameraGrid;
    if (templateFirst)
    {
        AppendMotionSourceFields(registry, fields, *type, form.active, form.create);
    }
    // A kind without a vocabulary is not an error; it simply adds no settings at this step.
    if (const SourceVocabulary* vocabulary = FindSourceVocabulary(*type))
    {
        AppendVocabulary(form, *vocabulary);
    }
    if (*type == SourceType::DynamicCameraGrid)
    {
        AppendMotionSourceFields(registry, fields, *type, form.active, form.create);
    }
    return fields;
}

} // namespace Orvex::Native::Automation
