#include "runtime/core/sound/SoundEffectsDocuments.h"

#include "foundation/text/TextEncoding.h"

#include <stdexcept>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

using Security::JsonValue;

constexpr std::int64_t kLargestInteger = 3600000;

[[noreturn]] void Refuse(const char* what)
{
    throw std::invalid_argument(what);
}

void AppendText(std::string& out, std::wstring_view text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        Refuse("Invalid text");
    }
    out.push_back('"');
    out += Security::EscapeJsonString(utf8);
    out.push_back('"');
}

void AppendMember(std::string& out, const char* name, std::wstring_view text)
{
    out.push_back('"');
    out += name;
    out += "\":";
    AppendText(out, text);
}

void AppendMember(std::string& out, const char* name, bool value)
{
    out.push_back('"');
    out += name;
    out += value ? "\":true" : "\":false";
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

std::wstring EncodeCollection(const State& state)
{
    std::string json = "{\"version\":1,\"pads\":[";
    for (std::size_t i = 0; i < state.pads.size(); ++i)
    {
        const Pad& pad = state.pads[i];
        json += i == 0 ? "{" : ",{";
        AppendMember(json, "id", pad.id);
        json.push_back(',');
        AppendMember(json, "name", pad.name);
        json.push_back(',');
        AppendMember(json, "soundId", pad.soundId);
        json.push_back(',');
        AppendMember(json, "loop", pad.loop);
        json.push_back(',');
        AppendMember(json, "imageFile", pad.imageFile);
        json.push_back('}');
    }
    json += "],\"favourites\":[";
    for (std::size_t i = 0; i < state.favourites.size(); ++i)
    {
        if (i != 0)
        {
            json.push_back(',');
        }
        AppendText(json, state.favourites[i]);
    }
    json += "],\"transitionSounds\":[";
    bool first = true;
    for (const auto& [context, soundId] : state.transitionSounds)
    {
        json += first ? "{" : ",{";
        first = false;
        AppendMember(json, "context", context);
        json.push_back(',');
        AppendMember(json, "soundId", soundId);
        json.push_back('}');
    }
    json += "]}";
    std::wstring wide;
    // Every text went through a strict conversion, so the document converts back.
    static_cast<void>(Text::TryUtf8ToWide(json, wide));
    return wide;
}

JsonValue ParseDocument(std::wstring_view document)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(document, utf8))
    {
        Refuse("Invalid text");
    }
    JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(utf8, root, error, kDocumentMaxBytes))
    {
        Refuse("Invalid sound library document");
    }
    return root;
}

std::int64_t ReadInteger(const JsonValue& object, std::string_view name)
{
    const std::int64_t* value = Member(object, name).Integer();
    if (value == nullptr || *value < 0 || *value > kLargestInteger)
    {
        Refuse("Invalid duration");
    }
    return *value;
}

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

std::map<std::wstring, std::wstring> ReadTransitionSounds(const JsonValue& document)
{
    std::map<std::wstring, std::wstring> bindings;
    for (const JsonValue& entry : ReadArray(document, "transitionSounds", kMaximumTransitionSoundBindings))
    {
        std::wstring context = ReadText(entry, "context");
        std::wstring soundId = ReadText(entry, "soundId");
        if (!IsValidTransitionContext(context) || !IsValidId(soundId) ||
            !bindings.emplace(std::move(context), std::move(soundId)).second)
        {
            Refuse("Invalid transition sound binding");
        }
    }
    return bindings;
}

} // namespace Orvex::Native::Core::SoundEffects
