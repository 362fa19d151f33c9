/*
 * Turns the replay input list into JSON text and back, checks it and edits it. Both decoders run
 * through the Decode template, which parses the text, reads each element with the lambda it is
 * given and validates the whole list before it touches the output. The encoders let exceptions for
 * bad text out, while the decoders turn them into the one failure that Invalid() builds. The draft
 * editor validates against its own counter, so that counter must stay above every number in the
 * draft.
 */
#include "runtime/core/settings/ReplayInputSettings.h"

#include "foundation/json/Json.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumIdLength = 160;
constexpr std::size_t kMaximumFolderLength = 32767;
constexpr std::size_t kMaximumTextLength = 2097152;
// One less than kReplayInputSlotBound. It is signed 64-bit so that JSON integers compare with it
// without a sign conversion.
constexpr std::int64_t kLargestSlot = 4294967295LL;

CoreResult Invalid()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"replay.inputs.invalid");
}

// UTF-8 one code unit at a time; a code unit that is no scalar value is misuse.
std::string Utf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text)
    {
        if (!Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), out))
        {
            throw std::invalid_argument("Invalid text");
        }
    }
    return out;
}

void WriteText(Security::JsonWriter& out, std::wstring_view text)
{
    out.String(Utf8(text));
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(utf8, wide))
    {
        throw std::invalid_argument("Invalid text");
    }
    return wide;
}

bool HasNul(std::wstring_view text)
{
    return text.find(L'\0') != std::wstring_view::npos;
}

// The array of a replay JSON text, or none when the text is refused.
std::optional<Security::JsonValue> Parse(std::wstring_view text)
{
    // Refused before the conversion to UTF-8, so an oversized text costs no work.
    if (text.size() > kMaximumTextLength)
    {
        return std::nullopt;
    }
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(Utf8(text), root, error, kMaximumTextLength))
    {
        return std::nullopt;
    }
    const Security::JsonValue::Array* array = root.ArrayValue();
    // Decode relies on this check: it dereferences ArrayValue() without a null test and reserves
    // room for as many inputs as the array has elements.
    if (array == nullptr || array->size() > kMaximumReplayInputs)
    {
        return std::nullopt;
    }
    return root;
}

std::optional<std::uint32_t> Slot(const Security::JsonValue* value)
{
    const std::int64_t* number = Security::JsonInteger(value);
    // The range is checked before the cast, which would otherwise wrap: 4294967297 would turn into
    // input 1.
    if (number == nullptr || *number < 1 || *number > kLargestSlot)
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*number);
}

std::wstring Field(const Security::JsonValue& element, std::string_view name)
{
    const std::string* text = Security::JsonString(element.Find(name));
    if (text == nullptr)
    {
        // Throwing lets the decoder's lambda build its input in one expression; Decode catches it
        // and returns the common failure. An empty string is accepted, a missing field is not.
        throw std::invalid_argument("Invalid input field");
    }
    return Wide(*text);
}

// Both decoders: the inputs the array gives, validated, or the one failure.
template <typename Read> CoreResult Decode(std::wstring_view json, std::vector<ReplayInputSetting>& inputs, Read read)
{
    try
    {
        const std::optional<Security::JsonValue> root = Parse(json);
        if (!root)
        {
            return Invalid();
        }
        std::vector<ReplayInputSetting> decoded;
        decoded.reserve(root->ArrayValue()->size());
        for (const Security::JsonValue& element : *root->ArrayValue())
        {
            std::optional<ReplayInputSetting> input = read(element);
            if (!input)
            {
                return Invalid();
            }
            decoded.push_back(std::move(*input));
        }
        // Catches what single elements cannot show, such as an empty array or the repeated number
        // in [1,2,2], as well as ids and folders that are too long.
        if (ValidateReplayInputs(decoded, kReplayInputSlotBound).Failed())
        {
            return Invalid();
        }
        // The caller's list is replaced only here, after the last check, so each failure above
        // leaves it untouched.
        inputs = std::move(decoded);
        return CoreOk();
    }
    catch (const std::exception&)
    {
        return Invalid();
    }
}

} // namespace

std::vector<ReplayInputSetting> DefaultReplayInputs()
{
    std::vector<ReplayInputSetting> inputs(8);
    for (std::uint32_t index = 0; index < inputs.size(); ++index)
    {
        inputs[index].slot = index + 1;
    }
    return inputs;
}

std::wstring ReplayInputSettingKey(std::uint32_t slot, std::wstring_view name)
{
    // Zero would skip the loop below and give a key with no letters, "replay.input..name".
    if (slot == 0)
    {
        throw std::invalid_argument("Invalid replay input");
    }
    // Bijective base 26: each step takes one off before dividing, so there is no zero digit.
    std::wstring letters;
    // Letters come out lowest first and are reversed afterwards. For 28, 27 % 26 is 1 and gives b,
    // then 27 / 26 leaves 1, which gives a; "ba" is turned into "ab".
    for (std::uint64_t rest = slot; rest > 0; rest = (rest - 1) / 26)
    {
        letters.push_back(static_cast<wchar_t>(L'a' + (rest - 1) % 26));
    }
    std::reverse(letters.begin(), letters.end());
    std::wstring key = L"replay.input.";
    key += letters;
    key.push_back(L'.');
    key.append(name);
    return key;
}

CoreResult ValidateReplayInputs(std::span<const ReplayInputSetting> inputs, std::uint64_t slotBound)
{
    // The bound is 64-bit because it is exclusive: allowing input 4294967295 takes a bound of
    // 4294967296, which 32 bits cannot hold.
    if (inputs.empty() || inputs.size() > kMaximumReplayInputs || slotBound < 1 || slotBound > kReplayInputSlotBound)
    {
        return Invalid();
    }
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(inputs.size());
    for (const ReplayInputSetting& input : inputs)
    {
        // The insert reports false for a number already seen, which refuses duplicates in one
        // pass. With a bound of 9, the numbers 1 to 8 pass and 9 fails.
        if (input.slot == 0 || input.slot >= slotBound || !seen.insert(input.slot).second ||
            input.sceneId.size() > kMaximumIdLength || input.audioSourceId.size() > kMaximumIdLength ||
            input.storageFolder.size() > kMaximumFolderLength || HasNul(input.sceneId) || HasNul(input.audioSourceId) ||
            HasNul(input.storageFolder))
        {
            return Invalid();
        }
    }
    return CoreOk();
}

std::wstring EncodeReplayInputs(std::span<const ReplayInputSetting> inputs)
{
    std::string out;
    Security::JsonWriter writer(out);
    writer.BeginArray();
    for (const ReplayInputSetting& input : inputs)
    {
        writer.BeginObject().Key("Slot").Integer(input.slot).Key("SceneId");
        WriteText(writer, input.sceneId);
        writer.Key("AudioSourceId");
        WriteText(writer, input.audioSourceId);
        writer.Key("StorageFolder");
        WriteText(writer, input.storageFolder);
        writer.EndObject();
    }
    // The array must be closed before `out` is converted, as the writer builds its text in that
    // string.
    writer.EndArray();
    return Wide(out);
}

CoreResult DecodeReplayInputs(std::wstring_view json, std::vector<ReplayInputSetting>& inputs)
{
    return Decode(json, inputs,
                  [](const Security::JsonValue& element) -> std::optional<ReplayInputSetting>
                  {
                      // A bad number is reported by an empty result and a bad text field by an
                      // exception; both end as the same failure in Decode.
                      const std::optional<std::uint32_t> slot = Slot(element.Find("Slot"));
                      if (!slot)
                      {
                          return std::nullopt;
                      }
                      return ReplayInputSetting{*slot, Field(element, "SceneId"), Field(element, "AudioSourceId"),
                                                Field(element, "StorageFolder")};
                  });
}

std::wstring EncodeReplayInputSlots(std::span<const ReplayInputSetting> inputs)
{
    std::string out;
    Security::JsonWriter writer(out);
    writer.BeginArray();
    for (const ReplayInputSetting& input : inputs)
    {
        writer.Integer(input.slot);
    }
    writer.EndArray();
    return Wide(out);
}

CoreResult DecodeReplayInputSlots(std::wstring_view json, std::vector<ReplayInputSetting>& inputs)
{
    return Decode(json, inputs,
                  [](const Security::JsonValue& element) -> std::optional<ReplayInputSetting>
                  {
                      // Here the array element is itself the number, so no field is looked up.
                      const std::optional<std::uint32_t> slot = Slot(&element);
                      if (!slot)
                      {
                          return std::nullopt;
                      }
                      return ReplayInputSetting{*slot, {}, {}, {}};
                  });
}

CoreResult EditReplayInputDraft(std::vector<ReplayInputSetting>& draft, std::uint64_t& nextSlot,
                                std::uint32_t removeSlot)
{
    // Checking against `nextSlot` proves that each number in the draft is below it, so the number
    // added further down is new without a search. A failure changes neither the draft nor the
    // counter.
    if (CoreResult valid = ValidateReplayInputs(draft, nextSlot); valid.Failed())
    {
        return valid;
    }
    // Zero can stand for "add" because validation lets no input have that number.
    if (removeSlot != 0)
    {
        const auto found = std::find_if(draft.begin(), draft.end(),
                                        [&](const ReplayInputSetting& input) { return input.slot == removeSlot; });
        if (found == draft.end() || draft.size() == 1)
        {
            return Invalid();
        }
        // The counter stays as it is, so a removed number does not come back: from 1, 2, 3 with a
        // counter of 4, removing 3 and then adding gives 1, 2, 4.
        draft.erase(found);
        return CoreOk();
    }
    // After input 4294967295 is added the counter stands at 4294967296. That still passes as a
    // bound, so removing goes on working while adding is refused here, before the cast could wrap
    // to 0.
    if (draft.size() >= kMaximumReplayInputs || nextSlot > static_cast<std::uint64_t>(kLargestSlot))
    {
        return Invalid();
    }
    draft.push_back(ReplayInputSetting{static_cast<std::uint32_t>(nextSlot), {}, {}, {}});
    // Counted on only after the push, so the counter does not move if the vector fails to grow.
    ++nextSlot;
    return CoreOk();
}

} // namespace Orvex::Native::Core
