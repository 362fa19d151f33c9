/*
 * Writes the web page, remote guest, capture target, credential and machine-dependent members of a
 * source's settings document. Each Append function reads the stored settings by key, replaces
 * missing or unusable values by a default, and adds the result to the one object that the writers
 * share. Put keeps a member written earlier and Replace overwrites it, so the order of the calls
 * decides which value stands. Secrets, addresses and links are reported as Booleans that say
 * whether they are configured. AppendCaptureFields finishes by passing the same object on to the
 * choice fields, and two helpers ask the runtime for facts the settings do not hold.
 */
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/sources/CaptureTargets.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/MediaAndWebValidation.h"
#include "automation/src/sources/SettingsDocument.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/source_discovery.h"
#include "orvex/runtime/source_views.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

using Core::Security::JsonValue;

// Leaves an existing member alone: if "captureAudio" already holds true, putting false under that
// name changes nothing.
void Put(SettingsObject& object, std::string_view name, JsonValue value)
{
    object.emplace(std::string(name), std::move(value));
}

// For a derived value that must win over one a previous writer stored under the same name.
void Replace(SettingsObject& object, std::string_view name, JsonValue value)
{
    object.insert_or_assign(std::string(name), std::move(value));
}

// Kind 1 marks a Boolean setting. A setting of another kind, such as the text "true", counts as
// unusable and gives the fallback.
bool BooleanOr(SourceSettings settings, std::wstring_view key, bool fallback) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 1 ? setting->booleanValue != 0 : fallback;
}

// Null for a missing setting and for one of another kind, so a caller can tell a stored false from
// no usable value, which BooleanOr cannot do.
const OrvexRuntimeCoreSourceSettingView* FindBoolean(SourceSettings settings, std::wstring_view key) noexcept
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 1 ? setting : nullptr;
}

// Whether this machine captures the sound of a single process; false when the capture
// catalog cannot be read.
bool ProcessAudioCaptureAvailable(CommandRegistry& registry)
{
    OrvexRuntimeCaptureCatalogSnapshot catalog{};
    catalog.size = sizeof(catalog);
    OrvexRuntimeStatus status = orvex_runtime_capture_get_catalog(registry.Runtime(), &catalog);
    // The answer is copied out before the catalog is disposed below; both disposals run whether or
    // not the call succeeded.
    const bool available = status.code == 0 && catalog.processAudioCaptureAvailable != 0;
    orvex_runtime_status_dispose(&status);
    orvex_runtime_capture_catalog_snapshot_dispose(&catalog);
    return available;
}

// Selects the one key under which the kind keeps its secret's id and reports only whether that
// text is non-empty. SRT and RIST are tested first so that they use their own keys whatever
// IsNetworkInput says of them. Kinds without a credential give false.
bool HasConfiguredInputCredential(SourceType type, SourceSettings settings)
{
    std::wstring_view key;
    if (type == SourceType::SrtInput)
    {
        key = L"passphraseSecretId";
    }
    else if (type == SourceType::RistInput)
    {
        key = L"secretSecretId";
    }
    else if (IsNetworkInput(type))
    {
        key = L"authenticationSecretId";
    }
    else
    {
        return false;
    }
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->textValue.data != nullptr && setting->textValue.length != 0;
}

// Gives a default-constructed value when the call fails, the state is not 2, or the status text is
// empty or has no UTF-8 form. The caller writes the member in those cases too.
JsonValue ConnectionStatus(CommandRegistry& registry, const OrvexRuntimeCoreSourceView& source)
{
    const std::wstring id = ViewText(source.id);
    // The runtime takes 16-bit text, so the id is copied unit by unit into a string that stays
    // alive, with its terminator, during the call.
    std::u16string units(id.begin(), id.end());
    OrvexRuntimeSourceProviderPlaybackSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OrvexRuntimeStatus status = orvex_runtime_source_provider_get_playback_snapshot(registry.Runtime(), units.c_str(),
                                                                                   &snapshot);
    const std::uint32_t code = status.code;
    orvex_runtime_status_dispose(&status);
    JsonValue value;
    if (code == 0 && snapshot.state == 2)
    {
        std::string utf8;
        // Copied into an own string because the snapshot is disposed before the function returns.
        const std::wstring text = ViewText(snapshot.status);
        if (!text.empty() && Core::Text::TryWideToUtf8(text, utf8))
        {
            value = JsonValue(std::move(utf8));
        }
    }
    orvex_runtime_source_provider_playback_snapshot_dispose(&snapshot);
    return value;
}

constexpr std::array<std::wstring_view, 4> kPtzDeviceTypes{L"PtzOpticsViscaUdp", L"SonyViscaOverIp",
                                                           L"ISmartViscaUdp", L"PtzOpticsZCam"};
constexpr std::array<std::wstring_view, 6> kRtspTransports{L"Auto", L"TCP", L"UDP", L"UDP Multicast", L"HTTP", L"HTTPS"};

} // namespace

void AppendWebAndRemoteFields(CommandRegistry& registry, SourceType type, const OrvexRuntimeCoreSourceView& source,
                              SettingsObject& object)
{
    const SourceSettings settings = SettingsOf(source);
    if (type == SourceType::OBrowserCapture)
    {
        // The comparison is exact, so a missing mode or another spelling is reported as
        // "ActiveTab".
        const bool specific = SettingText(settings, L"captureMode") == L"SpecificTab";
        Put(object, "captureMode", JsonValue(std::string(specific ? "SpecificTab" : "ActiveTab")));
        Put(object, "captureAudio", JsonValue(BooleanOr(settings, L"captureAudio", true)));
        // A tab key left over from an earlier choice does not count while the active tab is
        // captured.
        Put(object, "specificTabConfigured", JsonValue(specific && !SettingText(settings, L"tabKey").empty()));
    }
    if (type == SourceType::Browser)
    {
        // Replaces the value a plain field writer may have stored, since the permission in force
        // is derived from several rules elsewhere.
        Replace(object, "pagePermissionLevel", JsonValue(ConfiguredBrowserSourcePermission(settings)));
        Put(object, "localFile", JsonValue(BooleanOr(settings, L"localFile", false)));
        Put(object, "pageConfigured", JsonValue(!ConfiguredBrowserSourceAddress(settings).empty()));
        Put(object, "customCssConfigured", JsonValue(SettingTextSet(settings, L"customCss")));
    }
    if (type == SourceType::RemoteCamera || type == SourceType::RemoteAudio || type == SourceType::RemoteScreen)
    {
        // Both addresses are needed; a receiver link without a share link is reported as not
        // configured.
        Put(object, "linkConfigured",
            JsonValue(SettingTextSet(settings, L"receiverUrl") && !SettingText(settings, L"shareUrl").empty()));
        Put(object, "connectionStatus", ConnectionStatus(registry, source));
    }
}

void AppendMachineDefaults(CommandRegistry& registry, SourceType type, SourceSettings settings,
                           SettingsObject& object)
{
    // The catalog is queried only without a usable stored Boolean; a stored false is a choice and
    // must not be replaced by the machine's default.
    if (type == SourceType::GameCapture && FindBoolean(settings, L"captureAudio") == nullptr)
    {
        Put(object, "captureAudio", JsonValue(ProcessAudioCaptureAvailable(registry)));
    }
    if (IsNetworkInput(type))
    {
        Put(object, "tcpNoDelay", JsonValue(BooleanOr(settings, L"tcpNoDelay", NetworkInputNoDelayByDefault(type))));
    }
}

void AppendCaptureFields(SourceType type, SourceSettings settings, SettingsObject& object)
{
    if (type == SourceType::AudioInput || type == SourceType::AudioOutput)
    {
        std::wstring endpoint = ReadCaptureEndpointId(settings);
        // Folds ASCII capitals in the local copy, so "Default" and "DEFAULT" both count as the
        // default endpoint.
        for (wchar_t& character : endpoint)
        {
            if (character >= L'A' && character <= L'Z')
            {
                character = static_cast<wchar_t>(character - L'A' + L'a');
            }
        }
        Put(object, "usesDefaultEndpoint", JsonValue(endpoint == L"default"));
    }
    else
    {
        Put(object, "targetConfigured", JsonValue(HasConfiguredCaptureTarget(type, settings)));
    }
    if (type == SourceType::Ptz)
    {
        const std::wstring device = SettingText(settings, L"deviceType");
        // An exact match is required; an unlisted or missing device type is written as "None".
        const bool known = std::find(kPtzDeviceTypes.begin(), kPtzDeviceTypes.end(), device) != kPtzDeviceTypes.end();
        PutDocumentText(object, "deviceType", known ? std::wstring_view(device) : std::wstring_view(L"None"));
        Put(object, "previewConfigured", JsonValue(!SettingText(settings, L"previewAddress").empty()));
        Put(object, "credentialConfigured", JsonValue(PtzTargetHasCredentials(settings)));
    }
    if (type == SourceType::SrtInput || type == SourceType::RistInput || IsNetworkInput(type))
    {
        Put(object, "credentialConfigured", JsonValue(HasConfiguredInputCredential(type, settings)));
    }
    if (IsNetworkInput(type))
    {
        PutDocumentText(object, "provider", ConfiguredSourceProvider(type));
        // Of the network inputs, only the one with this value has a transport member. A setting
        // that is not text (kind 4) or is not listed exactly gives "Auto"; a stored "tcp"
        // therefore also gives "Auto".
        if (Value(type) == 49)
        {
            const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, L"rtspTransport");
            const std::wstring held = setting != nullptr && setting->kind == 4 ? ViewText(setting->textValue) : L"Auto";
            const bool known =
                std::find(kRtspTransports.begin(), kRtspTransports.end(), held) != kRtspTransports.end();
            PutDocumentText(object, "rtspTransport", known ? std::wstring_view(held) : std::wstring_view(L"Auto"));
        }
    }
    // Runs last, so the members above are already in the object and keep their values if a choice
    // has the same name.
    AppendCaptureChoiceFields(type, settings, object);
}

} // namespace Orvex::Native::Automation
