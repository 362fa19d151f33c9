/*
 * Turns the sound library state into JSON text and back. Encoding goes through small writer
 * helpers that build one document in a fixed member order. Decoding parses the text, pulls members
 * out with type-checking readers and fills a local State, which passes ValidateState before it is
 * moved to the caller. Trouble travels in two ways: the readers throw std::invalid_argument, which
 * ReadBundledLibrary and DecodeState catch and turn into a localized failure, while broken content
 * rules return a failed CoreResult directly. ReadBundledLibrary comes first, because DecodeState
 * compares stored bundled sounds with the bundled state.
 */
#include "runtime/core/sound/SoundEffectsDocuments.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

using Security::JsonValue;

// Upper bound for integers read by ReadInteger, the version number included. It keeps the later
// casts to std::uint32_t lossless and is looser than the 60000 ms that ValidateState accepts for a
// sound: 90000 is read without complaint and refused there.
constexpr std::int64_t kLargestInteger = 3600000;
// Cap per list while reading. Folders and pads have a tighter limit of 256 in ValidateState, so a
// list of 300 pads is read in full and then refused.
constexpr std::size_t kMaximumEntries = 4096;
constexpr wchar_t kNotUpdatedKey[] = L"sfx.native.library.de03edebc7";

[[noreturn]] void Refuse(const char* what)
{
    throw std::invalid_argument(what);
}

void WriteText(Security::JsonWriter& out, std::wstring_view text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        Refuse("Invalid text");
    }
    out.String(utf8);
}

void WriteMember(Security::JsonWriter& out, const char* name, std::wstring_view text)
{
    out.Key(name);
    WriteText(out, text);
}

// A raw wide string pointer or literal passed as the value would pick this overload, since pointer
// to bool is a built-in conversion and beats the one to std::wstring_view. Pass text as
// std::wstring or std::wstring_view.
void WriteMember(Security::JsonWriter& out, const char* name, bool value)
{
    out.Key(name).Boolean(value);
}

void WriteMember(Security::JsonWriter& out, const char* name, std::uint32_t value)
{
    out.Key(name).Integer(value);
}

// Writes `"name":[...]` with one element written by `write` per entry.
template <typename Range, typename Write>
void WriteArray(Security::JsonWriter& out, const char* name, const Range& entries, Write write)
{
    out.Key(name).BeginArray();
    for (const auto& entry : entries)
    {
        write(entry);
    }
    out.EndArray();
}

void WriteFolders(Security::JsonWriter& out, const State& state)
{
    WriteArray(out, "folders", state.folders, [&](const Folder& folder) {
        out.BeginObject();
        WriteMember(out, "id", folder.id);
        WriteMember(out, "name", folder.name);
        out.EndObject();
    });
}

void WriteSounds(Security::JsonWriter& out, const State& state)
{
    WriteArray(out, "sounds", state.sounds, [&](const Sound& sound) {
        out.BeginObject();
        WriteMember(out, "id", sound.id);
        WriteMember(out, "name", sound.name);
        WriteMember(out, "folderId", sound.folderId);
        WriteMember(out, "file", sound.file);
        WriteMember(out, "durationMilliseconds", sound.durationMilliseconds);
        WriteMember(out, "bundled", sound.bundled);
        WriteMember(out, "removed", sound.removed);
        out.EndObject();
    });
}

void WritePads(Security::JsonWriter& out, const State& state)
{
    WriteArray(out, "pads", state.pads, [&](const Pad& pad) {
        out.BeginObject();
        WriteMember(out, "id", pad.id);
        WriteMember(out, "name", pad.name);
        WriteMember(out, "soundId", pad.soundId);
        WriteMember(out, "loop", pad.loop);
        WriteMember(out, "imageFile", pad.imageFile);
        out.EndObject();
    });
}

void WriteFavourites(Security::JsonWriter& out, const State& state)
{
    WriteArray(out, "favourites", state.favourites, [&](const std::wstring& id) { WriteText(out, id); });
}

void WriteBindings(Security::JsonWriter& out, const State& state)
{
    WriteArray(out, "transitionSounds", state.transitionSounds, [&](const auto& binding) {
        out.BeginObject();
        WriteMember(out, "context", binding.first);
        WriteMember(out, "soundId", binding.second);
        out.EndObject();
    });
}

std::wstring WideDocument(const std::string& json)
{
    std::wstring wide;
    // Every text went through a strict conversion, so the document converts back.
    static_cast<void>(Text::TryUtf8ToWide(json, wide));
    return wide;
}

JsonValue ParseUtf8(std::string_view utf8)
{
    JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(utf8, root, error, kDocumentMaxBytes))
    {
        Refuse("Invalid sound library document");
    }
    return root;
}

CoreResult Refused(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

// A path below the library root: relative, with slashes only and no ".." step.
bool IsSafeRelativePath(std::wstring_view file)
{
    // A backslash is an ordinary character in POSIX paths but a separator on Windows, so it is
    // refused before the path is split.
    if (file.find(L'\\') != std::wstring_view::npos)
    {
        return false;
    }
    const std::filesystem::path path = Paths::FromWideText(file);
    if (path.has_root_directory() || path.has_root_name())
    {
        return false;
    }
    // Whole path steps are compared, so a/../b.wav fails while a..b.wav passes. An empty text
    // passes here too and is refused later by ValidateState.
    return std::none_of(path.begin(), path.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

// The folders and sounds of a library document in place of the bundled ones.
CoreResult ReadLibraryDocument(const State& bundled, const JsonValue& root, State& state)
{
    // A version such as 2 is refused with this key, whereas a missing or non-integer version
    // throws in ReadInteger and ends in the catch of DecodeState.
    if (ReadInteger(root, "version") != 1)
    {
        return Refused(kNotUpdatedKey);
    }
    // The bundled entries copied in by DecodeState are dropped, so a shipped sound that the
    // document does not list is absent from the result. The listed folders must include unfiled,
    // or ValidateState refuses the state.
    state.folders.clear();
    state.sounds.clear();
    for (const JsonValue& entry : ReadArray(root, "folders", kMaximumEntries))
    {
        std::wstring id = ReadText(entry, "id");
        state.folders.push_back(Folder{std::move(id), ReadText(entry, "name")});
    }
    for (const JsonValue& entry : ReadArray(root, "sounds", kMaximumEntries))
    {
        Sound sound;
        sound.id = ReadText(entry, "id");
        sound.name = ReadText(entry, "name");
        sound.folderId = ReadText(entry, "folderId");
        sound.file = ReadText(entry, "file");
        sound.durationMilliseconds = static_cast<std::uint32_t>(ReadInteger(entry, "durationMilliseconds"));
        sound.bundled = ReadBoolean(entry, "bundled");
        sound.removed = ReadBoolean(entry, "removed");
        // The bundled flag is checked against the shipped library: the id must exist there with
        // the same file and duration. One mismatch, say 1200 ms stored against 1250 ms shipped,
        // refuses the whole document. Name, folder and removed may differ, since commands can
        // change those.
        if (sound.bundled)
        {
            const Sound* shipped = FindSound(bundled, sound.id);
            if (shipped == nullptr || shipped->file != sound.file ||
                shipped->durationMilliseconds != sound.durationMilliseconds)
            {
                return Refused(kNotUpdatedKey);
            }
        }
        else if (!IsBareFileName(sound.file))
        {
            return Refused(kNotUpdatedKey);
        }
        state.sounds.push_back(std::move(sound));
    }
    return CoreOk();
}

// The pads, favourites and bindings of a collection document.
CoreResult ReadCollectionDocument(const JsonValue& root, State& state)
{
    if (ReadInteger(root, "version") != 1)
    {
        return Refused(kNotUpdatedKey);
    }
    // Pads and favourites are appended to what state already holds, while the bindings are
    // replaced, so the bundled state handed to DecodeState should carry no pads or favourites.
    for (const JsonValue& entry : ReadArray(root, "pads", kMaximumEntries))
    {
        Pad pad;
        pad.id = ReadText(entry, "id");
        pad.name = ReadText(entry, "name");
        pad.soundId = ReadText(entry, "soundId");
        pad.loop = ReadBoolean(entry, "loop");
        if (entry.Find("imageFile") != nullptr)
        {
            pad.imageFile = ReadText(entry, "imageFile");
        }
        state.pads.push_back(std::move(pad));
    }
    for (const JsonValue& entry : ReadArray(root, "favourites", kMaximumEntries))
    {
        // An entry that is not a string returns a refusal from here, while one with bad UTF-8
        // throws and gets the key of DecodeState's catch.
        const std::string* text = entry.String();
        std::wstring id;
        if (text == nullptr)
        {
            return Refused(kNotUpdatedKey);
        }
        if (!Text::TryUtf8ToWide(*text, id))
        {
            Refuse("Invalid text");
        }
        state.favourites.push_back(std::move(id));
    }
    state.transitionSounds = ReadTransitionSounds(root);
    return CoreOk();
}

const JsonValue& Member(const JsonValue& object, std::string_view name)
{
    const JsonValue* member = object.Find(name);
    if (member == nullptr)
    {
        Refuse("Missing field");
    }
    return *member;
}

} // namespace

std::wstring EncodeLibrary(const State& state)
{
    std::string json;
    Security::JsonWriter writer(json);
    // The version written here is the one ReadLibraryDocument insists on; changing one without the
    // other makes stored libraries unreadable.
    writer.BeginObject().Key("version").Integer(1);
    WriteFolders(writer, state);
    WriteSounds(writer, state);
    writer.EndObject();
    return WideDocument(json);
}

std::wstring EncodeCollection(const State& state)
{
    std::string json;
    Security::JsonWriter writer(json);
    writer.BeginObject().Key("version").Integer(1);
    WritePads(writer, state);
    WriteFavourites(writer, state);
    WriteBindings(writer, state);
    writer.EndObject();
    return WideDocument(json);
}

// Carries no version member, so DecodeState cannot read this text back.
std::string EncodeView(const State& state)
{
    std::string json;
    Security::JsonWriter writer(json);
    writer.BeginObject();
    WriteFolders(writer, state);
    WriteSounds(writer, state);
    WritePads(writer, state);
    WriteFavourites(writer, state);
    WriteBindings(writer, state);
    writer.EndObject();
    return json;
}

JsonValue ParseDocument(std::wstring_view document)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(document, utf8))
    {
        Refuse("Invalid text");
    }
    return ParseUtf8(utf8);
}

std::int64_t ReadInteger(const JsonValue& object, std::string_view name)
{
    const std::int64_t* value = Member(object, name).Integer();
    // The bounds are inclusive: 0 and 3600000 pass, -1 and 3600001 throw.
    if (value == nullptr || *value < 0 || *value > kLargestInteger)
    {
        Refuse("Invalid duration");
    }
    return *value;
}

// The result is a reference into object, so the parsed document has to outlive the loop that walks
// the list.
const JsonValue::Array& ReadArray(const JsonValue& object, std::string_view name, std::size_t maximum)
{
    const JsonValue::Array* items = Member(object, name).ArrayValue();
    if (items == nullptr || items->size() > maximum)
    {
        Refuse("Invalid list");
    }
    return *items;
}

std::wstring ReadText(const JsonValue& object, std::string_view name)
{
    const std::string* text = Member(object, name).String();
    if (text == nullptr)
    {
        Refuse("Invalid text field");
    }
    std::wstring wide;
    if (!Text::TryUtf8ToWide(*text, wide))
    {
        Refuse("Invalid text");
    }
    return wide;
}

bool ReadBoolean(const JsonValue& object, std::string_view name)
{
    const bool* value = Member(object, name).Boolean();
    if (value == nullptr)
    {
        Refuse("Invalid boolean");
    }
    return *value;
}

std::map<std::wstring, std::wstring> ReadTransitionSounds(const JsonValue& document)
{
    std::map<std::wstring, std::wstring> bindings;
    for (const JsonValue& entry : ReadArray(document, "transitionSounds", kMaximumTransitionSoundBindings))
    {
        std::wstring context = ReadText(entry, "context");
        std::wstring soundId = ReadText(entry, "soundId");
        // The checks run before emplace because emplace takes the strings by move. It reports
        // false for a context already in the map, so a second entry for one context throws instead
        // of being ignored. An empty sound id is refused as well: having no sound is expressed by
        // leaving the entry out.
        if (!IsValidTransitionContext(context) || !IsValidId(soundId) ||
            !bindings.emplace(std::move(context), std::move(soundId)).second)
        {
            Refuse("Invalid transition sound binding");
        }
    }
    return bindings;
}

CoreResult ReadBundledLibrary(const std::filesystem::path& root, State& out)
{
    const std::filesystem::path manifest = root / "manifest.json";
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(manifest, error);
    if (error || size > kDocumentMaxBytes)
    {
        return Refused(L"sfx.native.library.5f6cec85cc");
    }
    std::ifstream file(manifest, std::ios::binary);
    if (!file.is_open())
    {
        return Refused(L"sfx.native.library.5f6cec85cc.SoundEffectsLibrary1");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The buffer has the size measured above. A short read, or a further byte left behind, means
    // that the file changed in between, and the text would be padded with zeros or cut off.
    if (file.bad() || static_cast<std::size_t>(file.gcount()) != text.size() ||
        file.peek() != std::char_traits<char>::eof())
    {
        return Refused(kNotUpdatedKey);
    }

    State state;
    // Added ahead of the categories because ValidateState demands this folder even when no sound
    // is in it.
    state.folders.push_back(Folder{L"unfiled", L"Unfiled"});
    try
    {
        const JsonValue parsed = ParseUtf8(text);
        for (const JsonValue& entry : ReadArray(parsed, "sounds", kMaximumEntries))
        {
            if (ReadText(entry, "license_id") != L"CC0-1.0")
            {
                return Refused(kNotUpdatedKey);
            }
            const std::wstring category = ReadText(entry, "category");
            // Sounds of one category share a folder: the categories ui, ambience, ui give unfiled,
            // category:ui and category:ambience. The category becomes part of an id, so
            // ValidateState later refuses one with a space, or one longer than 151 characters (160
            // less the 9 of the prefix).
            std::wstring folderId = L"category:" + category;
            if (std::none_of(state.folders.begin(), state.folders.end(),
                             [&](const Folder& folder) { return folder.id == folderId; }))
            {
                state.folders.push_back(Folder{folderId, category});
            }
            Sound sound;
            sound.file = ReadText(entry, "relative_filename");
            if (!IsSafeRelativePath(sound.file))
            {
                return Refused(kNotUpdatedKey);
            }
            sound.id = ReadText(entry, "id");
            sound.name = ReadText(entry, "display_name");
            sound.durationMilliseconds = static_cast<std::uint32_t>(ReadInteger(entry, "duration_ms"));
            sound.folderId = std::move(folderId);
            sound.bundled = true;
            state.sounds.push_back(std::move(sound));
        }
    }
    catch (const std::invalid_argument&)
    {
        return Refused(L"sfx.native.library.9a9c8c0722");
    }
    if (CoreResult result = ValidateState(state); result.Failed())
    {
        return result;
    }
    out = std::move(state);
    return CoreOk();
}

CoreResult DecodeState(const State& bundled, std::wstring_view libraryDocument, std::wstring_view collectionDocument,
                       State& out)
{
    // Starting from the bundled state means that an empty library document keeps the shipped
    // folders and sounds.
    State state = bundled;
    try
    {
        if (!libraryDocument.empty())
        {
            if (CoreResult result = ReadLibraryDocument(bundled, ParseDocument(libraryDocument), state);
                result.Failed())
            {
                return result;
            }
        }
        // Default pads go in just for an empty document. A stored collection whose pads list is
        // empty gives no pads, so a user who removed them does not get them back.
        if (collectionDocument.empty())
        {
            AddDefaultPads(state);
        }
        else if (CoreResult result = ReadCollectionDocument(ParseDocument(collectionDocument), state);
                 result.Failed())
        {
            return result;
        }
    }
    catch (const std::invalid_argument&)
    {
        return Refused(L"sfx.native.library.22c0f9f17d.SoundEffectsLibrary.DecodeState");
    }
    // Checks what reading entry by entry does not, such as duplicate ids, a sound in an unknown
    // folder and the size limits.
    if (CoreResult result = ValidateState(state); result.Failed())
    {
        return result;
    }
    out = std::move(state);
    return CoreOk();
}

} // namespace Orvex::Native::Core::SoundEffects
