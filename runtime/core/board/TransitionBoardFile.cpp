/*
 * Writes a collection's transition board rules to a JSON file and reads them back as rule records.
 * The file names scenes and transitions and holds no ids: export turns ids into names, and import
 * looks the names up in the target collection, so a board can move between collections that use
 * the same names. Encoding and decoding work purely on text and a snapshot, which they only read,
 * while the two file functions add size checks and disk access around them. Decoded rules are
 * returned to the caller and nothing is applied here.
 */
#include "runtime/core/board/TransitionBoardFile.h"

#include "foundation/json/Json.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace Orvex::Native::Core
{

namespace
{

// Compared exactly, including case, when a file is read. The encoder writes the version number as
// literal text, so that text and kVersion have to change together.
constexpr std::string_view kFormat = "Orvex Transition Board";
constexpr std::int64_t kVersion = 1;

CoreResult Fail(CoreErrorCode code, std::wstring_view key, std::uint32_t nativeCode = 0)
{
    return Localization::Failure(code, key, {}, nativeCode);
}

std::wstring TrimWhitespace(std::wstring_view text)
{
    return std::wstring(Text::TrimWideSpace(text));
}

// Same length, and equal once A-Z are folded on both sides.
bool NamesMatch(std::wstring_view stored, std::wstring_view wanted)
{
    return Text::EqualsIgnoringAsciiCase(stored, wanted);
}

// The pointer leads into the snapshot and is valid only as long as its collections are not
// changed. Ids are compared exactly, unlike names.
const CollectionRecord* FindCollection(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (collection.id == id)
        {
            return &collection;
        }
    }
    return nullptr;
}

// Both ids must match, so a scene of another collection is never found even if it has the same id.
const SceneRecord* FindScene(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view sceneId)
{
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == collectionId && scene.id == sceneId)
        {
            return &scene;
        }
    }
    return nullptr;
}

// The UTF-8 form of a stored name; empty when it is not valid Unicode.
std::string Utf8(std::wstring_view text)
{
    std::string bytes;
    Text::TryWideToUtf8(text, bytes);
    return bytes;
}

// Only the value is escaped. The key goes out as it stands and must be a plain literal without
// quotes or backslashes.
void AppendString(std::string& out, std::string_view key, std::wstring_view value)
{
    out += '"';
    out += key;
    out += "\": \"";
    out += Security::EscapeJsonString(Utf8(value));
    out += '"';
}

// Takes an unsigned value, so a signed 32-bit field must be cast to uint32 first; a direct
// conversion of -1 would print a 20-digit number.
void AppendNumber(std::string& out, std::string_view key, std::uint64_t value)
{
    out += '"';
    out += key;
    out += "\": ";
    out += std::to_string(value);
}

// Refuses a missing member, a non-string, an embedded zero character and invalid UTF-8 with the
// same error. An empty string is accepted, and callers decide whether it is allowed. `out` is
// written only on success.
CoreResult RequireString(const Security::JsonValue& object, std::string_view key, std::wstring& out)
{
    const Security::JsonValue* member = object.Find(key);
    const std::string* text = member != nullptr ? member->String() : nullptr;
    std::wstring wide;
    if (text == nullptr || text->find('\0') != std::string::npos || !Text::TryUtf8ToWide(*text, wide))
    {
        return Fail(CoreErrorCode::InvalidData, L"native.283c3472ca07ad16");
    }
    out = TrimWhitespace(wide);
    return CoreOk();
}

// An empty name succeeds with an empty id, the form export uses for a rule side that has no scene.
// The search goes on after the first hit to detect ambiguity: with scenes "Intro" and "INTRO" in
// one collection, "intro" is refused instead of picking one.
CoreResult ResolveSceneName(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                            std::wstring& sceneId)
{
    sceneId.clear();
    if (name.empty())
    {
        return CoreOk();
    }
    const SceneRecord* found = nullptr;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == collectionId && NamesMatch(scene.name, name))
        {
            if (found != nullptr)
            {
                return Fail(CoreErrorCode::InvalidState, L"native.639f6c35bae711fc");
            }
            found = &scene;
        }
    }
    if (found == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.1fffdc8054956297");
    }
    sceneId = found->id;
    return CoreOk();
}

// Only active transitions of the right kind are candidates, so two transitions with one name but
// different kinds are not ambiguous. The kinds are compared as 64-bit values, so a huge number in
// the file can't be cut down to a valid kind.
CoreResult ResolveTransitionName(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                                 std::int64_t kind, std::wstring& transitionId)
{
    transitionId.clear();
    const SavedSceneTransitionRecord* found = nullptr;
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.collection_id == collectionId && transition.is_active &&
            static_cast<std::int64_t>(transition.transition_kind) == kind && NamesMatch(transition.name, name))
        {
            if (found != nullptr)
            {
                return Fail(CoreErrorCode::InvalidState, L"native.bcb6f00ad5b44941");
            }
            found = &transition;
        }
    }
    if (found == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.5bbc0424c62602ed");
    }
    transitionId = found->id;
    return CoreOk();
}

// Checks the shape of the entry first and looks names up only afterwards, so a malformed entry is
// reported as invalid data and not as a missing scene.
CoreResult DecodeRule(const DomainSnapshot& snapshot, const std::wstring& collectionId, const Security::JsonValue& item,
                      TransitionBoardRuleRecord& rule)
{
    if (item.ObjectValue() == nullptr)
    {
        return Fail(CoreErrorCode::InvalidData, L"native.80c4cab5cd079592");
    }
    std::wstring fromScene;
    std::wstring toScene;
    std::wstring transition;
    for (const auto& [key, out] : {std::pair<std::string_view, std::wstring*>{"fromScene", &fromScene},
                                   {"toScene", &toScene},
                                   {"transition", &transition}})
    {
        if (CoreResult read = RequireString(item, key, *out); read.Failed())
        {
            return read;
        }
    }
    const Security::JsonValue* kindMember = item.Find("transitionKind");
    const Security::JsonValue* durationMember = item.Find("durationMilliseconds");
    const std::int64_t* kind = kindMember != nullptr ? kindMember->Integer() : nullptr;
    const std::int64_t* duration = durationMember != nullptr ? durationMember->Integer() : nullptr;
    // A transition name is required, while either scene name may be empty. The duration must lie
    // between 0 and 4,294,967,295, which is what makes the later narrowing to 32 bits lossless.
    if (transition.empty() || kind == nullptr || duration == nullptr || *duration < 0 ||
        *duration > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
    {
        return Fail(CoreErrorCode::InvalidData, L"native.0c40251d5b658b80");
    }
    // Starts from a default record, so the rule's own id stays at its default; the file carries
    // none.
    rule = TransitionBoardRuleRecord{};
    rule.collection_id = collectionId;
    if (CoreResult from = ResolveSceneName(snapshot, collectionId, fromScene, rule.from_scene_id); from.Failed())
    {
        return from;
    }
    if (CoreResult to = ResolveSceneName(snapshot, collectionId, toScene, rule.to_scene_id); to.Failed())
    {
        return to;
    }
    if (CoreResult found = ResolveTransitionName(snapshot, collectionId, transition, *kind, rule.transition_id);
        found.Failed())
    {
        return found;
    }
    // Stored as the unsigned 32-bit value it is.
    rule.duration_ms = static_cast<std::int32_t>(static_cast<std::uint32_t>(*duration));
    return CoreOk();
}

} // namespace

// An empty `ruleIds` selects all rules of the collection. The output follows the snapshot's order,
// not that of `ruleIds`. The archive is cleared first and assigned last, so it stays empty on
// failure.
CoreResult EncodeTransitionBoardArchive(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                        const std::vector<std::wstring>& ruleIds, std::string& archive)
{
    archive.clear();
    const std::wstring id = TrimWhitespace(collectionId);
    const CollectionRecord* collection = FindCollection(snapshot, id);
    if (collection == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.4ac043d04d32a13e");
    }
    std::vector<const TransitionBoardRuleRecord*> selected;
    for (const TransitionBoardRuleRecord& rule : snapshot.transition_board_rules)
    {
        if (rule.collection_id == collection->id &&
            (ruleIds.empty() || std::find(ruleIds.begin(), ruleIds.end(), rule.id) != ruleIds.end()))
        {
            selected.push_back(&rule);
        }
    }
    // Compares counts to catch an id that matched no rule of this collection. An id listed twice
    // also fails, as it counts twice in `ruleIds` but selects its rule once.
    if (!ruleIds.empty() && selected.size() != ruleIds.size())
    {
        return Fail(CoreErrorCode::NotFound, L"native.a45518cbc301f40b");
    }

    std::string text = "{\n  \"format\": \"";
    text += kFormat;
    text += "\",\n  \"version\": 1,\n  \"enabled\": ";
    text += collection->transition_board_enabled ? "true" : "false";
    text += ",\n  \"rules\": [";
    bool first = true;
    for (const TransitionBoardRuleRecord* rule : selected)
    {
        const SceneRecord* from = nullptr;
        const SceneRecord* to = nullptr;
        // An empty id is legitimate and leaves the pointer null, but an id whose scene can't be
        // found stops the export. Written as an empty name, it would read back as a rule with no
        // scene on that side.
        if ((!rule->from_scene_id.empty() &&
             (from = FindScene(snapshot, collection->id, rule->from_scene_id)) == nullptr) ||
            (!rule->to_scene_id.empty() && (to = FindScene(snapshot, collection->id, rule->to_scene_id)) == nullptr))
        {
            return Fail(CoreErrorCode::InvalidData, L"native.f1e542468253cdb2");
        }
        const SavedSceneTransitionRecord* transition = nullptr;
        for (const SavedSceneTransitionRecord& candidate : snapshot.saved_scene_transitions)
        {
            // Inactive transitions are skipped here because the decoder ignores them too; a rule
            // exported with one could not be imported again.
            if (candidate.collection_id == collection->id && candidate.id == rule->transition_id && candidate.is_active)
            {
                transition = &candidate;
                break;
            }
        }
        if (transition == nullptr)
        {
            return Fail(CoreErrorCode::InvalidData, L"native.f1e542468253cdb2");
        }
        // The separator goes before each entry, so no comma follows the last one. With no rules
        // the array is written as [  ], which is still valid JSON.
        text += first ? "\n" : ",\n";
        first = false;
        text += "    {";
        AppendString(text, "fromScene", from != nullptr ? std::wstring_view(from->name) : std::wstring_view());
        text += ", ";
        AppendString(text, "toScene", to != nullptr ? std::wstring_view(to->name) : std::wstring_view());
        text += ", ";
        AppendString(text, "transition", transition->name);
        text += ", ";
        AppendNumber(text, "transitionKind", static_cast<std::uint32_t>(transition->transition_kind));
        text += ", ";
        // Mirrors the storage form used when decoding: 3,000,000,000 ms is held in the signed
        // field as -1,294,967,296, and the cast brings back 3,000,000,000.
        AppendNumber(text, "durationMilliseconds", static_cast<std::uint32_t>(rule->duration_ms));
        text += "}";
    }
    if (!first)
    {
        text += "\n";
    }
    text += "  ]\n}\n";
    archive = std::move(text);
    return CoreOk();
}

// Encodes everything in memory before touching the disk, so a rule that can't be exported leaves
// an existing file as it was. The text then goes to a temporary file that takes the target's
// place.
CoreResult ExportTransitionBoardFile(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     const std::vector<std::wstring>& ruleIds, const std::filesystem::path& path)
{
    std::string archive;
    if (CoreResult encoded = EncodeTransitionBoardArchive(snapshot, collectionId, ruleIds, archive); encoded.Failed())
    {
        return encoded;
    }
    if (path.empty() || !path.has_filename())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.080533291c8efcee");
    }
    std::error_code error;
    // A bare file name has no parent, and there is then no directory to create. Directories that
    // already exist are not an error.
    if (path.has_parent_path())
    {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
        {
            return Fail(CoreErrorCode::StorageFailed, L"native.b04c020c247bb8c7");
        }
    }
    // Appends to the full name, so "board.json" becomes "board.json.tmp" in the same directory and
    // the replacement stays on one volume.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // Clears a leftover from an earlier run. The result is ignored, since opening the file below
    // shows whether the path can be written.
    std::filesystem::remove(temporary, error);
    {
        // The enclosing block closes the stream before the replacement, because Windows would
        // normally refuse to replace a file from one that is still open for writing.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return Fail(CoreErrorCode::StorageFailed, L"native.fef18eb2f6b4c5b5");
        }
        out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
        // Pushes buffered bytes out now, so a full disk shows up in the check below and not
        // unnoticed in the destructor.
        out.flush();
        if (!out)
        {
            // Closed first, since an open file can't normally be removed on Windows.
            out.close();
            std::filesystem::remove(temporary, error);
            return Fail(CoreErrorCode::StorageFailed, L"native.97f73ea3dccb62f0");
        }
    }
    // Until this call the old file at `path` is untouched, so each earlier failure leaves it
    // intact.
    const ::Orvex::Platform::Foundation::OperationResult replaced = ::Orvex::Platform::Foundation::ReplaceFileAtomically(temporary, path);
    if (!replaced.succeeded)
    {
        std::filesystem::remove(temporary, error);
        return Fail(CoreErrorCode::StorageFailed, L"native.43cb1ee5cffaf95d", replaced.nativeError);
    }
    return CoreOk();
}

// For text that did not come from a file; ImportTransitionBoardFile passes its own limit to the
// other overload.
CoreResult DecodeTransitionBoardArchive(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                        std::string_view text, bool& enabled,
                                        std::vector<TransitionBoardRuleRecord>& rules)
{
    return DecodeTransitionBoardArchive(snapshot, collectionId, text, enabled, rules, kTransitionBoardTextLimit);
}

// Use the outputs only on success: if the third rule fails, `enabled` is already set and `rules`
// holds the first two.
CoreResult DecodeTransitionBoardArchive(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                        std::string_view text, bool& enabled,
                                        std::vector<TransitionBoardRuleRecord>& rules, std::size_t maxBytes)
{
    enabled = false;
    rules.clear();
    const std::wstring id = TrimWhitespace(collectionId);
    if (FindCollection(snapshot, id) == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.TransitionBoardArchive.ef2ab3c927a4");
    }
    Security::JsonValue document;
    std::wstring error;
    if (!Security::ParseJson(text, document, error, maxBytes) || document.ObjectValue() == nullptr)
    {
        return Fail(CoreErrorCode::InvalidData, L"native.85f88d545c5995a4");
    }
    const Security::JsonValue* format = document.Find("format");
    const Security::JsonValue* version = document.Find("version");
    const Security::JsonValue* enabledMember = document.Find("enabled");
    const Security::JsonValue* rulesMember = document.Find("rules");
    const std::string* formatText = format != nullptr ? format->String() : nullptr;
    const std::int64_t* versionNumber = version != nullptr ? version->Integer() : nullptr;
    const bool* enabledValue = enabledMember != nullptr ? enabledMember->Boolean() : nullptr;
    const Security::JsonValue::Array* items = rulesMember != nullptr ? rulesMember->ArrayValue() : nullptr;
    // Each pointer is null when the member is missing or has another type, and is tested before it
    // is followed. A version written as the string "1" is therefore refused, as is any number
    // other than kVersion.
    if (formatText == nullptr || *formatText != kFormat || versionNumber == nullptr || *versionNumber != kVersion ||
        enabledValue == nullptr || items == nullptr)
    {
        return Fail(CoreErrorCode::InvalidData, L"native.1dc402c86489bbf0");
    }
    enabled = *enabledValue;
    // Checked before memory is reserved and before names are looked up, so an oversized list is
    // turned away cheaply. Exactly the limit is accepted.
    if (items->size() > kTransitionBoardRuleLimit)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.97a7e0b2b1626891");
    }
    rules.reserve(items->size());
    for (const Security::JsonValue& item : *items)
    {
        TransitionBoardRuleRecord rule;
        if (CoreResult decoded = DecodeRule(snapshot, id, item, rule); decoded.Failed())
        {
            return decoded;
        }
        // Compares resolved ids, not the names in the file, so entries that spell a scene "Intro"
        // and "intro" still count as the same pair. Two empty sides are equal as well. The
        // transition plays no part: one pair can have only one rule.
        const bool samePair = std::any_of(rules.begin(), rules.end(), [&](const TransitionBoardRuleRecord& earlier) {
            return earlier.from_scene_id == rule.from_scene_id && earlier.to_scene_id == rule.to_scene_id;
        });
        if (samePair)
        {
            return Fail(CoreErrorCode::InvalidState, L"native.ac837bab02a392cb");
        }
        rules.push_back(std::move(rule));
    }
    return CoreOk();
}

// Checks the collection before opening anything. The outputs are cleared here too, because the
// early returns never reach the decoder that would clear them.
CoreResult ImportTransitionBoardFile(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     const std::filesystem::path& path, bool& enabled,
                                     std::vector<TransitionBoardRuleRecord>& rules)
{
    enabled = false;
    rules.clear();
    const std::wstring id = TrimWhitespace(collectionId);
    if (FindCollection(snapshot, id) == nullptr)
    {
        return Fail(CoreErrorCode::NotFound,
                    L"native.TransitionBoardArchive.ef2ab3c927a4.TransitionBoardArchive.ImportTransitionBoardFile");
    }
    std::error_code error;
    // A missing file and one that is too large end in the same error, before any content is read.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kTransitionBoardFileLimit)
    {
        return Fail(CoreErrorCode::StorageFailed, L"native.901d4837eee333a8");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return Fail(CoreErrorCode::StorageFailed, L"native.cef9f3ec18b13fc1");
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        return Fail(CoreErrorCode::StorageFailed, L"native.TransitionBoardArchive.61847d662a14");
    }
    // The same limit is passed on because the file may have grown after its size was taken; the
    // decoder applies it to the bytes actually read.
    return DecodeTransitionBoardArchive(snapshot, id, bytes, enabled, rules, kTransitionBoardFileLimit);
}

} // namespace Orvex::Native::Core
