/*
 * Turns a caller's command invocation into a copy that can run later without the caller's memory.
 * The constructor copies the fixed record, checks its sizes, decides by command id whether the
 * command may be queued, and then lets the payload kind select which pointers are followed. Copied
 * bytes go through one charge function, which enforces a total limit. Each copied pointer is
 * written back into the invocation's own record, so the object must stay alive and in place while
 * that record is used.
 */
#include "automation/src/OwnedQueuedInvocation.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/QueuedCommandAdmission.h"

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

[[noreturn]] void Refuse(const char* reason)
{
    throw std::invalid_argument(reason);
}

// Resolves the name through the catalog on each call, so no numeric id is fixed here. A name the
// catalog lacks matches no command.
bool IsCommand(std::uint32_t commandId, std::wstring_view name) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor != nullptr && descriptor->id == commandId;
}

bool IsAnyCommand(std::uint32_t commandId, std::initializer_list<std::wstring_view> names) noexcept
{
    for (const std::wstring_view name : names)
    {
        if (IsCommand(commandId, name))
        {
            return true;
        }
    }
    return false;
}

template <typename Value> void WriteAt(std::uint8_t* record, std::size_t offset, Value value) noexcept
{
    std::memcpy(record + offset, &value, sizeof(Value));
}

// A text view of the runtime: data pointer at 8, length in code units at 16.
constexpr std::size_t ViewDataOffset = 8;
constexpr std::size_t ViewLengthOffset = 16;

// Describes a payload kind by the size its record must state and the offsets of its text pointers.
struct PlainKind
{
    std::uint32_t kind;
    std::uint32_t size;
    std::initializer_list<std::size_t> texts;
};

// Kinds whose records carry nothing but texts at fixed places.
const PlainKind* FindPlainKind(std::uint32_t kind) noexcept
{
    // Static storage keeps the offset lists alive for the returned pointer. Kind 2 has no texts,
    // so for it only the size of 12 is checked.
    static const PlainKind kinds[] = {
        {2, 12, {}},           {11, 40, {8, 16, 32}},         {15, 72, {8, 16, 24}}, {16, 80, {8, 16, 24}},
        {18, 64, {8, 16, 24}}, {20, 80, {8, 16, 24, 32, 40}}, {21, 32, {8, 16}},
    };
    for (const PlainKind& entry : kinds)
    {
        if (entry.kind == kind)
        {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

OwnedQueuedInvocation::OwnedQueuedInvocation(const OrvexAutomationCommandInvocation& invocation)
    : progress_(std::make_shared<TallyOperations::Progress>())
{
    // Later checks read this copy, so the values tested are the ones that will run. Texts and
    // arrays still belong to the caller until they are copied.
    std::memcpy(&invocation_, &invocation, sizeof(invocation_));
    // The sizes come first because the command id, origin and payload kind are only meaningful in
    // a record of the expected layout.
    if (invocation_.size != InvocationBytes || invocation_.context.size != sizeof(OrvexAutomationCommandContext) ||
        invocation_.payload.size != sizeof(OrvexAutomationCommandPayload))
    {
        Refuse("Invalid Command invocation");
    }
    const std::uint32_t commandId = invocation_.commandId;
    // Commands whose request shape is checked by validators of their own handler
    // sets stay refused here until those checks exist.
    if (IsAnyCommand(commandId, {L"websocket.url.open", L"webcontroller.url.open", L"output.ndi.website.open",
                                 L"output.broadcast.link.open"}))
    {
        Refuse("Invalid protected link command");
    }
    if (IsAnyCommand(commandId, {L"audio.mixer.source.hidden.set", L"audio.mixer.sources.unhideAll"}))
    {
        Refuse("Invalid mixer visibility command");
    }
    if (IsCommand(commandId, L"motion.source.customEvent.inputWarning.get"))
    {
        Refuse("Invalid Motion input warning command");
    }
    if (IsAnyCommand(commandId, {L"transition.preview.play", L"transition.preview.browser.refresh"}))
    {
        Refuse("Invalid transition editor preview command");
    }
    if (IsCommand(commandId, L"guest.room.password.read"))
    {
        Refuse("Invalid Guest room password request");
    }
    // Comes after the specific refusals above, so those commands report their own reason instead
    // of this general one.
    if (!IsQueueableCommand(commandId))
    {
        Refuse("Unsupported queued command");
    }
    const std::uint8_t* record = invocation_.payload.record.bytes;
    if (IsAnyCommand(commandId, {L"stream.backup.start", L"stream.backup.stop"}))
    {
        const std::uint32_t origin = invocation_.context.origin;
        const auto* session = ReadAt<const char16_t*>(record, 8);
        // The kind is tested before the session text is touched, as only kind 13 is known to hold
        // a text pointer at byte 8. The session must be present and not empty, and both words
        // after it must be zero.
        if (origin < ORVEX_AUTOMATION_ORIGIN_OPERATOR || origin > ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
            invocation_.payload.kind != 13 || ReadAt<std::uint32_t>(record, 16) != 0 ||
            ReadAt<std::uint32_t>(record, 20) != 0 || session == nullptr || session[0] == u'\0')
        {
            Refuse("Invalid live backup command");
        }
    }
    // Runs last, so a command that is not admitted costs no text copies.
    CopyPayload();
}

void OwnedQueuedInvocation::Charge(std::uint64_t bytes, std::uint64_t cap)
{
    // The first test keeps cap - bytes from wrapping, the second keeps the sum within the cap.
    // With 1320 bytes used, a charge of 2,095,832 just fits and one more byte does not.
    if (bytes > cap || byteCount_ > cap - bytes)
    {
        Refuse("Queued command request too large");
    }
    byteCount_ += bytes;
}

const char16_t* OwnedQueuedInvocation::Copy(const char16_t* text, std::size_t cap)
{
    if (text == nullptr)
    {
        return nullptr;
    }
    std::size_t length = 0;
    while (text[length] != u'\0')
    {
        // Reached only when another character follows, so a text of exactly cap characters passes
        // and the scan of an unterminated text is bounded.
        if (length == cap)
        {
            Refuse("Command text too large");
        }
        ++length;
    }
    // Ten characters cost 2 * 10 + 2 = 22 bytes, the terminator included.
    Charge(2 * static_cast<std::uint64_t>(length) + 2);
    texts_.emplace_back(text, length);
    // The pointer stays valid while more texts are appended, because a deque does not move its
    // existing elements when it grows at the end.
    return texts_.back().c_str();
}

void OwnedQueuedInvocation::CopyTextAt(std::size_t offset, std::size_t cap)
{
    std::uint8_t* record = invocation_.payload.record.bytes;
    WriteAt(record, offset, Copy(ReadAt<const char16_t*>(record, offset), cap));
}

// Copies an array of text pointers along with the texts. The count is passed in because kinds
// store it with different widths, and owned must be a member, since the record keeps pointing into
// it.
void OwnedQueuedInvocation::CopyTextArrayAt(std::size_t pointerOffset, std::uint64_t count,
                                            std::vector<const char16_t*>& owned)
{
    std::uint8_t* record = invocation_.payload.record.bytes;
    const auto* source = ReadAt<const char16_t* const*>(record, pointerOffset);
    if (count > MaxTextArrayCount || (count != 0 && source == nullptr))
    {
        Refuse("Invalid Command array");
    }
    Charge(8 * count);
    // Sized once and then only filled, so the data pointer written at the end remains valid. Null
    // elements stay null.
    owned.assign(count, nullptr);
    for (std::uint64_t index = 0; index < count; ++index)
    {
        owned[index] = Copy(source[index], MaxTextCharacters);
    }
    WriteAt(record, pointerOffset, count == 0 ? static_cast<const char16_t* const*>(nullptr) : owned.data());
}

void OwnedQueuedInvocation::CopyPreviewGuideSettings()
{
    constexpr std::size_t SettingBytes = 40;
    std::uint8_t* record = invocation_.payload.record.bytes;
    const auto* source = ReadAt<const std::uint8_t*>(record, 8);
    const auto count = ReadAt<std::uint64_t>(record, 16);
    // Unlike the general text arrays, this list may not be empty: 1 to 64 settings are accepted,
    // so the charge below is at most 40 * 64 = 2560 bytes.
    if (!IsCommand(invocation_.commandId, L"settings.previewGuide.replace") || ReadAt<std::uint32_t>(record, 24) != 0 ||
        source == nullptr || count == 0 || count > 64)
    {
        Refuse("Invalid preview guide settings command");
    }
    Charge(SettingBytes * count);
    // The settings are kept as one flat block of 40-byte records, whose pointers are patched in
    // place below.
    previewGuideSettings_.assign(source, source + SettingBytes * count);
    for (std::uint64_t index = 0; index < count; ++index)
    {
        std::uint8_t* setting = previewGuideSettings_.data() + index * SettingBytes;
        if (ReadAt<std::uint32_t>(setting, 0) != SettingBytes)
        {
            Refuse("Invalid Command payload");
        }
        const auto* key = ReadAt<const char16_t*>(setting, 8);
        const auto* value = ReadAt<const char16_t*>(setting, 24);
        const auto flag = ReadAt<std::uint32_t>(setting, 16);
        // Key and value are both required, the flag must be 0 or 1, and the word at byte 32 must
        // be zero.
        if (key == nullptr || value == nullptr || ReadAt<std::uint32_t>(setting, 32) != 0 || flag > 1)
        {
            Refuse("Invalid preview guide setting");
        }
        WriteAt(setting, 8, Copy(key, MaxPreviewGuideTextCharacters));
        WriteAt(setting, 24, Copy(value, MaxPreviewGuideTextCharacters));
    }
    WriteAt(record, 8, static_cast<const std::uint8_t*>(previewGuideSettings_.data()));
}

void OwnedQueuedInvocation::CopyPayload()
{
    std::uint8_t* record = invocation_.payload.record.bytes;
    const std::uint32_t kind = invocation_.payload.kind;
    const std::uint32_t commandId = invocation_.commandId;
    const auto recordSize = ReadAt<std::uint32_t>(record, 0);
    const auto requireSize = [&](std::uint32_t size)
    {
        if (recordSize != size)
        {
            Refuse("Invalid Command payload");
        }
    };
    if (kind == 0)
    {
        // Nothing is checked or patched, as this kind declares no record.
        return;
    }
    if (const PlainKind* plain = FindPlainKind(kind))
    {
        requireSize(plain->size);
        for (const std::size_t offset : plain->texts)
        {
            CopyTextAt(offset);
        }
        return;
    }
    switch (kind)
    {
    case 4:
    case 5:
        requireSize(40);
        // The size check alone cannot tell kinds 4 and 5 apart, as they share a layout, so each is
        // also tied to its own commands.
        if (kind == 4 && !IsAnyCommand(commandId, {L"source.show", L"source.hide", L"source.lock", L"source.unlock"}))
        {
            Refuse("Unsupported queued scene item command");
        }
        if (kind == 5 && !IsCommand(commandId, L"source.toggle"))
        {
            Refuse("Unsupported queued source toggle command");
        }
        for (const std::size_t offset : {8, 16, 24})
        {
            CopyTextAt(offset);
        }
        return;
    case 13:
        if (!IsAnyCommand(commandId, {L"stream.backup.stop", L"stream.backup.start"}))
        {
            Refuse("Unsupported queued output session command");
        }
        requireSize(24);
        CopyTextAt(8);
        return;
    case 14:
        requireSize(168);
        CopyTextAt(8);
        CopyTextAt(16);
        // The views lie 24 bytes apart; the one at 32 has its data pointer at 40 and its length at
        // 48.
        for (const std::size_t view : {32, 56, 80, 104, 128})
        {
            // A view is measured by its stated length, not by a terminator. The limit also keeps
            // the doubling below from overflowing.
            const auto length = ReadAt<std::uint64_t>(record, view + ViewLengthOffset);
            const auto* data = ReadAt<const char16_t*>(record, view + ViewDataOffset);
            if (length > MaxViewUnits || (length != 0 && data == nullptr))
            {
                Refuse("Invalid Command text");
            }
            // Only an empty view can be null here and it stays null. A non-null view of length
            // zero becomes an owned empty text costing 2 bytes.
            if (data == nullptr)
            {
                continue;
            }
            Charge(2 * length + 2);
            texts_.emplace_back(data, static_cast<std::size_t>(length));
            WriteAt(record, view + ViewDataOffset, texts_.back().c_str());
        }
        return;
    case 19:
        requireSize(136);
        // Ten consecutive text pointers, at bytes 8, 16 and so on up to 80.
        for (std::size_t offset = 8; offset <= 80; offset += 8)
        {
            CopyTextAt(offset);
        }
        CopyTextArrayAt(112, ReadAt<std::uint64_t>(record, 120), firstTextArray_);
        return;
    case 47:
        if (!IsCommand(commandId, L"trigger.editor.options.get") ||
            invocation_.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP)
        {
            Refuse("Unsupported trigger editor command");
        }
        requireSize(48);
        CopyTextAt(8);
        CopyTextAt(24);
        // This kind stores its count in 32 bits, whereas kind 19 uses 64.
        CopyTextArrayAt(32, ReadAt<std::uint32_t>(record, 40), thirdTextArray_);
        return;
    case 51:
        if (!IsWorkspacePackageCommand(commandId) || invocation_.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP)
        {
            Refuse("Invalid workspace package command");
        }
        requireSize(24);
        CopyTextAt(8);
        CopyTextAt(16);
        return;
    case 56:
        requireSize(32);
        CopyPreviewGuideSettings();
        return;
    default:
        // Kinds whose owned copies (core mutations, trigger scopes, output profiles,
        // replay catalog mutations, workspace views, guest requests, transition
        // previews) are not queued yet.
        Refuse("Invalid Command payload kind");
    }
}

} // namespace Orvex::Native::Automation
