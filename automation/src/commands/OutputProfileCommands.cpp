// Output profiles: creation of the eleven kinds, edits of the common details and of
// each sender's options, recording, broadcast and marking toggles, audio tracks, the
// render selection, and the layout's profile selection and reads.

#include "automation/src/commands/OutputProfileCommands.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/OutputDirectSettings.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include "orvex/runtime/audio.h"
#include "orvex/runtime/source_discovery.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

// Ids resolved from command names. Field and payload code compares against them because several
// commands can share one operation number, and a new command needs an entry here before it can be
// given a form of its own.
struct OutputIds
{
    std::uint32_t create = CommandIdOf(L"output.profile.create");
    std::uint32_t broadcastCreate = CommandIdOf(L"output.profile.broadcast.create");
    std::uint32_t edit = CommandIdOf(L"output.profile.edit");
    std::uint32_t remove = CommandIdOf(L"output.profile.delete");
    std::uint32_t renderGet = CommandIdOf(L"output.profile.render.get");
    std::uint32_t transportGet = CommandIdOf(L"output.profile.transport.get");
    std::uint32_t audioTracksGet = CommandIdOf(L"output.profile.audioTracks.get");
    std::uint32_t list = CommandIdOf(L"output.profile.list");
    std::uint32_t status = CommandIdOf(L"output.status.get");
    std::uint32_t selection = CommandIdOf(L"output.profile.selection.set");
    std::uint32_t ndi = CommandIdOf(L"output.profile.ndi.set");
    std::uint32_t monitor = CommandIdOf(L"output.profile.monitor.set");
    std::uint32_t deckLink = CommandIdOf(L"output.profile.deckLink.set");
    std::uint32_t deckLinkDevices = CommandIdOf(L"output.profile.deckLink.devices.get");
    std::uint32_t zadoRud = CommandIdOf(L"output.profile.zadoRud.set");
    std::uint32_t recording = CommandIdOf(L"output.profile.recording.set");
    std::uint32_t broadcastOptions = CommandIdOf(L"output.profile.broadcast.options.set");
    std::uint32_t marking = CommandIdOf(L"output.profile.marking.set");
    std::uint32_t trackAdd = CommandIdOf(L"output.profile.audioTrack.add");
    std::uint32_t trackSet = CommandIdOf(L"output.profile.audioTrack.set");
    std::uint32_t trackRemove = CommandIdOf(L"output.profile.audioTrack.remove");
    std::uint32_t renderSet = CommandIdOf(L"output.profile.render.set");
    std::uint32_t mpegTs = CommandIdOf(L"output.profile.mpegTs.set");
    std::uint32_t srt = CommandIdOf(L"output.profile.srt.set");
    std::uint32_t rist = CommandIdOf(L"output.profile.rist.set");
    std::uint32_t rtmp = CommandIdOf(L"output.profile.rtmp.set");
};

const OutputIds& Ids()
{
    // Built on first use, so the name lookups run once and each later call only returns the
    // reference.
    static const OutputIds ids;
    return ids;
}

// One row ties together the number sent in the payload, the text a parameter carries and the
// message key of its label.
struct OutputProfileChoice
{
    std::uint32_t value;
    const wchar_t* text;
    const wchar_t* labelKey;
};

// The order is that of the form, not of the numbers, and 7 is not among them. zadoRud has the
// value 1, which broadcast creation also uses without consulting this table; ProfileAccepted
// separates the two by streaming protocol.
constexpr OutputProfileChoice kOutputCreationKinds[] = {
    {2, L"recording", L"automation.output.profile.create.recording"},
    {1, L"zadoRud", L"automation.output.profile.create.zadoRud"},
    {3, L"monitor", L"automation.output.profile.create.monitor"},
    {5, L"ndi", L"automation.output.profile.create.ndi"},
    {8, L"omt", L"automation.output.profile.create.omt"},
    {6, L"deckLink", L"automation.output.profile.create.deckLink"},
    {4, L"srt", L"automation.output.profile.create.srt"},
    {9, L"rist", L"automation.output.profile.create.rist"},
    {10, L"udpMpegTs", L"automation.output.profile.create.udp"},
    {11, L"tcpMpegTs", L"automation.output.profile.create.tcp"},
    {12, L"rtpMpegTs", L"automation.output.profile.create.rtp"},
};

// Values 3 and 4 are special: CreationPayload and EditPayload demand a sceneId with 3 and a
// sourceId with 4, and refuse either id with another feed. The numbers skip 5.
constexpr OutputProfileChoice kOutputFeeds[] = {
    {1, L"program", L"option.90920d93e2c7e632"},        {2, L"preview", L"option.324b134f57c70c72"},
    {3, L"scene", L"option.477e5af2fd7e4472"},          {4, L"source", L"option.0e570ca6fabe24f9"},
    {6, L"replayChannelA", L"option.452a3822b478735f"}, {7, L"replayChannelB", L"option.e000c9aaa2b80824"},
};

constexpr OutputProfileChoice kOutputTransportModes[] = {
    {1, L"caller", L"automation.output.profile.create.caller"},
    {2, L"listener", L"automation.output.profile.create.listener"},
    {3, L"rendezvous", L"automation.output.profile.create.rendezvous"},
};

template <std::size_t N> const OutputProfileChoice* Lookup(const OutputProfileChoice (&rows)[N], std::wstring_view text)
{
    // Matches the whole text and its case. Null covers both empty and unknown text, and each
    // caller decides whether that is an error, as for the creation kind, or a default, as for the
    // feed.
    const auto found = std::find_if(std::begin(rows), std::end(rows),
                                    [&](const OutputProfileChoice& row) { return text == row.text; });
    return found == std::end(rows) ? nullptr : found;
}

template <std::size_t N> void AppendChoices(LocalControlCommandField& field, const OutputProfileChoice (&rows)[N])
{
    for (const OutputProfileChoice& row : rows)
    {
        // The label is translated when the form is built, while the value stays the fixed text
        // that Lookup expects back.
        field.options.push_back({row.text, AutomationUiMessage(row.labelKey), {}});
    }
}

struct KeyedChoice
{
    const wchar_t* value;
    const wchar_t* labelKey;
};

// Only the label goes through the message table. The value is sent back as it stands, so changing
// one changes what the payload code has to recognise.
void AppendKeyedChoices(LocalControlCommandField& field, std::initializer_list<KeyedChoice> choices)
{
    for (const KeyedChoice& choice : choices)
    {
        field.options.push_back({choice.value, AutomationUiMessage(choice.labelKey), {}});
    }
}

// Choices whose label is the value itself.
void AppendPlainChoices(LocalControlCommandField& field, std::initializer_list<const wchar_t*> values)
{
    for (const wchar_t* value : values)
    {
        field.options.push_back({value, value, {}});
    }
}

LocalControlCommandField& AddText(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                  std::size_t maxLength, bool required = false)
{
    // Starts as an optional field and is adjusted. The returned reference lets the caller set
    // allowEmpty in the same statement, before another field is added to the list.
    LocalControlCommandField& field = AddOptionalField(fields, std::move(key), labelKey, "text");
    field.required = required;
    field.maxLength = maxLength;
    return field;
}

LocalControlCommandField& AddInteger(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                     double minimum, double maximum)
{
    // Bounds are doubles, which represent the 32-bit limits used here exactly, including
    // 4294967295 and -2147483648.
    LocalControlCommandField& field = AddOptionalField(fields, std::move(key), labelKey, "integer");
    field.minimum = minimum;
    field.maximum = maximum;
    return field;
}

bool HasNul(std::wstring_view text) noexcept
{
    // JSON text can contain U+0000, and a reader that stops at the first NUL would see less than
    // was given.
    return text.find(L'\0') != std::wstring_view::npos;
}

// A present JSON integer, 64 bits wide.
std::optional<std::int64_t> JsonInteger(const PayloadBuilder& builder, std::string_view key)
{
    const auto found = builder.parameters.find(key);
    if (found == builder.parameters.end())
    {
        return std::nullopt;
    }
    // Absent and wrongly typed values both give an empty optional. DeckLinkPayload tells them
    // apart by asking Has as well.
    const std::int64_t* integer = found->second.Integer();
    return integer == nullptr ? std::nullopt : std::optional<std::int64_t>(*integer);
}

std::wstring Lower(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& character : lower)
    {
        // Works one character at a time in the current C locale, which is enough for comparing
        // provider subtypes, its only use here.
        character = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(character)));
    }
    return lower;
}

// --- Profile choice -------------------------------------------------------------

bool ProfileAccepted(std::uint32_t commandId, const OrvexRuntimeCoreOutputProfileView& profile)
{
    const OutputIds& ids = Ids();
    // Transport commands are decided first and by the public matching rule, so the choices in
    // their form follow the same rule as other callers of it.
    if (const std::uint32_t family = OutputTransportCommandFamily(commandId))
    {
        return OutputTransportMatchesProfile(family, profile.kind, profile.streamingProtocol);
    }
    if (commandId == ids.ndi)
    {
        return profile.kind == 5;
    }
    if (commandId == ids.recording)
    {
        return profile.kind == 2;
    }
    if (commandId == ids.zadoRud)
    {
        // Kind 1 covers other streams too, so the protocol has to match as well.
        return profile.kind == 1 && profile.streamingProtocol == 5;
    }
    if (commandId == ids.deckLink)
    {
        return profile.kind == 6;
    }
    if (commandId == ids.broadcastOptions)
    {
        return profile.kind == 1;
    }
    if (commandId == ids.monitor)
    {
        return profile.kind == 3;
    }
    if (commandId == ids.trackAdd || commandId == ids.trackSet || commandId == ids.trackRemove)
    {
        // Track commands depend on whether the profile carries audio and not on its kind, so a
        // profile created with includeAudio off is not offered.
        return profile.includeAudio != 0;
    }
    if (commandId == ids.marking)
    {
        return profile.kind == 1 || profile.kind == 2;
    }
    // The remaining commands, such as edit and delete, take a profile of any kind.
    return true;
}

void AppendProfiles(const FieldContext& context, LocalControlCommandField& field, bool filtered)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.outputProfileCount; ++index)
    {
        const OrvexRuntimeCoreOutputProfileView& profile = view.outputProfiles[index];
        // Profiles of other collections are left out in either case. The layout selection passes
        // filtered as false because it may pick a profile of any kind.
        if (ViewEquals(profile.collectionId, context.collectionId) &&
            (!filtered || ProfileAccepted(context.commandId, profile)))
        {
            field.options.push_back({ViewText(profile.id), ViewText(profile.name), {}});
        }
    }
}

// --- Creation and editing ---------------------------------------------------------

void AppendBroadcastAccounts(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.broadcastAccountCount; ++index)
    {
        const OrvexRuntimeCoreBroadcastAccountView& account = view.broadcastAccounts[index];
        const std::wstring subtype = Lower(ViewText(account.subtype));
        const auto providers = view.broadcastProviders;
        // An account is offered when at least one provider of its subtype, compared without case,
        // is account based and does not need a custom endpoint. Without providers the test is
        // false and no account appears.
        const bool offered = std::any_of(
            providers, providers + view.broadcastProviderCount,
            [&](const OrvexRuntimeCoreBroadcastProviderView& provider)
            {
                return provider.accountBased != 0 && provider.accountCustomEndpoint == 0 &&
                       Lower(ViewText(provider.subtype)) == subtype;
            });
        if (offered)
        {
            field.options.push_back({ViewText(account.id), ViewText(account.name), {}});
        }
    }
}

// Takes positions instead of references, because adding the second field may move the first. Both
// fields must already be in the list.
void AppendFeedTargets(FieldContext& context, std::size_t scenesField, std::size_t sourcesField)
{
    LocalControlCommandField& scenes = context.fields[scenesField];
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    std::set<std::wstring> collectionScenes;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[index];
        if (!ViewEquals(scene.collectionId, context.collectionId))
        {
            continue;
        }
        // Recorded before the filter below, so hidden scenes and those of type 3 are not offered
        // themselves but still make their sources available.
        collectionScenes.insert(ViewText(scene.id));
        if (scene.isHidden == 0 && scene.sceneType != 3)
        {
            scenes.options.push_back({ViewText(scene.id), ViewText(scene.name), {}});
        }
    }
    // Sources are tied to the collection through scene items, so the ids in use are gathered
    // first. The next loop runs over the sources themselves, so a source placed in two scenes
    // still appears once.
    std::set<std::wstring> usedSources;
    for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
        if (collectionScenes.count(ViewText(item.sceneId)) != 0)
        {
            usedSources.insert(ViewText(item.sourceId));
        }
    }
    LocalControlCommandField& sources = context.fields[sourcesField];
    for (std::uint64_t index = 0; index < view.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = view.sources[index];
        // Type 21 is left out even when a scene of the collection uses it.
        if (source.sourceType != 21 && usedSources.count(ViewText(source.id)) != 0)
        {
            sources.options.push_back({ViewText(source.id), ViewText(source.name), {}});
        }
    }
}

// priority, feed, sceneId and sourceId, as creation and editing share them.
void AppendFeedFields(FieldContext& context)
{
    CommandFieldList& fields = context.fields;
    AddInteger(fields, "priority", L"automation.output.profile.priority", 0, 100);
    AppendChoices(AddOptionalField(fields, "feed", L"automation.output.profile.feed", "choice"), kOutputFeeds);
    AddOptionalField(fields, "sceneId", L"automation.output.profile.scene", "choice");
    // The position is noted right after the field is added, before the source field follows. In a
    // list that starts with name and kind, priority is 2, feed 3, sceneId 4 and sourceId 5.
    const std::size_t scenes = fields.size() - 1;
    AddOptionalField(fields, "sourceId", L"automation.output.profile.source", "choice");
    AppendFeedTargets(context, scenes, fields.size() - 1);
}

// Shared by creation and the later edit. Both payloads carry these three in integers 4, 5 and 6,
// behind the port in integer 3.
void AppendLiveLanTrio(CommandFieldList& fields)
{
    AddInteger(fields, "segmentDurationSeconds", L"automation.output.profile.zadoRud.segmentDuration", 1, 10);
    AddInteger(fields, "playlistSegmentCount", L"automation.output.profile.zadoRud.playlistSegments", 3, 30);
    AddInteger(fields, "maximumClients", L"automation.output.profile.zadoRud.maximumClients", 1, 1024);
}

void CreationFields(FieldContext& context)
{
    CommandFieldList& fields = context.fields;
    // Broadcast creation asks for an account where the general command asks for a kind, and shares
    // the name, feed and audio fields with it.
    const bool broadcast = context.commandId == Ids().broadcastCreate;
    AddText(fields, "name", L"automation.output.profile.name", 512, true);
    if (broadcast)
    {
        AppendBroadcastAccounts(
            context, AddRequiredField(fields, "broadcastAccountId", L"automation.output.profile.broadcast.account", "choice"));
    }
    else
    {
        AppendChoices(AddRequiredField(fields, "kind", L"automation.output.profile.create.kind", "choice"),
                      kOutputCreationKinds);
    }
    AppendFeedFields(context);
    AddOptionalOnOffField(fields, "includeAudio", L"automation.output.profile.create.audio");
    if (broadcast)
    {
        // Everything below belongs to particular kinds. The form lists the options of all kinds at
        // once, and CreationPayload refuses those that do not fit the kind chosen.
        return;
    }
    AddOptionalOnOffField(fields, "recordVideo", L"automation.output.profile.create.video");
    AddText(fields, "recordingFormat", L"automation.output.profile.create.recordingFormat", 32);
    AddText(fields, "host", L"automation.output.profile.create.host", 4096);
    AddInteger(fields, "port", L"automation.output.profile.create.port", 1, 65535);
    AppendLiveLanTrio(fields);
    AppendChoices(AddOptionalField(fields, "transportMode", L"automation.output.profile.create.transportMode", "choice"),
                  kOutputTransportModes);
    AddText(fields, "monitorId", L"automation.output.profile.create.monitorId", 512);
    AddOptionalOnOffField(fields, "fullscreen", L"automation.output.profile.create.fullscreen");
    AddText(fields, "deviceName", L"automation.output.profile.create.deviceName", 512);
    AddText(fields, "deviceFormat", L"automation.output.profile.create.deviceFormat", 512);
    AddText(fields, "ndiGroups", L"automation.output.profile.create.groups.WorkspaceCommandModel.WorkspaceControlFields",
            255);
    AppendKeyedChoices(
        AddOptionalField(fields, "alphaChannel",
                         L"automation.output.profile.create.alpha.WorkspaceCommandModel.WorkspaceControlFields", "choice"),
        {{L"None", L"option.6bbda363a51fb376"},
         {L"Straight", L"automation.output.profile.create.straightAlpha.WorkspaceCommandModel.WorkspaceControlFields2"},
         {L"Premultiplied", L"option.320918c59373fdff"}});
}

// Reads the parameters first, then judges them in one combined condition, and fills the builder
// only when that condition and the NUL check pass. Several slots change their meaning with the
// kind, so a new kind has to be fitted into the checks and into the slot choices below.
bool CreationPayload(PayloadBuilder& builder)
{
    constexpr const wchar_t* kInvalid = L"automation.output.profile.create.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload";
    const bool broadcast = builder.commandId == Ids().broadcastCreate;
    const std::wstring kindText = broadcast ? std::wstring() : builder.ReadText("kind");
    // Stays 1 for a broadcast, whose kind text is empty. That empty text also makes each
    // kind-specific test below false, so a broadcast with a host or a deviceName is refused.
    std::uint32_t kind = 1;
    if (!broadcast)
    {
        const OutputProfileChoice* row = Lookup(kOutputCreationKinds, kindText);
        if (row == nullptr)
        {
            return builder.Refuse(L"automation.output.profile.create.invalid");
        }
        kind = row->value;
    }
    const OutputProfileChoice* feedRow = Lookup(kOutputFeeds, builder.ReadText("feed"));
    // A missing feed counts as program. A sceneId without a feed therefore meets feed 1 and fails
    // the check below.
    const std::uint32_t feed = feedRow == nullptr ? 1 : feedRow->value;
    const std::wstring modeText = builder.ReadText("transportMode");
    const OutputProfileChoice* modeRow = Lookup(kOutputTransportModes, modeText);
    // Caller is the default. The raw text is kept beside the number because the check below must
    // know whether a mode was given at all.
    const std::uint32_t mode = modeRow == nullptr ? 1 : modeRow->value;
    const std::wstring sceneId = builder.ReadText("sceneId");
    const std::wstring sourceId = builder.ReadText("sourceId");
    const std::wstring host = builder.ReadText("host");
    // These five kinds send to a network destination and need a host. zadoRud takes a host too but
    // can do without one, so it is kept apart.
    const bool sender = kindText == L"srt" || kindText == L"tcpMpegTs" || kindText == L"rist" ||
                        kindText == L"udpMpegTs" || kindText == L"rtpMpegTs";
    const bool liveLan = kindText == L"zadoRud";
    // True when the options apply to the kind or when none of them is present. Presence counts,
    // not content: an empty monitorId with kind ndi still makes this false.
    const auto absentUnless = [&](std::initializer_list<const char*> keys, bool applies)
    {
        return applies || std::none_of(keys.begin(), keys.end(), [&](const char* key) { return builder.Has(key); });
    };
    // A host without a port is refused for tcpMpegTs but passes for srt. Rendezvous is left to
    // srt, while tcpMpegTs may name caller or listener. A zadoRud host is optional but must have 1
    // to 64 characters when given, and deckLink needs a deviceName. The last two comparisons
    // require a sceneId exactly with feed 3 and a sourceId exactly with feed 4.
    const bool applicable =
        absentUnless({"recordVideo", "recordingFormat"}, kindText == L"recording") &&
        absentUnless({"monitorId", "fullscreen"}, kindText == L"monitor") &&
        absentUnless({"deviceName", "deviceFormat"}, kindText == L"deckLink") &&
        absentUnless({"ndiGroups"}, kindText == L"ndi") &&
        absentUnless({"alphaChannel"}, kindText == L"ndi" || kindText == L"recording") &&
        absentUnless({"host", "port"}, sender || liveLan) &&
        absentUnless({"segmentDurationSeconds", "playlistSegmentCount", "maximumClients"}, liveLan) &&
        (modeText.empty() || kindText == L"srt" || (kindText == L"tcpMpegTs" && modeText != L"rendezvous")) &&
        (!sender || (!host.empty() && (kindText == L"srt" || builder.Has("port")))) &&
        (!liveLan || !builder.Has("host") || (!host.empty() && host.size() <= 64)) &&
        (kindText != L"deckLink" || !builder.ReadText("deviceName").empty()) && (feed == 3) == !sceneId.empty() &&
        (feed == 4) == !sourceId.empty();
    if (!applicable)
    {
        return builder.Refuse(kInvalid);
    }

    // A new profile without a priority gets 0. EditPayload uses a marker value instead, because
    // there an absent priority must differ from 0.
    const std::uint32_t priority = builder.Has("priority") ? builder.ReadInteger("priority") : 0;
    const std::uint32_t port = builder.ReadInteger("port");
    const bool includeAudio = builder.ReadOptionalBoolean("includeAudio", true);
    // The kind test comes first, so the default of true applies to recordings alone. Otherwise
    // integer 5 would be 1 for an srt sender too.
    const bool recordVideo = kindText == L"recording" && builder.ReadOptionalBoolean("recordVideo", true);
    const bool fullscreen = kindText == L"monitor" && builder.ReadOptionalBoolean("fullscreen", false);

    // One slot serves both formats. For a kind that has neither, the check above has ensured that
    // deviceFormat is absent.
    const std::wstring format = builder.ReadText(kindText == L"recording" ? "recordingFormat" : "deviceFormat");
    // The device slot holds a monitor id, a device name or NDI groups depending on the kind. Other
    // kinds fall through to ndiGroups, which the check above has ensured is absent.
    const std::wstring device = builder.ReadText(kindText == L"monitor"    ? "monitorId"
                                                 : kindText == L"deckLink" ? "deviceName"
                                                                           : "ndiGroups");
    // The order is the order of the text slots. At most one of sceneId and sourceId is filled,
    // since the feed cannot be 3 and 4 at once, so one entry can carry either.
    const std::wstring texts[] = {builder.ReadText("name"), sceneId.empty() ? sourceId : sceneId, host, format, device,
                                  builder.ReadText("alphaChannel"), builder.ReadText("broadcastAccountId")};
    if (std::any_of(std::begin(texts), std::end(texts), [](const std::wstring& text) { return HasNul(text); }))
    {
        return builder.Refuse(L"automation.output.profile.create.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2");
    }
    if (broadcast)
    {
        // The account stands last in the array because it goes to slot 1, outside the run that the
        // loop below fills.
        builder.SetText(1, texts[6]);
    }
    builder.SetText(2, builder.collectionId);
    for (int index = 0; index < 6; ++index)
    {
        // Fills slots 3 to 8: name, feed target, host, format, device and alpha channel. The bound
        // of 6 leaves out the account at index 6.
        builder.SetText(3 + index, texts[index]);
    }
    builder.SetInteger(1, kind);
    builder.SetInteger(2, feed);
    builder.SetInteger(3, port);
    // Integers 4 to 6 have two meanings. An srt listener sends 2, 0, 0 for mode, video and
    // fullscreen; a zadoRud profile with 4-second segments, 6 in the playlist and 50 clients sends
    // 4, 6, 50.
    builder.SetInteger(4, liveLan ? builder.ReadInteger("segmentDurationSeconds") : mode);
    builder.SetInteger(5, liveLan ? builder.ReadInteger("playlistSegmentCount") : (recordVideo ? 1 : 0));
    builder.SetInteger(6, liveLan ? builder.ReadInteger("maximumClients") : (fullscreen ? 1 : 0));
    builder.SetInteger(8, priority);
    builder.SetFlag(includeAudio ? 1 : 0);
    return builder.Finish();
}

bool EditPayload(PayloadBuilder& builder)
{
    const std::wstring name = builder.ReadText("name");
    const std::wstring sceneId = builder.ReadText("sceneId");
    const std::wstring sourceId = builder.ReadText("sourceId");
    const OutputProfileChoice* feedRow = Lookup(kOutputFeeds, builder.ReadText("feed"));
    // Unlike in creation, a missing feed becomes 0, which no row of the table uses, so it can
    // stand for no feed given.
    const std::uint32_t feed = feedRow == nullptr ? 0 : feedRow->value;
    const bool hasPriority = builder.Has("priority");
    // All bits set marks an absent priority, because 0 is a legal one.
    const std::uint32_t priority = hasPriority ? builder.ReadInteger("priority") : 0xFFFFFFFFu;
    // An id and its feed must come together: a sceneId without feed scene is refused, and so is
    // feed scene without a sceneId. The last part refuses an edit that names nothing to change.
    if ((feed == 3) != !sceneId.empty() || (feed == 4) != !sourceId.empty() ||
        (name.empty() && !hasPriority && feed == 0))
    {
        return builder.Refuse(L"automation.output.profile.invalid");
    }
    if (!name.empty())
    {
        builder.SetText(3, name);
    }
    if (feed == 3 || feed == 4)
    {
        // Slot 4 carries the scene or the source id, and the feed in integer 1 says which of them
        // it is.
        builder.SetText(4, feed == 3 ? sceneId : sourceId);
    }
    builder.SetInteger(1, feed);
    builder.SetInteger(8, priority);
    return builder.Finish();
}

// --- Transport and device options ------------------------------------------------

struct TransportOption
{
    // Picks out rows that TransportFields treats specially. It is not sent: the payload identifies
    // an option by its key. Rows with the same number in two tables get the same treatment.
    std::uint32_t number;
    const char* key;
    const wchar_t* labelKey;
    // 1 boolean, 2 integer, 4 text.
    std::uint32_t kind;
    // Bounds are 64 bits wide because the latency rows reach 4294967295. Boolean rows do not use
    // them, and text rows use the maximum alone.
    std::int64_t minimum;
    // The longest text for a text row.
    std::int64_t maximum;
};

// One table serves the UDP, TCP and RTP kinds, so all three show the same options.
constexpr TransportOption kOutputMpegTsOptions[] = {
    {0, "transportMode", L"ui.99483a3b0fd4e2c7", 4, 0, 16},
    {1, "host", L"ui.ExternalDestinationEditorDialog.55d65fe19b6c", 4, 0, 512},
    {2, "port", L"ui.0873fd2a410bcb28", 2, 1, 65535},
    {3, "localPort", L"ui.4bc6c9b8f848195a", 2, 0, 65535},
    {4, "rtcpPort", L"ui.7bcf4c9256c52371", 2, 0, 65535},
    {5, "localRtcpPort", L"ui.9b18ba81cb6be478", 2, 0, 65535},
    {6, "ipVersion", L"ui.ExternalDestinationEditorDialog.d3d85c617567", 2, 0, 6},
    {7, "bindAddress", L"ui.5734c2ba56ae7552", 4, 0, 64},
    {8, "packetSize", L"ui.ExternalDestinationEditorDialog.d7676d3342a6", 2, 188, 65507},
    {9, "bufferSizeBytes", L"ui.794a6206e8d7a4a6", 2, 65536, 268435456},
    {10, "timeToLive", L"ui.1d8773c09f36b973", 2, 1, 255},
    {11, "dscp", L"ui.28e6643b14b3f102", 2, 0, 63},
    {12, "connectTimeoutMs", L"ui.7a64d97d21f978fb", 2, 100, 120000},
    {13, "listenTimeoutMs", L"ui.54bb2901e24e5735", 2, 100, 300000},
    {14, "tcpKeepAlive", L"ui.1cb86415e473f6e5", 1, 0, 0},
    {15, "tcpNoDelay", L"ui.3558220ae3fb3887", 1, 0, 0},
};

// Numbering goes on from the table above. transportMode has its own number here, 16 instead of 0,
// because SRT offers one mode more.
constexpr TransportOption kOutputSrtOptions[] = {
    {16, "transportMode", L"ui.ExternalDestinationEditorDialog.9cc6b9972fd0", 4, 0, 16},
    {17, "host", L"ui.ExternalDestinationEditorDialog.af0941b31c9f", 4, 0, 512},
    {18, "port", L"ui.ExternalDestinationEditorDialog.1ed816e0fa2b", 2, 1, 65535},
    {19, "encryptionKeyLength", L"ui.ExternalDestinationEditorDialog.3721040e9f27", 2, 0, 32},
    {20, "latencyMs", L"ui.ExternalDestinationEditorDialog.93d4ec7028d6", 2, 0, 4294967295},
    {21, "peerLatencyMs", L"ui.ea3bdc6e1a8d3857", 2, 0, 4294967295},
};

// The host, port and packetSize keys also occur in the MPEG-TS table, with other limits for
// packetSize, so a key has to be read together with its family.
constexpr TransportOption kOutputRistOptions[] = {
    {22, "host", L"ui.ExternalDestinationEditorDialog.12f76edb7679", 4, 0, 512},
    {23, "port", L"ui.ExternalDestinationEditorDialog.be574e923c87", 2, 1, 65535},
    {24, "profile", L"ui.ExternalDestinationEditorDialog.584414993470", 4, 0, 16},
    {25, "bufferMs", L"ui.12199b5789985c92", 2, 0, 30000},
    {26, "fifoSize", L"ui.bcf10d1908ef2a8d", 2, 32, 262144},
    {27, "packetSize", L"ui.32caa89f8cdd3bb3", 2, 1, 9972},
    {28, "encryptionKeyLength", L"ui.ExternalDestinationEditorDialog.2dd9fa8239c0", 2, 0, 256},
};

// Numbers 6, 7 and 15 are reused on purpose: ipVersion gets its three choices and bindAddress may
// be empty, just as for MPEG-TS.
constexpr TransportOption kOutputRtmpOptions[] = {
    {6, "ipVersion", L"ui.ExternalDestinationEditorDialog.d3d85c617567.OutputTransportOptions", 2, 0, 6},
    {7, "bindAddress", L"ui.5734c2ba56ae7552.OutputTransportOptions", 4, 0, 64},
    {15, "tcpNoDelay", L"ui.564434b0e665f39d", 1, 0, 0},
};

// A borrowed view of one of the static tables, which lets tables of different lengths pass through
// the same loops.
struct TransportTable
{
    const TransportOption* rows;
    std::size_t count;
};

TransportTable TransportOptions(std::uint32_t family) noexcept
{
    switch (family)
    {
    case 1: return {kOutputMpegTsOptions, std::size(kOutputMpegTsOptions)};
    case 2: return {kOutputSrtOptions, std::size(kOutputSrtOptions)};
    case 3: return {kOutputRistOptions, std::size(kOutputRistOptions)};
    case 4: return {kOutputRtmpOptions, std::size(kOutputRtmpOptions)};
    // An unknown family gives an empty table: the form gains no fields, and the payload is refused
    // because nothing can have been given.
    default: return {nullptr, 0};
    }
}

void TransportFields(CommandFieldList& fields, std::uint32_t family)
{
    const TransportTable table = TransportOptions(family);
    const KeyedChoice caller{L"caller", L"option.9bc9b83c11ddcb41"};
    const KeyedChoice listener{L"listener", L"option.82e6d189952d4df4"};
    for (const TransportOption* row = table.rows; row != table.rows + table.count; ++row)
    {
        // The tests run from special to general, and each branch adds its field and moves on. What
        // reaches the end is an integer row.
        if (row->kind == 1)
        {
            AddOptionalOnOffField(fields, row->key, row->labelKey);
            continue;
        }
        // These rows are stored as text but have a fixed set of values. The test must come before
        // the one for text, or they would become free text fields.
        if (row->number == 0 || row->number == 16 || row->number == 24)
        {
            LocalControlCommandField& field = AddOptionalField(fields, row->key, row->labelKey, "choice");
            if (row->number == 0)
            {
                AppendKeyedChoices(field, {caller, listener});
            }
            else if (row->number == 16)
            {
                AppendKeyedChoices(field, {caller, listener, {L"rendezvous", L"option.6bcbdfc693341a31"}});
            }
            else
            {
                AppendKeyedChoices(field, {{L"simple", L"option.3fee95da5ab69ebf"},
                                           {L"main", L"option.eb814be3ca3b78c0"},
                                           {L"advanced", L"option.9f088dbebd6c3c70"}});
            }
            continue;
        }
        if (row->kind == 4)
        {
            // Only bindAddress may be sent empty, which gives a way to clear it; an empty host is
            // not offered.
            AddText(fields, row->key, row->labelKey, static_cast<std::size_t>(row->maximum)).allowEmpty =
                row->number == 7;
            continue;
        }
        LocalControlCommandField& field = AddInteger(fields, row->key, row->labelKey, static_cast<double>(row->minimum),
                                                     static_cast<double>(row->maximum));
        // An integer field can carry choices as well. For ipVersion the range 0 to 6 alone would
        // admit 5, and the options name the three values meant.
        if (row->number == 6)
        {
            AppendKeyedChoices(field, {{L"0", L"option.d461a493a3753877"},
                                       {L"4", L"option.b12b510bd0933587"},
                                       {L"6", L"option.0b0f0a267e77991b"}});
        }
        else if (row->number == 19)
        {
            // SRT counts key lengths in bytes and RIST in bits, so 16 here and 128 below share a
            // label, as do 32 and 256.
            AppendKeyedChoices(field, {{L"0", L"option.dc937b59892604f5"},
                                       {L"16", L"option.a76a17d55648fd78"},
                                       {L"24", L"option.3f568fdbc9988125"},
                                       {L"32", L"option.0f6db66713133eec"}});
        }
        else if (row->number == 28)
        {
            AppendKeyedChoices(field, {{L"0", L"option.dc937b59892604f5"},
                                       {L"128", L"option.a76a17d55648fd78"},
                                       {L"256", L"option.0f6db66713133eec"}});
        }
    }
}

bool TransportPayload(PayloadBuilder& builder, std::uint32_t family)
{
    const TransportTable table = TransportOptions(family);
    bool given = false;
    // Walks the table and not the parameters, so settings are appended in table order. A key the
    // table does not have is passed over and does not count as given.
    for (const TransportOption* row = table.rows; row != table.rows + table.count; ++row)
    {
        const auto found = builder.parameters.find(row->key);
        if (found == builder.parameters.end())
        {
            continue;
        }
        given = true;
        const std::string_view key(row->key);
        // The row's kind goes along as the setting's type and decides which of the value members
        // is filled below. The keys are plain ASCII, so widening them character by character is
        // enough.
        OrvexRuntimeCoreSourceSettingArg& setting = builder.AppendSetting(std::wstring(key.begin(), key.end()), row->kind);
        if (row->kind == 2)
        {
            const std::int64_t* integer = found->second.Integer();
            if (integer == nullptr)
            {
                // The walk goes on after the mark, with 0 filled in as a placeholder.
                builder.MarkInvalid();
            }
            setting.int64Value = integer == nullptr ? 0 : *integer;
        }
        else if (row->kind == 1)
        {
            const bool* value = found->second.Boolean();
            if (value == nullptr)
            {
                builder.MarkInvalid();
            }
            // Reads as "present and true"; the null test guards the dereference for a value of
            // another type.
            setting.booleanValue = value != nullptr && *value ? 1 : 0;
        }
        else
        {
            const std::wstring text = builder.ReadText(row->key);
            if (HasNul(text))
            {
                return builder.Refuse(L"automation.output.profile.transport.invalidOptions");
            }
            // The local text ends with this branch, so the setting takes the pointer that Store
            // returns and not one into the local.
            setting.textValue = builder.Store(text);
        }
    }
    // A command with no known option would change nothing and is refused.
    if (!given)
    {
        return builder.Refuse(L"automation.output.profile.transport.invalidOptions.WorkspaceCommandModel.WithWorkspaceControlPayload");
    }
    return builder.Finish();
}

void AppendMonitorDisplays(CommandRegistry& registry, LocalControlCommandField& field)
{
    // Added before the catalog is read, so the form has a choice even when the read fails.
    field.options.push_back({L"primary", AutomationUiMessage(L"option.ea600b508b050bd8"), {}});
    OrvexRuntimeCaptureCatalogSnapshot catalog{};
    catalog.size = sizeof(catalog);
    OrvexRuntimeStatus status = orvex_runtime_capture_get_catalog(registry.Runtime(), &catalog);
    // The code is saved before the status is disposed. Both disposals run whether or not the read
    // succeeded.
    const bool read = status.code == 0;
    orvex_runtime_status_dispose(&status);
    for (std::uint64_t index = 0; read && index < catalog.displayCount; ++index)
    {
        const OrvexRuntimeCaptureDisplayView& display = catalog.displays[index];
        const std::wstring id = ViewText(display.id);
        // "primary" is already in the list, and ids longer than 512 characters exceed the limit
        // creation sets for monitorId.
        if (!id.empty() && id != L"primary" && id.size() <= 512)
        {
            const std::wstring name = ViewText(display.name);
            // A display without a name is shown by its id, so no entry has an empty label.
            field.options.push_back({id, name.empty() ? id : name, {}});
        }
    }
    orvex_runtime_capture_catalog_snapshot_dispose(&catalog);
}

// Reads the audio graph once and hands it to the visitor when the read succeeds.
template <typename Visitor> void WithAudioGraph(CommandRegistry& registry, Visitor&& visit)
{
    OrvexRuntimeAudioGraphSnapshot graph{};
    graph.size = sizeof(graph);
    OrvexRuntimeStatus status = orvex_runtime_audio_get_graph_snapshot(registry.Runtime(), &graph);
    const bool read = status.code == 0;
    orvex_runtime_status_dispose(&status);
    if (read)
    {
        // The graph is disposed right after the visitor returns, so the visitor must copy what it
        // wants to keep and must not store pointers or views into it. A failed read skips the
        // visitor without an error.
        visit(graph);
    }
    orvex_runtime_audio_graph_snapshot_dispose(&graph);
}

void AppendMonitorAudioDevices(CommandRegistry& registry, LocalControlCommandField& field)
{
    // Stands outside the graph read, so it is offered even when there is no audio graph.
    field.options.push_back(
        {L"default", AutomationUiMessage(L"text.21b111cbfe6e8fca.WorkspaceCommandModel.WorkspaceControlFields"), {}});
    WithAudioGraph(registry,
                   [&](const OrvexRuntimeAudioGraphSnapshot& graph)
                   {
                       for (std::uint64_t index = 0; index < graph.endpointCount; ++index)
                       {
                           const OrvexRuntimeAudioEndpointSnapshot& device = graph.endpoints[index];
                           const std::wstring id = ViewText(device.id);
                           // Limited to available endpoints of kind 1. "default" is skipped
                           // because it has been added above.
                           if (device.available != 0 && device.kind == 1 && !id.empty() && id != L"default" &&
                               id.size() <= 512)
                           {
                               const std::wstring name = ViewText(device.name);
                               field.options.push_back({id, name.empty() ? id : name, {}});
                           }
                       }
                   });
}

void DeviceFields(FieldContext& context)
{
    const OutputIds& ids = Ids();
    CommandFieldList& fields = context.fields;
    if (context.commandId == ids.ndi)
    {
        // NDI groups may be emptied: NdiMonitorPayload looks at whether the key is present, so an
        // empty text is sent as a change.
        AddText(fields, "ndiGroups", L"automation.output.profile.create.groups", 255).allowEmpty = true;
        AppendKeyedChoices(AddOptionalField(fields, "alphaChannel", L"automation.output.profile.create.alpha", "choice"),
                           {{L"None", L"option.6bbda363a51fb376"},
                            {L"Straight", L"automation.output.profile.create.straightAlpha"},
                            {L"Premultiplied", L"option.320918c59373fdff"}});
    }
    else if (context.commandId == ids.monitor)
    {
        AppendMonitorDisplays(context.registry, AddOptionalField(fields, "monitorId", L"ui.43346291ced2700c", "choice"));
        AddOptionalOnOffField(fields, "fullscreen", L"ui.ad34c8c55a4e6df9");
        AppendMonitorAudioDevices(context.registry,
                                  AddOptionalField(fields, "audioOutputDeviceId", L"ui.0737dba65711f722", "choice"));
    }
    else if (context.commandId == ids.deckLink)
    {
        const std::pair<const char*, const wchar_t*> texts[] = {
            {"deviceName", L"ui.fe4ca5be13d67974"},         {"deviceFormat", L"ui.ac8750661378cbef"},
            {"duplexMode", L"ui.942a9304a7067209"},         {"sdiLinkMode", L"ui.1cd2bf5ae02d9754"},
            {"squareDivisionMode", L"ui.390268bc4705f6c6"}, {"levelAMode", L"ui.1f4d4d3c3913ff30"},
        };
        for (const auto& [key, label] : texts)
        {
            // The device name must have content, while the other five may be sent empty.
            AddText(fields, key, label, 512).allowEmpty = std::string_view(key) != "deviceName";
        }
        AddOptionalOnOffField(fields, "hasTimingOffset", L"ui.300a62ddd1e6666e");
        // Covers the full signed 32-bit range, which DeckLinkPayload then carries in an unsigned
        // slot.
        AddInteger(fields, "timingOffsetPixels", L"ui.e2517e035da794dd", -2147483648.0, 2147483647.0);
    }
    else
    {
        // OutputProfileFields routes four commands here, so the last branch is zadoRud.
        AddText(fields, "host", L"automation.output.profile.zadoRud.host", 64);
        AddInteger(fields, "port", L"automation.output.profile.zadoRud.port", 1, 65535);
        AppendLiveLanTrio(fields);
    }
}

std::uint32_t TriState(PayloadBuilder& builder, std::string_view key)
{
    // Packs presence and value into one number: 0 absent, 1 false, 2 true. A plain 0 or 1 could
    // not tell "off" from "not mentioned".
    return builder.Has(key) ? 1 + (builder.ReadRequiredBoolean(key) ? 1 : 0) : 0;
}

// Both commands send one main text, one secondary text and the fullscreen state, so they share
// slots 4 and 5 and integer 1. The NDI form has no fullscreen field.
bool NdiMonitorPayload(PayloadBuilder& builder, bool ndi)
{
    constexpr const wchar_t* kInvalid = L"automation.output.profile.external.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2";
    const std::wstring primary = builder.ReadText(ndi ? "ndiGroups" : "monitorId");
    const std::wstring secondary = builder.ReadText(ndi ? "alphaChannel" : "audioOutputDeviceId");
    const std::uint32_t state = TriState(builder, "fullscreen");
    // For NDI an empty text counts when the key is present, since it clears the groups. For a
    // monitor an empty id counts as not given.
    const bool carried = ndi ? builder.Has("ndiGroups") : !primary.empty();
    // Refuses a NUL in the main text, and a command in which neither text nor state asks for a
    // change.
    if ((carried && HasNul(primary)) || (!carried && secondary.empty() && state == 0))
    {
        return builder.Refuse(kInvalid);
    }
    if (carried)
    {
        builder.SetText(4, primary);
    }
    if (!secondary.empty())
    {
        builder.SetText(5, secondary);
    }
    builder.SetInteger(1, state);
    return builder.Finish();
}

bool DeckLinkPayload(PayloadBuilder& builder)
{
    // The position decides the slot: deviceName goes to text 3 and levelAMode to text 8.
    // Reordering the keys would send values to the wrong slots.
    constexpr const char* keys[] = {"deviceName", "deviceFormat", "duplexMode", "sdiLinkMode", "squareDivisionMode",
                                    "levelAMode"};
    bool given = false;
    for (int index = 0; index < 6; ++index)
    {
        // Tests presence and not content, so an empty text reaches the builder as a value and
        // counts as a change.
        if (!builder.Has(keys[index]))
        {
            continue;
        }
        const std::wstring text = builder.ReadText(keys[index]);
        if (HasNul(text))
        {
            return builder.Refuse(L"automation.output.profile.external.invalid");
        }
        builder.SetText(3 + index, text);
        given = true;
    }
    const std::uint32_t state = TriState(builder, "hasTimingOffset");
    const std::optional<std::int64_t> offset = JsonInteger(builder, "timingOffsetPixels");
    // An offset of another type is marked here, while an absent one is fine and ends as 0 below.
    if (builder.Has("timingOffsetPixels") && !offset)
    {
        builder.MarkInvalid();
    }
    // Asks Has instead of looking at offset, so a wrongly typed offset is not mistaken for an
    // empty command.
    if (!given && state == 0 && !builder.Has("timingOffsetPixels"))
    {
        return builder.Refuse(L"automation.output.profile.external.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload");
    }
    builder.SetInteger(1, state);
    // Says whether an offset was given, since 0 is itself a legal offset and integer 8 alone could
    // not show the difference.
    builder.SetInteger(2, builder.Has("timingOffsetPixels") ? 1 : 0);
    // The sign survives as bits: -5 is sent as 4294967291 and reads back as -5 when taken as
    // signed 32 bits.
    builder.SetInteger(8, static_cast<std::uint32_t>(static_cast<std::int32_t>(offset.value_or(0))));
    return builder.Finish();
}

// Zero stands for "not given" in all four numbers. That works because each field's minimum is
// above 0: 1 for port, segment duration and clients, and 3 for playlist segments.
bool LiveLanPayload(PayloadBuilder& builder)
{
    const std::uint32_t numbers[] = {builder.ReadInteger("port"), builder.ReadInteger("segmentDurationSeconds"),
                                     builder.ReadInteger("playlistSegmentCount"), builder.ReadInteger("maximumClients")};
    const std::wstring host = builder.ReadText("host");
    // A host that is present must have content, and is then enough by itself. Without one, at
    // least one number has to be given.
    const bool valid = builder.Has("host")
                           ? !host.empty() && !HasNul(host)
                           : std::any_of(std::begin(numbers), std::end(numbers), [](std::uint32_t n) { return n != 0; });
    if (!valid)
    {
        return builder.Refuse(L"automation.output.profile.zadoRud.invalid");
    }
    if (builder.Has("host"))
    {
        builder.SetText(4, host);
    }
    for (int index = 0; index < 4; ++index)
    {
        // Port, segment duration, playlist segments and clients go to integers 3 to 6, the same
        // places creation uses.
        builder.SetInteger(3 + index, numbers[index]);
    }
    return builder.Finish();
}

// --- Recording, broadcast and marking toggles ------------------------------------

struct OutputToggleField
{
    const char* key;
    const wchar_t* labelKey;
    // The option's place in the masks ReadToggles builds. It has to be unique within its table,
    // and it is independent of the row order, which sets the order of the form.
    std::uint32_t bit;
};

constexpr OutputToggleField kOutputBroadcastFields[] = {
    {"reclaimOldRecordingsOnLowSpace", L"output.recording.reclaimOld", 16},
    {"streamDelayEnabled", L"ui.aabc290d5d0d247a", 1},
    {"preserveStreamDelayOnReconnect", L"ui.28039509f6ec259a", 2},
    {"backupRecordingEnabled", L"ui.a46bd1a3721341f6", 4},
    {"backupAutomaticFileName", L"ui.1f7bc7b2a4de0329", 8},
};

// The bits differ between tables: reclaiming is 64 here and 16 for broadcasts, so a mask has a
// meaning only together with its own command.
constexpr OutputToggleField kOutputRecordingFields[] = {
    {"reclaimOldRecordingsOnLowSpace", L"output.recording.reclaimOld.WorkspaceCommandModel.ActsOnSelectedOutputMarks", 64},
    {"recordVideo", L"automation.output.profile.recording.video", 1},
    {"recordAudio", L"automation.output.profile.recording.audio", 2},
    {"isoRecordingEnabled", L"automation.output.profile.recording.iso", 4},
    {"generateFileNameWithoutSpace", L"automation.output.profile.recording.noSpaces", 8},
    {"overwriteIfFileExists", L"automation.output.profile.recording.overwrite", 16},
    {"automaticallyRemuxToMp4", L"automation.output.profile.recording.remux", 32},
};

// MarkingPayload uses the next two bits, 256 and 512, for the buffers, so a further toggle here
// must avoid them.
constexpr OutputToggleField kOutputMarkingFields[] = {
    {"manualEnabled", L"automation.output.marking.manualEnabled", 1},
    {"autoEnabled", L"automation.output.marking.autoEnabled", 2},
    {"onMotionTemplate", L"automation.output.marking.onMotionTemplate", 4},
    {"onPlatformChat", L"automation.output.marking.onPlatformChat", 8},
    {"onZoom", L"automation.output.marking.onZoom", 16},
    {"onDraw", L"automation.output.marking.onDraw", 32},
    {"onDynamicImage", L"automation.output.marking.onDynamicImage", 64},
    {"onDynamicVideo", L"automation.output.marking.onDynamicVideo", 128},
};

// This platform cannot reclaim old recordings, so no form offers the option; the
// payloads still take its key.
constexpr bool kCanReclaimOldRecordings = false;

template <std::size_t N> void AppendToggles(CommandFieldList& fields, const OutputToggleField (&rows)[N])
{
    for (const OutputToggleField& row : rows)
    {
        // The key is compared as text through string_view; comparing the pointers would not be
        // reliable.
        if (kCanReclaimOldRecordings || std::string_view(row.key) != "reclaimOldRecordingsOnLowSpace")
        {
            AddOptionalOnOffField(fields, row.key, row.labelKey);
        }
    }
}

// The first mask says which toggles were given and the second which of those are on, so a bit in
// value is also set in changed.
struct ToggleMasks
{
    std::uint32_t changed = 0;
    std::uint32_t value = 0;
};

template <std::size_t N> ToggleMasks ReadToggles(PayloadBuilder& builder, const OutputToggleField (&rows)[N])
{
    ToggleMasks masks;
    for (const OutputToggleField& row : rows)
    {
        // recordVideo false with recordAudio true gives changed 3 and value 2. An absent toggle
        // sets no bit and so stays different from one switched off.
        if (builder.Has(row.key))
        {
            masks.changed |= row.bit;
            if (builder.ReadRequiredBoolean(row.key))
            {
                masks.value |= row.bit;
            }
        }
    }
    return masks;
}

std::uint32_t Segmentation(const std::wstring& text) noexcept
{
    // Both empty and unknown text give 0, which the payloads count as no mode given.
    return text == L"continuous" ? 1 : text == L"chunked" ? 2 : 0;
}

void ToggleFields(FieldContext& context)
{
    const OutputIds& ids = Ids();
    CommandFieldList& fields = context.fields;
    if (context.commandId == ids.recording)
    {
        AppendToggles(fields, kOutputRecordingFields);
        AppendPlainChoices(AddOptionalField(fields, "recordingFormat", L"automation.output.profile.recording.format", "choice"),
                           {L"mkv", L"mp4", L"mov", L"mxf", L"ts", L"mpg", L"avi", L"raw", L"wav"});
        AppendKeyedChoices(
            AddOptionalField(fields, "isoOutputMode", L"automation.output.profile.recording.isoMode", "choice"),
            {{L"SeparateFiles", L"automation.output.profile.recording.separateFiles"},
             {L"BusMixAndSeparateFiles", L"automation.output.profile.recording.busMixAndSeparateFiles"}});
        AddText(fields, "fileNameTemplate", L"automation.output.profile.recording.template", 512);
        AppendKeyedChoices(
            AddOptionalField(fields, "alphaChannel", L"automation.output.profile.recording.alpha", "choice"),
            {{L"None", L"option.6bbda363a51fb376"},
             {L"Straight", L"automation.output.profile.create.straightAlpha.WorkspaceCommandModel.WorkspaceControlFields"},
             {L"Premultiplied", L"option.320918c59373fdff"}});
        AppendKeyedChoices(
            AddOptionalField(fields, "segmentationMode",
                             L"automation.output.profile.recording.segmentation.WorkspaceCommandModel.WorkspaceControlFields",
                             "choice"),
            {{L"continuous", L"automation.output.profile.recording.continuous.WorkspaceCommandModel.WorkspaceControlFields"},
             {L"chunked", L"automation.output.profile.recording.chunked.WorkspaceCommandModel.WorkspaceControlFields"}});
        // The minimum of 1 keeps 0 free, and the payload uses it to tell that no duration was
        // given.
        AddInteger(fields, "chunkDurationMinutes",
                   L"automation.output.profile.recording.chunkDuration.WorkspaceCommandModel.WorkspaceControlFields", 1, 30);
    }
    else if (context.commandId == ids.broadcastOptions)
    {
        AppendToggles(fields, kOutputBroadcastFields);
        AddInteger(fields, "streamDelayMs", L"automation.output.profile.broadcast.options.delayMs", 1000, 300000);
        AppendPlainChoices(AddOptionalField(fields, "backupRecordingFormat", L"ui.9c490a2d36b0ea8f", "choice"),
                           {L"mkv", L"mp4", L"mov", L"ts"});
        // May be empty because BroadcastOptionsPayload sends an empty template as a change, unlike
        // the template of a recording.
        AddText(fields, "backupFileNameTemplate", L"ui.17c0fac001070ad0", 512).allowEmpty = true;
        AppendKeyedChoices(
            AddOptionalField(fields, "backupSegmentationMode", L"automation.output.profile.recording.segmentation", "choice"),
            {{L"continuous", L"automation.output.profile.recording.continuous"},
             {L"chunked", L"automation.output.profile.recording.chunked"}});
        AddInteger(fields, "backupChunkDurationMinutes", L"automation.output.profile.recording.chunkDuration", 1, 30);
    }
    else
    {
        // OutputProfileFields sends three commands here, so what remains is marking.
        AppendToggles(fields, kOutputMarkingFields);
        AddInteger(fields, "beginningBufferMs", L"automation.output.marking.beginningBuffer", 0, 600000);
        AddInteger(fields, "endBufferMs", L"automation.output.marking.endBuffer", 0, 600000);
    }
}

bool RecordingPayload(PayloadBuilder& builder)
{
    const ToggleMasks masks = ReadToggles(builder, kOutputRecordingFields);
    const std::uint32_t segmentation = Segmentation(builder.ReadText("segmentationMode"));
    const std::uint32_t chunk = builder.ReadInteger("chunkDurationMinutes");
    const std::wstring texts[] = {builder.ReadText("recordingFormat"), builder.ReadText("isoOutputMode"),
                                  builder.ReadText("fileNameTemplate"), builder.ReadText("alphaChannel")};
    const bool anyText = std::any_of(std::begin(texts), std::end(texts), [](const std::wstring& t) { return !t.empty(); });
    // Only the file name template is free text, so it alone is tested for NUL; the other three
    // come from choices. The command needs at least one toggle, mode, duration or non-empty text.
    if (HasNul(texts[2]) || (masks.changed == 0 && segmentation == 0 && chunk == 0 && !anyText))
    {
        return builder.Refuse(L"automation.output.profile.recording.invalid");
    }
    builder.SetInteger(1, masks.changed);
    builder.SetInteger(2, masks.value);
    builder.SetInteger(3, segmentation);
    builder.SetInteger(4, chunk);
    for (int index = 0; index < 4; ++index)
    {
        // Empty texts are skipped and not sent. The slots are fixed by position: format 4, ISO
        // mode 5, template 6, alpha channel 7.
        if (!texts[index].empty())
        {
            builder.SetText(4 + index, texts[index]);
        }
    }
    return builder.Finish();
}

bool BroadcastOptionsPayload(PayloadBuilder& builder)
{
    const ToggleMasks masks = ReadToggles(builder, kOutputBroadcastFields);
    // The form starts at 1000, so 0 can stand for no delay given.
    const std::uint32_t delay = builder.ReadInteger("streamDelayMs");
    const std::uint32_t segmentation = Segmentation(builder.ReadText("backupSegmentationMode"));
    const std::uint32_t chunk = builder.ReadInteger("backupChunkDurationMinutes");
    const std::wstring format = builder.ReadText("backupRecordingFormat");
    const std::wstring templateText = builder.ReadText("backupFileNameTemplate");
    // Presence is kept apart from the text, because an empty template still counts as a change.
    const bool hasTemplate = builder.Has("backupFileNameTemplate");
    if (HasNul(templateText) ||
        (masks.changed == 0 && delay == 0 && segmentation == 0 && chunk == 0 && format.empty() && !hasTemplate))
    {
        return builder.Refuse(L"automation.output.profile.broadcast.options.invalid");
    }
    builder.SetInteger(1, masks.changed);
    builder.SetInteger(2, masks.value);
    builder.SetInteger(3, delay);
    builder.SetInteger(4, segmentation);
    builder.SetInteger(5, chunk);
    if (!format.empty())
    {
        builder.SetText(4, format);
    }
    // An empty template is a value of its own.
    if (hasTemplate)
    {
        builder.SetText(5, templateText);
    }
    return builder.Finish();
}

bool MarkingPayload(PayloadBuilder& builder)
{
    ToggleMasks masks = ReadToggles(builder, kOutputMarkingFields);
    if (builder.Has("beginningBufferMs"))
    {
        // The buffers get bits of their own because 0 is a legal length. beginningBufferMs 0 by
        // itself gives changed 256 and integer 3 equal to 0, which passes the check below.
        masks.changed |= 256;
        builder.SetInteger(3, builder.ReadInteger("beginningBufferMs"));
    }
    if (builder.Has("endBufferMs"))
    {
        masks.changed |= 512;
        builder.SetInteger(4, builder.ReadInteger("endBufferMs"));
    }
    if (masks.changed == 0)
    {
        return builder.Refuse(L"automation.output.marking.invalid");
    }
    // The masks are sent last, after the buffers have added their bits to changed. The value mask
    // holds toggles only.
    builder.SetInteger(1, masks.changed);
    builder.SetInteger(2, masks.value);
    return builder.Finish();
}

// --- Audio tracks and render selection -------------------------------------------

constexpr const wchar_t* kDefaultRenderProfileId = L"render-default-active-layout";

void AppendAudioInputs(const FieldContext& context, LocalControlCommandField& field)
{
    // Offers the inputs found both in the audio graph and among the sources available in the
    // active collection. The order is that of the graph, the name that of the source. When the
    // graph cannot be read, the field has no options.
    WithAudioGraph(context.registry,
                   [&](const OrvexRuntimeAudioGraphSnapshot& graph)
                   {
                       const OrvexRuntimeCoreDomainSnapshot& view = context.View();
                       std::map<std::wstring, std::wstring> available;
                       for (std::uint64_t index = 0; index < view.sourceCount; ++index)
                       {
                           if (view.sources[index].availableInActiveCollection != 0)
                           {
                               available.emplace(ViewText(view.sources[index].id), ViewText(view.sources[index].name));
                           }
                       }
                       for (std::uint64_t index = 0; index < graph.inputCount; ++index)
                       {
                           // Looks the input up by id, so inputs of the graph without an available
                           // source drop out here.
                           const auto found = available.find(ViewText(graph.inputs[index].id));
                           if (found != available.end())
                           {
                               field.options.push_back({found->first, found->second, {}});
                           }
                       }
                   });
}

void AudioTrackFields(FieldContext& context)
{
    CommandFieldList& fields = context.fields;
    // A track being added has no number yet, so the number is asked for only when an existing
    // track is changed or removed.
    if (context.commandId != Ids().trackAdd)
    {
        LocalControlCommandField& number =
            AddRequiredField(fields, "trackNumber", L"automation.output.profile.audioTrack.number", "integer");
        number.minimum = 1;
        number.maximum = 64;
    }
    // Removal needs only the number.
    if (context.commandId == Ids().trackRemove)
    {
        return;
    }
    AddText(fields, "name", L"automation.output.profile.audioTrack.name", 512);
    AppendKeyedChoices(
        AddOptionalField(fields, "assignment", L"automation.output.profile.audioTrack.assignment", "choice"),
        {{L"master", L"automation.output.profile.audioTrack.master"},
         {L"bus", L"automation.output.profile.audioTrack.bus"},
         {L"input", L"automation.output.profile.audioTrack.input"}});
    AppendPlainChoices(
        AddOptionalField(fields, "busId", L"automation.output.profile.audioTrack.bus.WorkspaceCommandModel.WorkspaceControlFields",
                         "choice"),
        {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"});
    AppendAudioInputs(context,
                      AddOptionalField(fields, "sourceId",
                                       L"automation.output.profile.audioTrack.input.WorkspaceCommandModel.WorkspaceControlFields",
                                       "choice"));
    // A delay of 0 is legal, so the payload needs a different value to say that none was given.
    AddInteger(fields, "delayMs", L"automation.output.profile.audioTrack.delay", 0, 5000);
}

bool AudioTrackPayload(PayloadBuilder& builder)
{
    const OutputIds& ids = Ids();
    // The three commands share one payload shape, and this number, sent in integer 1, tells them
    // apart.
    const std::uint32_t action = builder.commandId == ids.trackAdd ? 1 : builder.commandId == ids.trackSet ? 2 : 3;
    const std::uint32_t track = builder.ReadInteger("trackNumber");
    // All bits set marks an absent delay, far outside the form's range of 0 to 5000.
    const std::uint32_t delay = builder.Has("delayMs") ? builder.ReadInteger("delayMs") : 0xFFFFFFFFu;
    const std::wstring assignment = builder.ReadText("assignment");
    const std::wstring bus = builder.ReadText("busId");
    const std::wstring input = builder.ReadText("sourceId");
    const std::wstring name = builder.ReadText("name");
    // 0 means that no assignment was named, which is allowed for a new track and for a change of
    // the name or delay alone.
    const std::uint32_t kind = assignment == L"master" ? 1 : assignment == L"bus" ? 2 : assignment == L"input" ? 3 : 0;
    // A bus must come with assignment bus and an input with assignment input: busId "B" with
    // assignment master is refused. A change must name something to change, while an added track
    // may come without any detail.
    if ((assignment == L"bus") != !bus.empty() || (assignment == L"input") != !input.empty() || HasNul(name) ||
        (action == 2 && name.empty() && assignment.empty() && !builder.Has("delayMs")))
    {
        return builder.Refuse(L"automation.output.profile.audioTrack.invalid");
    }
    builder.SetInteger(1, action);
    builder.SetInteger(2, track);
    builder.SetInteger(3, kind);
    builder.SetInteger(8, delay);
    if (builder.Has("name"))
    {
        builder.SetText(3, name);
    }
    if (!bus.empty() || !input.empty())
    {
        // The check above has ruled out both being filled, so one slot can serve for the bus or
        // the input, and integer 3 says which it is.
        builder.SetText(4, !bus.empty() ? bus : input);
    }
    return builder.Finish();
}

void RenderSelectionFields(FieldContext& context)
{
    CommandFieldList& fields = context.fields;
    // The form shows the fields of all three modes together, and RenderSelectionPayload checks
    // afterwards that the ones filled in belong to the mode.
    AppendKeyedChoices(AddRequiredField(fields, "mode", L"automation.output.profile.render.mode", "choice"),
                       {{L"layout", L"automation.output.profile.render.layout"},
                        {L"profile", L"automation.output.profile.render.saved"},
                        {L"custom", L"automation.output.profile.render.custom"}});
    LocalControlCommandField& profiles =
        AddOptionalField(fields, "renderProfileId", L"automation.output.profile.render.profile", "choice");
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.renderProfileCount; ++index)
    {
        const OrvexRuntimeCoreRenderProfileView& profile = view.renderProfiles[index];
        // This one profile is left out of the saved profiles on offer.
        if (!ViewEquals(profile.renderProfileId, kDefaultRenderProfileId))
        {
            profiles.options.push_back({ViewText(profile.renderProfileId), ViewText(profile.name), {}});
        }
    }
    AppendOutputRenderSettingsFields(fields, view);
}

// Each mode allows its own inputs: layout takes none, profile takes a saved profile id, and custom
// takes up to five sections, each from a preset or from direct values.
bool RenderSelectionPayload(PayloadBuilder& builder)
{
    constexpr const wchar_t* kInvalid = L"automation.output.profile.render.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload";
    const std::wstring mode = builder.ReadText("mode");
    const std::wstring profile = builder.ReadText("renderProfileId");
    std::array<std::wstring, 5> components;
    for (std::size_t index = 0; index < components.size(); ++index)
    {
        // The table's order is the order of the section bits, so one index addresses a preset here
        // and its direct counterpart in the loop below.
        components[index] = builder.ReadText(kOutputPresetFields[index].key);
    }
    OrvexRuntimeDirectRenderSettingsArgs direct{};
    OutputDirectTexts texts;
    // Runs before the mode is judged, so a half-filled section gets its own message whatever the
    // mode. With no direct values it succeeds and leaves sections at 0.
    if (!EncodeOutputDirectSettings(builder.parameters, direct, texts))
    {
        return builder.Refuse(L"automation.output.profile.render.direct.incomplete");
    }
    const std::uint32_t code = mode == L"layout" ? 0 : mode == L"profile" ? 1 : mode == L"custom" ? 2 : 3;
    // Code 3 is an unknown mode. The saved profile id has to be present in profile mode and absent
    // in the others.
    bool valid = code != 3 && (code == 1) == !profile.empty();
    for (std::size_t index = 0; valid && index < components.size(); ++index)
    {
        const bool named = !components[index].empty();
        const bool given = (direct.sections & (1u << index)) != 0;
        // In custom mode a video preset with direct audio values is fine, but a video preset with
        // direct video values is not. A section with neither passes. In the other modes any preset
        // or direct section makes the selection invalid.
        valid = code == 2 ? !(named && given) : !named && !given;
    }
    if (!valid)
    {
        return builder.Refuse(kInvalid);
    }
    builder.SetInteger(1, code);
    builder.SetText(4, profile);
    for (int index = 0; index < 4; ++index)
    {
        // Video, audio, codec and colour presets go to slots 5 to 8. Slot 4 holds the saved
        // profile, so the resize preset goes to slot 3.
        builder.SetText(5 + index, components[static_cast<std::size_t>(index)]);
    }
    builder.SetText(3, components[4]);
    // The section texts stay in texts until the sink returns.
    SetMutationDirectRenderSettings(builder.Record(), direct);
    return builder.Finish();
}

bool IsOutputProfileOperation(std::uint32_t operation) noexcept
{
    // Operations 153 and 154 are missing from the range because OutputMarkingFields and
    // OutputMarkingPayload take them.
    return (operation >= 147 && operation <= 152) || operation == 155 || operation == 156 || operation == 157 ||
           operation == 160 || operation == 161;
}

} // namespace

// Tells which commands act on one existing profile named by outputProfileId. The layout selection
// also names a profile but is not listed, because its main target is the layout and its payload
// places the profile elsewhere.
bool TargetsOutputProfile(std::uint32_t commandId) noexcept
{
    const OutputIds& ids = Ids();
    const std::uint32_t targeting[] = {
        ids.ndi,      ids.transportGet,    ids.mpegTs,   ids.edit,           ids.recording,  ids.renderGet, ids.srt,
        ids.trackSet, ids.zadoRud,         ids.deckLink, ids.broadcastOptions, ids.remove, ids.audioTracksGet,
        ids.marking,  ids.trackAdd,        ids.rist,     ids.renderSet,      ids.rtmp,       ids.trackRemove,
        ids.monitor};
    // Zero is ruled out before the search, so it does not match even if an entry of the list were
    // 0.
    return commandId != 0 && std::find(std::begin(targeting), std::end(targeting), commandId) != std::end(targeting);
}

bool OutputTransportMatchesProfile(std::uint32_t family, std::uint32_t kind, std::uint32_t protocol) noexcept
{
    switch (family)
    {
    case 1: return kind == 10 || kind == 11 || kind == 12;
    case 2: return kind == 4;
    case 3: return kind == 9;
    // Kind 1 alone is not enough: the zadoRud profile is also of kind 1, with protocol 5, and is
    // not matched.
    case 4: return kind == 1 && (protocol == 1 || protocol == 2);
    default: return false;
    }
}

bool OutputProfileFields(FieldContext& context)
{
    // False means another family's command and an untouched list. From here on the result is true,
    // even for a command that needs no fields.
    if (!IsOutputProfileOperation(Operation(context.commandId)))
    {
        return false;
    }
    const OutputIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    if (id == ids.create || id == ids.broadcastCreate)
    {
        CreationFields(context);
        return true;
    }
    if (id == ids.list || id == ids.status || id == ids.selection)
    {
        AppendCollectionLayouts(AddRequiredField(fields, "layoutId",
                                                 L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields4",
                                                 "choice"),
                                context.View(), context.collectionId);
        if (id == ids.selection)
        {
            // Offered without a filter, since a profile of any kind can be selected for a layout.
            AppendProfiles(context,
                           AddRequiredField(fields, "outputProfileId",
                                            L"automation.output.selection.profile.WorkspaceCommandModel.WorkspaceControlFields",
                                            "choice"),
                           false);
            AddOnOffField(fields, "selected", L"automation.output.selection.selected");
        }
        else
        {
            LocalControlCommandField& offset = AddInteger(fields, "offset", L"automation.output.read.offset", 0, 1000000);
            // The list and status reads can be continued from an offset; the form starts them at
            // 0.
            offset.defaultValue = L"0";
        }
        return true;
    }
    // A command of these operations without a target, such as the DeckLink device query, ends here
    // with an empty form.
    if (!TargetsOutputProfile(id))
    {
        return true;
    }
    // The filter uses the command id, so the recording command, for example, offers only profiles
    // of kind 2.
    AppendProfiles(context, AddRequiredField(fields, "outputProfileId", L"automation.output.selection.profile", "choice"),
                   true);
    // The family is 0 for a command that is not a transport one, which moves on to the next test.
    if (const std::uint32_t family = OutputTransportCommandFamily(id))
    {
        TransportFields(fields, family);
    }
    else if (id == ids.ndi || id == ids.monitor || id == ids.deckLink || id == ids.zadoRud)
    {
        DeviceFields(context);
    }
    else if (id == ids.recording || id == ids.broadcastOptions || id == ids.marking)
    {
        ToggleFields(context);
    }
    else if (id == ids.trackAdd || id == ids.trackSet || id == ids.trackRemove)
    {
        AudioTrackFields(context);
    }
    else if (id == ids.renderSet)
    {
        RenderSelectionFields(context);
    }
    else if (id == ids.edit)
    {
        AddText(fields, "name", L"automation.output.profile.name", 512);
        AppendFeedFields(context);
    }
    // Commands without a branch above, such as delete and the reads, need only the profile already
    // added.
    return true;
}

// An empty optional means another family's command and leaves the builder untouched. The order of
// the tests follows OutputProfileFields, and a command given fields there needs its counterpart
// here, or its parameters would be left out of the payload.
std::optional<bool> OutputProfilePayload(PayloadBuilder& builder)
{
    if (!IsOutputProfileOperation(Operation(builder.commandId)))
    {
        return std::nullopt;
    }
    const OutputIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (id == ids.create || id == ids.broadcastCreate)
    {
        return CreationPayload(builder);
    }
    if (id == ids.deckLinkDevices)
    {
        // The device query has no layout or profile, so it sends just the collection.
        builder.SetText(2, builder.collectionId);
        return builder.Finish();
    }
    if (id == ids.list || id == ids.status || id == ids.selection)
    {
        // In these commands text 1 is the layout and a selected profile goes to text 4. In the
        // profile commands below, text 1 is the profile itself.
        builder.SetText(1, builder.ReadText("layoutId"));
        builder.SetText(2, builder.collectionId);
        if (id == ids.selection)
        {
            builder.SetText(4, builder.ReadText("outputProfileId"));
            builder.SetFlag(builder.ReadRequiredBoolean("selected") ? 1 : 0);
        }
        builder.SetInteger(1, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    // Set once for all the profile commands below, so their helpers fill texts from slot 3 upward
    // and must leave 1 and 2 alone.
    builder.SetText(1, builder.ReadText("outputProfileId"));
    builder.SetText(2, builder.collectionId);
    if (const std::uint32_t family = OutputTransportCommandFamily(id))
    {
        return TransportPayload(builder, family);
    }
    if (id == ids.ndi || id == ids.monitor)
    {
        return NdiMonitorPayload(builder, id == ids.ndi);
    }
    if (id == ids.deckLink)
    {
        return DeckLinkPayload(builder);
    }
    if (id == ids.zadoRud)
    {
        return LiveLanPayload(builder);
    }
    if (id == ids.recording)
    {
        return RecordingPayload(builder);
    }
    if (id == ids.broadcastOptions)
    {
        return BroadcastOptionsPayload(builder);
    }
    if (id == ids.marking)
    {
        return MarkingPayload(builder);
    }
    if (id == ids.trackAdd || id == ids.trackSet || id == ids.trackRemove)
    {
        return AudioTrackPayload(builder);
    }
    if (id == ids.renderSet)
    {
        return RenderSelectionPayload(builder);
    }
    if (id == ids.edit)
    {
        return EditPayload(builder);
    }
    // Delete and the reads of a single profile carry nothing beyond the two texts set above.
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
