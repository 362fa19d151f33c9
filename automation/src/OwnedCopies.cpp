/*
 * Builds self-contained copies of three pointer-heavy argument records, so they stay readable
 * after the source's memory is gone. Each constructor copies the raw bytes first, checks sizes and
 * counts on that copy, then copies texts and nested arrays and overwrites the pointers it
 * followed. One text store per copy holds the strings and the running byte count. Counts are
 * bounded before they size an allocation. Fields are reached by byte offset, so the code depends
 * on the exact record layout, and a refusal throws out of the constructor.
 */
#include "automation/src/OwnedCopies.h"

#include "automation/src/AutomationRecords.h"

#include <cstring>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

[[noreturn]] void Refuse(const char* reason)
{
    throw std::invalid_argument(reason);
}

// Goes through memcpy because the images are plain byte arrays with no alignment promise for
// pointers or 64-bit values.
template <typename Value> void WriteAt(std::uint8_t* record, std::size_t offset, Value value) noexcept
{
    std::memcpy(record + offset, &value, sizeof(Value));
}

// Copies the text whose pointer sits at the offset of a record image and points the
// field at the copy.
void CopyTextAt(OwnedTextStore& store, std::uint8_t* record, std::size_t offset)
{
    auto text = ReadAt<const char16_t*>(record, offset);
    store.Copy(text);
    WriteAt(record, offset, text);
}

// Copies count records of Bytes each from source into owned, checking each one's own
// size first; the caller points its field at the result.
template <std::size_t Bytes>
void CopyRecords(const void* source, std::uint64_t count, std::vector<std::array<std::uint8_t, Bytes>>& owned,
                 const char* invalidRecord)
{
    // The caller must have bounded count already, since it sizes this allocation and the offsets
    // below.
    owned.resize(count);
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    for (std::uint64_t index = 0; index < count; ++index)
    {
        std::memcpy(owned[index].data(), bytes + index * Bytes, Bytes);
        // The first four bytes of a record state its size. The test reads the copy, so the value
        // checked is the value kept.
        if (ReadAt<std::uint32_t>(owned[index].data(), 0) != Bytes)
        {
            Refuse(invalidRecord);
        }
    }
}

template <std::size_t Bytes>
const void* OwnedArrayPointer(const std::vector<std::array<std::uint8_t, Bytes>>& owned) noexcept
{
    // A zero count yields a null pointer, whatever pointer the source supplied with it.
    return owned.empty() ? nullptr : owned.data();
}

// The longest text costs 2 * 524,288 = 1,048,576 bytes, half the cap, so two of them never fit
// beside the record's own size.
const OwnedTextStore::Limits CoreMutationLimits{524'287, 2, OwnedCoreMutation::Cap, "Command text too large",
                                                "Command too large"};
const OwnedTextStore::Limits TriggerScopeLimits{65'536, 2, OwnedTriggerScope::Cap, "Trigger text too large",
                                                "Trigger payload too large"};
// Four bytes are charged per character here, so a 10-character text counts as 4 * 11 = 44 bytes.
const OwnedTextStore::Limits OutputProfileLimits{65'536, 4, OwnedOutputProfile::Cap, "Output profile text is too large",
                                                 "Output profile payload is too large"};

} // namespace

void OwnedTextStore::Copy(const char16_t*& text)
{
    if (text == nullptr)
    {
        return;
    }
    std::size_t length = 0;
    while (text[length] != u'\0')
    {
        // Tested only once a further character is found, so a text of exactly the longest length
        // is still accepted.
        if (length == limits_.longestText)
        {
            Refuse(limits_.textTooLarge);
        }
        ++length;
    }
    // Charged before the string is allocated, so an over-budget text is refused without being
    // copied.
    Charge(limits_.bytesPerUnit * (static_cast<std::uint64_t>(length) + 1));
    // Appending to a deque leaves existing strings where they are. Pointers handed out earlier
    // stay valid even for short strings whose characters sit inside the string object.
    texts_.emplace_back(text, length);
    text = texts_.back().c_str();
}

void OwnedTextStore::Charge(std::uint64_t bytes)
{
    // Comparing with the remainder instead of adding first cannot wrap around, as long as the
    // count never exceeds the cap, which this check preserves.
    if (bytes > Remaining())
    {
        Refuse(limits_.payloadTooLarge);
    }
    byteCount_ += bytes;
}

OwnedCoreMutation::OwnedCoreMutation(const OrvexAutomationCoreDomainMutationPayload& payload)
    : store_(CoreMutationLimits, sizeof(OrvexAutomationCoreDomainMutationPayload))
{
    // A shallow copy: its pointers still lead to the source until the steps below replace them.
    std::memcpy(&payload_, &payload, sizeof(payload_));
    // These limits keep the multiplications below small, and a nonzero count needs an array to
    // read from.
    if (payload_.textCount > MaxTextCount || payload_.settingCount > MaxSettingCount ||
        payload_.switcherItemCount > MaxSwitcherItemCount ||
        (payload_.textCount != 0 && payload_.textList == nullptr) ||
        (payload_.settingCount != 0 && payload_.settings == nullptr) ||
        (payload_.switcherItemCount != 0 && payload_.switcherItems == nullptr))
    {
        Refuse("Invalid command array");
    }
    auto* record = reinterpret_cast<std::uint8_t*>(&payload_);
    for (const std::size_t offset : {8, 16, 24, 32, 40, 48, 56, 64, 72, 424, 432, 488, 496, 504})
    {
        CopyTextAt(store_, record, offset);
    }
    CopyTransitionOverride(payload_.transitionOverride);
    for (const std::size_t offset : {1224, 1232, 1240, 1248, 1256})
    {
        CopyTextAt(store_, record, offset);
    }

    store_.Charge(8 * payload_.textCount);
    texts_.assign(payload_.textList, payload_.textList + payload_.textCount);
    // Iterates by reference so that each copied element is itself repointed at the owned text.
    for (const char16_t*& text : texts_)
    {
        store_.Copy(text);
    }
    payload_.textList = texts_.empty() ? nullptr : texts_.data();

    store_.Charge(SettingBytes * payload_.settingCount);
    CopyRecords(payload_.settings, payload_.settingCount, settings_, "Invalid setting");
    for (auto& setting : settings_)
    {
        CopyTextAt(store_, setting.data(), 8);
        CopyTextAt(store_, setting.data(), 40);
    }
    payload_.settings = OwnedArrayPointer(settings_);

    // Charging comes before the allocation: 4096 items pass the count check but cost 592 * 4096 =
    // 2,424,832 bytes, above the cap, and are refused here.
    store_.Charge(SwitcherItemBytes * payload_.switcherItemCount);
    CopyRecords(payload_.switcherItems, payload_.switcherItemCount, switcherItems_, "Invalid switcher item");
    for (auto& item : switcherItems_)
    {
        CopyTextAt(store_, item.data(), 8);
        CopyTextAt(store_, item.data(), 16);
        CopyTransitionOverride(item.data() + 56);
    }
    payload_.switcherItems = OwnedArrayPointer(switcherItems_);
}

// Offsets are relative to the override itself, so the same list serves the payload's own override
// and the one at byte 56 of a switcher item.
void OwnedCoreMutation::CopyTransitionOverride(std::uint8_t* overrideArgs)
{
    for (const std::size_t offset : {8, 24, 56, 72, 80, 304, 144, 152, 208, 216, 224})
    {
        CopyTextAt(store_, overrideArgs, offset);
    }
}

// The store starts at zero because the fixed sizes of scope, triggers and actions are charged
// together once the actions are counted.
OwnedTriggerScope::OwnedTriggerScope(const void* scope) : store_(TriggerScopeLimits, 0)
{
    std::memcpy(scope_.data(), scope, ScopeBytes);
    const auto triggerCount = ReadAt<std::uint64_t>(scope_.data(), 40);
    const auto* triggerSource = ReadAt<const std::uint8_t*>(scope_.data(), 32);
    if (ReadAt<std::uint32_t>(scope_.data(), 0) != ScopeBytes || triggerCount > MaxTriggers ||
        (triggerCount != 0 && triggerSource == nullptr))
    {
        Refuse("Invalid trigger scope");
    }
    triggers_.resize(triggerCount);
    std::uint64_t actionTotal = 0;
    for (std::uint64_t index = 0; index < triggerCount; ++index)
    {
        std::uint8_t* trigger = triggers_[index].data();
        std::memcpy(trigger, triggerSource + index * TriggerBytes, TriggerBytes);
        const auto actionCount = ReadAt<std::uint64_t>(trigger, 56);
        if (ReadAt<std::uint32_t>(trigger, 0) != TriggerBytes || actionCount > MaxActionsPerTrigger ||
            (actionCount != 0 && ReadAt<const void*>(trigger, 48) == nullptr))
        {
            Refuse("Invalid trigger actions");
        }
        // Each addend is at most 4096 and the total is tested every round, so the sum cannot
        // overflow.
        actionTotal += actionCount;
        if (actionTotal > MaxActions)
        {
            Refuse("Too many trigger actions");
        }
    }
    // Two triggers with three actions in total cost 56 + 88 * 2 + 96 * 3 = 520 bytes before any
    // text.
    store_.Charge(ScopeBytes + TriggerBytes * triggerCount + ActionBytes * actionTotal);

    CopyTextAt(store_, scope_.data(), 8);
    CopyTextAt(store_, scope_.data(), 24);
    for (auto& trigger : triggers_)
    {
        CopyTextAt(store_, trigger.data(), 8);
        CopyTextAt(store_, trigger.data(), 16);
        // One vector per trigger, held in a deque so the reference and earlier vectors stay put
        // while later triggers are added.
        auto& actions = actions_.emplace_back();
        CopyRecords(ReadAt<const void*>(trigger.data(), 48), ReadAt<std::uint64_t>(trigger.data(), 56), actions,
                    "Invalid trigger action");
        for (auto& action : actions)
        {
            for (const std::size_t offset : {8, 40, 48, 56, 64, 72, 80})
            {
                CopyTextAt(store_, action.data(), offset);
            }
        }
        // Written after the action vector has its final size, because resizing it could move the
        // data.
        WriteAt(trigger.data(), 48, OwnedArrayPointer(actions));
    }
    WriteAt(scope_.data(), 32, OwnedArrayPointer(triggers_));
}

OwnedOutputProfile::OwnedOutputProfile(const void* args) : store_(OutputProfileLimits, Base)
{
    static constexpr std::size_t textOffsets[] = {
        8,   16,  24,  40,  56,  64,  72,  80,  88,  96,  104, 112, 128, 136, 144, 152, 160, 168, 192,
        200, 208, 240, 256, 280, 288, 304, 312, 320, 328, 336, 344, 360, 384, 392, 432, 440, 456, 472,
        480, 488, 496, 504, 512, 520, 528, 536, 544, 552, 568, 584, 624, 680, 768, 776, 784, 792, 800};
    // Guards against an offset being lost or added unnoticed when the list is edited.
    static_assert(std::size(textOffsets) == 57);
    std::memcpy(args_.data(), args, ArgsBytes);
    const auto trackCount = ReadAt<std::uint64_t>(args_.data(), 408);
    const auto* trackSource = ReadAt<const void*>(args_.data(), 400);
    if (ReadAt<std::uint32_t>(args_.data(), 0) != ArgsBytes || trackCount > MaxTracks ||
        (trackCount != 0 && trackSource == nullptr))
    {
        Refuse("Invalid output profile payload");
    }
    for (const std::size_t offset : textOffsets)
    {
        CopyTextAt(store_, args_.data(), offset);
    }
    CopyRecords(trackSource, trackCount, tracks_, "Invalid output profile audio track");
    for (auto& track : tracks_)
    {
        for (const std::size_t offset : {8, 24, 32})
        {
            // The text store accepts null silently, so the three required track texts are tested
            // before copying.
            if (ReadAt<const char16_t*>(track.data(), offset) == nullptr)
            {
                Refuse("Invalid output profile audio track");
            }
        }
        // A track is charged 96 bytes, twice its 48-byte record; its texts come on top.
        store_.Charge(96);
        for (const std::size_t offset : {8, 24, 32})
        {
            CopyTextAt(store_, track.data(), offset);
        }
    }
    WriteAt(args_.data(), 400, OwnedArrayPointer(tracks_));
}

} // namespace Orvex::Native::Automation
