/*
 * Matches control events to bindings, decides which commands need a collection, and finds or
 * rewrites the entity ids inside a binding's JSON parameters. Matching is a single ranked pass
 * over the given bindings and uses no shared state. The other rules consult a set of callbacks,
 * either passed in or taken from a process-wide pointer guarded by a mutex. Reporting and
 * rewriting both parse the parameters first, but reporting skips what it cannot read, while
 * rewriting throws and leaves the binding as it was. Callbacks that a rule needs should be
 * installed before the forms without a services argument are used.
 */
#include "foundation/shortcuts/ShortcutRules.h"

#include "foundation/json/Json.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Orvex::Native::Core
{

namespace
{

using Security::JsonType;
using Security::JsonValue;

// Stands in for an empty requested scope, and marks the bindings that serve as fallback for other
// scopes.
constexpr std::wstring_view kGlobalScope = L"Global";
// In this scope only the bindings made for it apply, never the global ones.
constexpr std::wstring_view kExclusiveScope = L"Viruzi Dedovazu";
// For this command the "animation" parameter holds a source id, a line feed and further text, so
// only the part before the line feed is treated as an id.
constexpr std::wstring_view kCustomEventCommand = L"motion.source.customEvent.run";

constexpr const char* kValuesNotCopied = "Shortcut values could not be copied.";
constexpr const char* kTargetNotCopied = "Shortcut target could not be copied.";
constexpr const char* kSoundTargetNotCopied = "Transition sound target could not be copied.";

// Sorted by byte order, so lookups can bisect.
constexpr std::array<std::string_view, 57> kEntityReferenceNames = {
    "appleDeviceScreenSourceId",
    "applicationAudioCaptureSourceId",
    "audioInputSourceId",
    "audioOutputSourceId",
    "audioPresetId",
    "audioSourceId",
    "autoSwitcherId",
    "autoSwitcherItemId",
    "beforeSceneId",
    "cameraSourceId",
    "codecProfileId",
    "contentGroupId",
    "displayCaptureSourceId",
    "drawToolPresetId",
    "dynamicItemId",
    "dynamicSourceGroupId",
    "eventId",
    "feedLayoutId",
    "firstItemId",
    "fromSceneId",
    "gameCaptureSourceId",
    "imageSequenceSourceId",
    "imageSlideShowSourceId",
    "imageSourceId",
    "inputId",
    "itemSceneId",
    "layoutId",
    "multiviewId",
    "ndiInputSourceId",
    "networkInputSourceId",
    "omtInputSourceId",
    "outputProfileId",
    "participantId",
    "playlistId",
    "playlistItemId",
    "presentationSourceId",
    "ptzSourceId",
    "renderProfileId",
    "resizePolicyId",
    "ristInputSourceId",
    "roomId",
    "ruleId",
    "sceneGroupId",
    "sceneId",
    "sceneItemId",
    "sourceId",
    "srtInputSourceId",
    "tabId",
    "targetCollectionId",
    "targetTabId",
    "toSceneId",
    "transitionId",
    "triggerId",
    "videoColorProfileId",
    "videoPresetId",
    "videoSourceId",
    "windowCaptureSourceId",
};
// An entry added out of order stops the build here; otherwise the binary search could miss names
// that are in the table.
static_assert(std::is_sorted(kEntityReferenceNames.begin(), kEntityReferenceNames.end()));

// Property commands of sources that are edited outside any collection.
constexpr std::array<std::wstring_view, 9> kCollectionFreePrefixes = {
    L"source.gradient.stop.",           L"source.text.properties.",
    L"source.image.properties.",        L"source.imageSequence.properties.",
    L"source.video.properties.",        L"source.audio.properties.",
    L"source.dynamicMedia.properties.", L"source.imageSlideShow.properties.",
    L"source.videoCapture.properties.",
};

// Each prefix ends in a dot, so "scene." covers "scene.show" but not "sceneGroup.show". "source."
// also covers the collection-free prefixes above, which is why those have to be tested first.
constexpr std::array<std::wstring_view, 28> kCollectionPrefixes = {
    L"screenshot.",
    L"overlay.item.",
    L"underlay.item.",
    L"workspace.layout.",
    L"workspace.smartView.",
    L"effect.",
    L"scene.",
    L"source.",
    L"media.",
    L"imageSequence.",
    L"imageSlideshow.",
    L"replay.",
    L"auto_switcher.",
    L"dynamic.",
    L"guest.",
    L"ptz.",
    L"browser.",
    L"gameCapture.",
    L"subtitle.",
    L"virtualCamera.",
    L"recording.",
    L"stream.",
    L"externaloutput.",
    L"output.profile.",
    L"output.marking.",
    L"transition.saved.",
    L"transition.board.",
    L"motion.source.",
};

// Guards the pointer only. The set it points to is const, so callers read it after the lock is
// released.
std::mutex gServicesMutex;
std::shared_ptr<const ShortcutReferenceServices> gServices;

// Hands out shared ownership, so a set replaced in the middle of a call stays alive until that
// call lets go of it.
std::shared_ptr<const ShortcutReferenceServices> InstalledServices()
{
    std::lock_guard lock(gServicesMutex);
    if (gServices)
    {
        return gServices;
    }
    // Before any installation callers get a set whose members are all empty, so they can
    // dereference the result without a null check.
    static const auto none = std::make_shared<const ShortcutReferenceServices>();
    return none;
}

// Folds ASCII letters only, as the POSIX locale does; the process locale is never
// consulted, so a setlocale call elsewhere cannot change which binding matches.
bool EqualsInsensitive(std::wstring_view a, std::wstring_view b) noexcept
{
    return Core::Text::EqualsIgnoringAsciiCase(a, b);
}

// The member is tested before the call because calling an empty std::function throws
// std::bad_function_call. Without the service no command counts as a transition sound command.
bool IsTransitionSoundCommand(std::wstring_view commandId, const ShortcutReferenceServices& services)
{
    return services.isTransitionSoundCommand && services.isTransitionSoundCommand(commandId);
}

bool CanReadSessionIds(const ShortcutReferenceServices& services)
{
    return static_cast<bool>(services.parseOutputProfileRuntimeSessionId);
}

// Rewriting takes the id apart and builds a new one, so it needs both callbacks, whereas reading
// needs only the parser.
bool CanRewriteSessionIds(const ShortcutReferenceServices& services)
{
    return services.parseOutputProfileRuntimeSessionId && services.outputProfileRuntimeSessionId;
}

// The parameters as a JSON object, or null when they are not one.
bool TryParseParameters(const std::wstring& parameters, JsonValue& root)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(parameters, utf8))
    {
        return false;
    }
    std::wstring error;
    // Valid JSON is not enough: text such as [1] parses but has no object value, so it is refused.
    // After a true result callers dereference ObjectValue() without checking it again.
    return Security::ParseJson(utf8, root, error, Security::kDefaultJsonMaxBytes) && root.ObjectValue() != nullptr;
}

std::wstring ToWideOrThrow(std::string_view utf8, const char* message)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(utf8, wide))
    {
        throw std::invalid_argument(message);
    }
    return wide;
}

std::string ToUtf8OrThrow(std::wstring_view wide, const char* message)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(wide, utf8))
    {
        throw std::invalid_argument(message);
    }
    return utf8;
}

// The pointer refers into the map and is valid only while that entry exists. Null means the id is
// absent, which differs from an id mapped to an empty string.
const std::wstring* FindMapped(const std::map<std::wstring, std::wstring>& idMap, const std::wstring& id)
{
    const auto found = idMap.find(id);
    return found != idMap.end() ? &found->second : nullptr;
}

// The new UTF-8 text of a string member.
std::string RemapString(const std::string& name, const std::string& value, const ShortcutBindingRecord& binding,
                        const std::map<std::wstring, std::wstring>& idMap, const ShortcutReferenceServices& services)
{
    // An empty value names nothing, so it stays empty and never reaches the callbacks or the map.
    if (value.empty())
    {
        return value;
    }
    if (name == "sessionId")
    {
        // With either callback missing the session id is kept as it stands, in contrast to the
        // cases below, where an id that cannot be resolved becomes empty.
        if (!CanRewriteSessionIds(services))
        {
            return value;
        }
        const auto parts = services.parseOutputProfileRuntimeSessionId(ToWideOrThrow(value, kTargetNotCopied));
        if (!parts)
        {
            return {};
        }
        const std::wstring* layoutId = FindMapped(idMap, parts->first);
        const std::wstring* outputProfileId = FindMapped(idMap, parts->second);
        // Both halves must be in the map. A session id with one new and one old half would mix
        // entities of two collections, so it is dropped as a whole.
        if (layoutId == nullptr || outputProfileId == nullptr)
        {
            return {};
        }
        return ToUtf8OrThrow(services.outputProfileRuntimeSessionId(*layoutId, *outputProfileId), kTargetNotCopied);
    }
    if (name == "animation" && binding.commandId == kCustomEventCommand)
    {
        const std::wstring wide = ToWideOrThrow(value, kTargetNotCopied);
        const std::size_t lineFeed = wide.find(L'\n');
        if (lineFeed == std::wstring::npos)
        {
            return {};
        }
        const std::wstring* sourceId = FindMapped(idMap, wide.substr(0, lineFeed));
        if (sourceId == nullptr)
        {
            return {};
        }
        // The tail starts at the line feed itself, so the separator survives. With s1 mapped to
        // s9, "s1", line feed, "fade" becomes "s9", line feed, "fade".
        return ToUtf8OrThrow(*sourceId + wide.substr(lineFeed), kTargetNotCopied);
    }
    // "targetId" is not in the entity name table, so for other commands it falls through to the
    // end and is returned unchanged.
    if (name == "targetId" && IsTransitionSoundCommand(binding.commandId, services))
    {
        if (!services.remapTransitionSoundTarget)
        {
            return value;
        }
        const std::wstring target = ToWideOrThrow(value, kSoundTargetNotCopied);
        return ToUtf8OrThrow(services.remapTransitionSoundTarget(target, idMap), kSoundTargetNotCopied);
    }
    if (IsShortcutEntityReference(name))
    {
        const std::wstring* mapped = FindMapped(idMap, ToWideOrThrow(value, kTargetNotCopied));
        return mapped != nullptr ? ToUtf8OrThrow(*mapped, kTargetNotCopied) : std::string{};
    }
    return value;
}

// The scene ids mapped one by one; a single id missing from the map empties the list.
JsonValue::Array RemapSceneIds(const JsonValue::Array& items, const std::map<std::wstring, std::wstring>& idMap)
{
    JsonValue::Array mapped;
    mapped.reserve(items.size());
    for (const JsonValue& item : items)
    {
        const std::string* text = item.String();
        if (text == nullptr)
        {
            // A list item that is not a string aborts the whole rewrite, while an unknown id only
            // empties the list.
            throw std::invalid_argument(kTargetNotCopied);
        }
        const std::wstring* newId = FindMapped(idMap, ToWideOrThrow(*text, kTargetNotCopied));
        if (newId == nullptr)
        {
            // Ids mapped so far are discarded too: for [a, b] with only a in the map the result is
            // [], not a shortened list.
            mapped.clear();
            break;
        }
        mapped.emplace_back(ToUtf8OrThrow(*newId, kTargetNotCopied));
    }
    return mapped;
}

// Stored parameters keep the "%.17g" form of the classic locale (2.0 is "2", 0.1 is
// "0.10000000000000001"), not the writer's shortest one.
void WriteDouble(Security::JsonWriter& out, double value)
{
    // The longest results, such as "-1.2345678901234567e-308" with 24 characters, fit with room to
    // spare.
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 17);
    if (ec != std::errc{})
    {
        throw std::invalid_argument(kValuesNotCopied);
    }
    out.Raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace

void InstallShortcutReferenceServices(ShortcutReferenceServices services)
{
    // The set is built before the lock is taken, so the allocation does not hold up readers; under
    // the lock only the pointer changes.
    auto installed = std::make_shared<const ShortcutReferenceServices>(std::move(services));
    std::lock_guard lock(gServicesMutex);
    gServices = std::move(installed);
}

// Keeps the best rank seen so far and whether it was seen more than once. The winner is copied
// into the result, so the result does not depend on the span's lifetime.
ShortcutMatchResult MatchShortcutBinding(std::span<const ShortcutBindingRecord> bindings,
                                         std::wstring_view collectionId, unsigned deviceKind, unsigned actionKind,
                                         std::wstring_view controlId, std::wstring_view scope)
{
    ShortcutMatchResult result;
    if (controlId.empty() || collectionId.empty())
    {
        return result;
    }
    if (scope.empty())
    {
        scope = kGlobalScope;
    }
    // Compared without regard to ASCII case, like the scopes in the loop, so another spelling of
    // the exclusive scope still shuts out global bindings.
    const bool globalApplies = !EqualsInsensitive(scope, kExclusiveScope);

    const ShortcutBindingRecord* best = nullptr;
    int bestRank = -1;
    bool ambiguous = false;
    for (const ShortcutBindingRecord& binding : bindings)
    {
        // The collection is compared exactly and is not empty at this point, so a binding with an
        // empty collectionId never matches here. Only the control text ignores ASCII case.
        if (!binding.enabled || binding.controlId.empty() || binding.deviceKind != deviceKind ||
            binding.actionKind != actionKind || binding.collectionId != collectionId ||
            !EqualsInsensitive(binding.controlId, controlId))
        {
            continue;
        }
        int rank = -1;
        // When the requested scope is itself "Global", global bindings match here with rank 1, and
        // the fallback branch is not reached.
        if (EqualsInsensitive(binding.scope, scope))
        {
            rank = 1;
        }
        else if (globalApplies && EqualsInsensitive(binding.scope, kGlobalScope))
        {
            rank = 0;
        }
        else
        {
            continue;
        }
        if (rank > bestRank)
        {
            best = &binding;
            bestRank = rank;
            // A better rank cancels ties among weaker bindings: ranks 0, 0, 1 give one clear
            // match, while 0, 1, 1 stay ambiguous. A lower rank after a higher one changes
            // nothing.
            ambiguous = false;
        }
        else if (rank == bestRank)
        {
            ambiguous = true;
        }
    }

    if (ambiguous)
    {
        // The binding stays a default record, so callers must look at the status before using it.
        result.status = 2;
    }
    else if (best != nullptr)
    {
        result.status = 1;
        result.binding = *best;
    }
    return result;
}

bool ShortcutRequiresCollection(std::wstring_view commandId)
{
    // The temporary shared pointer lives until the end of this full expression, which keeps the
    // referenced set alive for the whole call. The other forms without a services argument rely on
    // the same rule.
    return ShortcutRequiresCollection(commandId, *InstalledServices());
}

bool ShortcutRequiresCollection(std::wstring_view commandId, const ShortcutReferenceServices& services)
{
    const auto startsWith = [commandId](std::wstring_view prefix) { return commandId.starts_with(prefix); };
    // Exceptions go first: "source.text.properties.font" ends here with false, while
    // "source.rename" goes on and is caught by "source." below.
    if (std::any_of(kCollectionFreePrefixes.begin(), kCollectionFreePrefixes.end(), startsWith))
    {
        return false;
    }
    if (std::any_of(kCollectionPrefixes.begin(), kCollectionPrefixes.end(), startsWith) ||
        commandId == L"trigger.execute" || commandId == L"output.status.get" ||
        IsTransitionSoundCommand(commandId, services))
    {
        return true;
    }
    if (commandId.starts_with(L"audio."))
    {
        // Audio commands need a collection except those for the master and the buses: "audio.mute"
        // gives true, "audio.master.mute" false.
        return !commandId.starts_with(L"audio.master.") && !commandId.starts_with(L"audio.bus.");
    }
    return false;
}

bool IsShortcutEntityReference(std::string_view name)
{
    return std::binary_search(kEntityReferenceNames.begin(), kEntityReferenceNames.end(), name);
}

std::vector<ShortcutEntityReference> ShortcutEntityReferences(const ShortcutBindingRecord& binding)
{
    return ShortcutEntityReferences(binding, *InstalledServices());
}

// Applies the same name rules as RemapString for session ids, custom event animations and table
// names. A new kind of reference has to be added in both places, or ids would be reported but not
// rewritten, or the reverse.
std::vector<ShortcutEntityReference> ShortcutEntityReferences(const ShortcutBindingRecord& binding,
                                                              const ShortcutReferenceServices& services)
{
    std::vector<ShortcutEntityReference> references;
    JsonValue root;
    if (!TryParseParameters(binding.commandParameters, root))
    {
        return references;
    }
    for (const auto& [name, value] : *root.ObjectValue())
    {
        // Handled before the string members because its value is an array, which the string test
        // below would skip. Each usable item is reported under "sceneId"; items that are empty,
        // not strings or not convertible are passed over.
        if (name == "referencedSceneIds")
        {
            if (const JsonValue::Array* items = value.ArrayValue())
            {
                for (const JsonValue& item : *items)
                {
                    std::wstring id;
                    if (const std::string* text = item.String();
                        text != nullptr && Text::TryUtf8ToWide(*text, id) && !id.empty())
                    {
                        references.emplace_back("sceneId", std::move(id));
                    }
                }
            }
            continue;
        }
        const std::string* text = value.String();
        std::wstring id;
        if (text == nullptr || !Text::TryUtf8ToWide(*text, id) || id.empty())
        {
            continue;
        }
        if (name == "sessionId")
        {
            if (CanReadSessionIds(services))
            {
                if (auto parts = services.parseOutputProfileRuntimeSessionId(id))
                {
                    // One session id yields two references, layout first, under names that are
                    // also in the entity table.
                    references.emplace_back("layoutId", std::move(parts->first));
                    references.emplace_back("outputProfileId", std::move(parts->second));
                }
            }
        }
        else if (name == "animation" && binding.commandId == kCustomEventCommand)
        {
            const std::size_t lineFeed = id.find(L'\n');
            // A line feed at position 0 means an empty source id, which is not reported.
            if (lineFeed != std::wstring::npos && lineFeed > 0)
            {
                references.emplace_back("sourceId", id.substr(0, lineFeed));
            }
        }
        else if (IsShortcutEntityReference(name))
        {
            references.emplace_back(name, std::move(id));
        }
    }
    return references;
}

void RemapShortcutReferences(ShortcutBindingRecord& binding, const std::map<std::wstring, std::wstring>& idMap)
{
    RemapShortcutReferences(binding, idMap, *InstalledServices());
}

// Builds a complete new JSON text and touches the binding only in the last statement, so an
// exception from any step leaves it unchanged. Member names are copied as they are; only string
// values and the scene id list can change.
void RemapShortcutReferences(ShortcutBindingRecord& binding, const std::map<std::wstring, std::wstring>& idMap,
                             const ShortcutReferenceServices& services)
{
    JsonValue root;
    if (!TryParseParameters(binding.commandParameters, root))
    {
        throw std::invalid_argument(kValuesNotCopied);
    }

    std::string json;
    json.reserve(binding.commandParameters.size() + 16);
    Security::JsonWriter writer(json);
    writer.BeginObject();
    for (const auto& [name, value] : *root.ObjectValue())
    {
        writer.Key(name);
        switch (value.Kind())
        {
        case JsonType::String:
            // RemapString also gets the binding, because the meaning of "animation" and "targetId"
            // depends on the command id.
            writer.String(RemapString(name, *value.String(), binding, idMap, services));
            break;
        case JsonType::Boolean:
            writer.Boolean(*value.Boolean());
            break;
        case JsonType::Integer:
            writer.Integer(*value.Integer());
            break;
        case JsonType::Number:
            WriteDouble(writer, *value.Number());
            break;
        case JsonType::Array:
        {
            std::string array;
            // The array is serialized into its own buffer and then inserted raw, since it is
            // already JSON. Arrays other than "referencedSceneIds" keep their strings unchanged.
            const bool written =
                name == "referencedSceneIds"
                    ? Security::TrySerializeJsonStringArray(RemapSceneIds(*value.ArrayValue(), idMap), array)
                    : Security::TrySerializeJsonStringArray(*value.ArrayValue(), array);
            if (!written)
            {
                throw std::invalid_argument(kValuesNotCopied);
            }
            writer.Raw(array);
            break;
        }
        default:
            // Kinds without a case above, such as a nested object, cannot be part of stored
            // parameters, so the copy is refused rather than the member dropped.
            throw std::invalid_argument(kValuesNotCopied);
        }
    }
    writer.EndObject();

    // Numbers come back with 17 significant digits and ids as long as the map makes
    // them, so the result can outgrow what the document reader takes; storing it would
    // make the whole document unreadable.
    std::wstring remapped = ToWideOrThrow(json, kValuesNotCopied);
    // Growth is real even without any id: 0.1 takes 3 characters in the input and 19 as
    // "0.10000000000000001".
    if (!ShortcutDocument::ParametersReadable(remapped))
    {
        throw std::invalid_argument(kValuesNotCopied);
    }
    binding.commandParameters = std::move(remapped);
}

} // namespace Orvex::Native::Core
