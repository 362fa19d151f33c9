/*
 * Fetches the transition sounds of a collection from the runtime and turns them into options of a
 * command field. ReadTransitionSoundChoices makes the call and parses the JSON answer;
 * AppendTransitionSoundChoices then picks one array out of that value and adds its usable entries.
 */
#include "automation/src/sources/TransitionSoundChoices.h"

#include "automation/src/commands/WorkspaceCommandFamilies.h"

#include "foundation/text/TextEncoding.h"

namespace Orvex::Native::Automation
{

// Returns true only if the runtime reports code 0, the answer converts to UTF-8 and the JSON
// parses. The parser's error text is dropped, so callers learn only that it failed.
bool ReadTransitionSoundChoices(OrvexRuntimeHandle runtime, OrvexRuntimeTransitionSoundFamily family,
                                const std::wstring& collectionId, Core::Security::JsonValue& out)
{
    std::u16string collection;
    for (const wchar_t character : collectionId)
    {
        const auto point = static_cast<std::uint32_t>(character);
        // Applies where wchar_t is wider than 16 bits: such a character becomes a surrogate pair.
        // For 0x1F600 the remainder is 0xF600, which gives 0xD83D and 0xDE00.
        if (point >= 0x10000)
        {
            collection.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            collection.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
        else
        {
            collection.push_back(static_cast<char16_t>(point));
        }
    }
    OrvexRuntimeSoundEffectArgs args{};
    args.size = sizeof(args);
    args.command = ORVEX_RUNTIME_TRANSITION_SOUND_LIST;
    OrvexRuntimeTextView* views[] = {&args.collectionId, &args.targetId, &args.soundId,
                                     &args.folderId,     &args.name,     &args.sourcePath, &args.idsJson};
    for (OrvexRuntimeTextView* view : views)
    {
        view->size = sizeof(OrvexRuntimeTextView);
    }
    // The view borrows the buffer of collection, which therefore has to stay unchanged until the
    // call returns. The length counts UTF-16 units, not bytes.
    args.collectionId.data = collection.c_str();
    args.collectionId.length = collection.size();
    OrvexRuntimeOwnedString text{};
    text.size = sizeof(text);
    OrvexRuntimeStatus status = orvex_runtime_core_transition_sound(runtime, family, &args, &text);
    // The code is copied out first because the status is disposed on the next line.
    const std::uint32_t code = status.code;
    orvex_runtime_status_dispose(&status);
    std::wstring wide;
    if (code == 0)
    {
        wide = ViewText(OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, text.data, text.length});
    }
    // Runs on success and failure alike, and only after wide holds its own copy, since the view
    // above points into text.
    orvex_runtime_owned_string_dispose(&text);
    std::string utf8;
    if (code != 0 || !Core::Text::TryWideToUtf8(wide, utf8))
    {
        return false;
    }
    std::wstring error;
    return Core::Security::ParseJson(utf8, out, error, 2097152);
}

// Appends to the options already present, so a second call with the same value adds them again. A
// missing or wrongly typed array leaves the field unchanged, and an entry without a textual id and
// name is skipped: of {"id":"a","name":"Bell"} and {"id":"b"}, only the first is added.
void AppendTransitionSoundChoices(LocalControlCommandField& field, const Core::Security::JsonValue& choices,
                                  const char* arrayKey)
{
    const Core::Security::JsonValue::Object* object = choices.ObjectValue();
    if (object == nullptr)
    {
        return;
    }
    const auto array = object->find(arrayKey);
    if (array == object->end() || array->second.ArrayValue() == nullptr)
    {
        return;
    }
    for (const Core::Security::JsonValue& element : *array->second.ArrayValue())
    {
        const Core::Security::JsonValue::Object* entry = element.ObjectValue();
        if (entry == nullptr)
        {
            continue;
        }
        const auto id = entry->find("id");
        const auto name = entry->find("name");
        if (id != entry->end() && name != entry->end() && id->second.String() != nullptr &&
            name->second.String() != nullptr)
        {
            field.options.push_back({Wide(*id->second.String()), Wide(*name->second.String()), {}});
        }
    }
}

} // namespace Orvex::Native::Automation
