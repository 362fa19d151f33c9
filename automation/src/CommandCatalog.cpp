#include "automation/src/CommandCatalog.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t TriggerBit = ORVEX_AUTOMATION_COMMAND_TRIGGER;

// The names the remote control endpoint's payload builder accepts exactly, sorted.
constexpr std::u16string_view TriggerPayloadNames[] = {
    u"audio.balance.center",
    u"audio.balance.set",
    u"audio.bus.mute",
    u"audio.bus.mute.toggle",
    u"audio.bus.unmute",
    u"audio.bus.volume.set",
    u"audio.channelMode.mono",
    u"audio.channelMode.set",
    u"audio.channelMode.stereo",
    u"audio.master.volume.set",
    u"audio.mute",
    u"audio.mute.toggle",
    u"audio.syncOffset.reset",
    u"audio.syncOffset.set",
    u"audio.unmute",
    u"audio.volume.set",
    u"browser.navigate",
    u"browser.refresh",
    u"dynamic.content.activate",
    u"dynamic.content.clear",
    u"dynamic.content.next",
    u"dynamic.content.previous",
    u"externaloutput.start",
    u"externaloutput.stop",
    u"externaloutput.toggle",
    u"gameCapture.hotkey.start",
    u"gameCapture.hotkey.stop",
    u"gameCapture.status.get",
    u"imageSequence.getState",
    u"imageSequence.next",
    u"imageSequence.pause",
    u"imageSequence.play",
    u"imageSequence.previous",
    u"imageSequence.restart",
    u"imageSequence.setIndex",
    u"imageSequence.stop",
    u"imageSlideshow.getState",
    u"imageSlideshow.next",
    u"imageSlideshow.pause",
    u"imageSlideshow.play",
    u"imageSlideshow.previous",
    u"imageSlideshow.restart",
    u"imageSlideshow.setIndex",
    u"imageSlideshow.stop",
    u"media.cursor.offset",
    u"media.cursor.set",
    u"media.loop.toggle",
    u"media.play.pause",
    u"media.restart",
    u"media.stop",
    u"ptz.camera.move",
    u"ptz.camera.stop",
    u"ptz.camera.zoom",
    u"ptz.device.test",
    u"recording.pause",
    u"recording.resume",
    u"recording.start",
    u"recording.status.get",
    u"recording.stop",
    u"recording.toggle",
    u"replay.audio.toggle",
    u"replay.channel.a.play",
    u"replay.channel.a.push",
    u"replay.channel.b.play",
    u"replay.channel.b.push",
    u"replay.channel.select",
    u"replay.direction.set",
    u"replay.direction.toggle",
    u"replay.event.load.to.channel",
    u"replay.event.mark",
    u"replay.event.next.clip",
    u"replay.event.play.by.id",
    u"replay.event.play.queue",
    u"replay.event.previous.clip",
    u"replay.input.load.to.channel",
    u"replay.input.select",
    u"replay.live.set",
    u"replay.loop.toggle",
    u"replay.mark.in",
    u"replay.mark.last",
    u"replay.playlist.play.selected",
    u"replay.preview.pause",
    u"replay.preview.stop",
    u"replay.program.pause",
    u"replay.program.stop",
    u"replay.program.transport.restart",
    u"replay.program.transport.stop",
    u"replay.program.transport.toggle",
    u"replay.record.save",
    u"replay.record.start",
    u"replay.record.stop",
    u"replay.record.toggle",
    u"replay.search.set",
    u"replay.speed.set",
    u"replay.timeline.move",
    u"replay.timeline.move.frames",
    u"replay.timeline.play.pause",
    u"replay.timeline.set",
    u"replay.view.set",
    u"scene.clone",
    u"scene.preview",
    u"scene.switch",
    u"script.delete",
    u"script.duplicate",
    u"script.run",
    u"script.save",
    u"script.stop",
    u"source.pdfDocument.view.set",
    u"source.qrCode.text.set",
    u"stream.backup.start",
    u"stream.backup.stop",
    u"stream.start",
    u"stream.status.get",
    u"stream.stop",
    u"stream.toggle",
    u"studio.mode.options.set",
    u"subtitle.start",
    u"subtitle.stop",
    u"tally.mapping.delete",
    u"tally.mapping.set",
    u"tally.targetDevice.set",
    u"tally.test",
    u"transition.cut",
    u"transition.fade",
    u"transition.tbar.set",
    u"trigger.execute",
    u"virtualCamera.start",
    u"virtualCamera.status.get",
    u"virtualCamera.stop",
    u"virtualCamera.toggle",
    u"workspace.collection.select",
    u"workspace.layout.select",
};

// Prefixes whose every name the payload builder accepts.
constexpr std::u16string_view TriggerPayloadPrefixes[] = {
    u"dynamic.content.group.",        u"screenshot.", u"source.pdfDocument.page.",
    u"source.pdfDocument.highlight.", u"guest.move.",
};

bool EndsWith(std::u16string_view text, std::u16string_view suffix) noexcept
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) noexcept
{
    return text.substr(0, prefix.size()) == prefix;
}

bool NameEquals(const OrvexAutomationCommandDescriptor& descriptor, std::wstring_view name) noexcept
{
    if (descriptor.name == nullptr)
    {
        return false;
    }
    std::size_t index = 0;
    for (; index < name.size(); ++index)
    {
        const char16_t unit = descriptor.name[index];
        if (unit == u'\0' || static_cast<std::uint32_t>(unit) != static_cast<std::uint32_t>(name[index]))
        {
            return false;
        }
    }
    return descriptor.name[index] == u'\0';
}

template <std::size_t Count>
const OrvexAutomationCommandDescriptor* FindById(const OrvexAutomationCommandDescriptor (&rows)[Count],
                                                 std::uint32_t id) noexcept
{
    for (const OrvexAutomationCommandDescriptor& row : rows)
    {
        if (row.id == id)
        {
            return &row;
        }
    }
    return nullptr;
}

template <std::size_t Count>
const OrvexAutomationCommandDescriptor* FindByName(const OrvexAutomationCommandDescriptor (&rows)[Count],
                                                   std::wstring_view name) noexcept
{
    for (const OrvexAutomationCommandDescriptor& row : rows)
    {
        if (NameEquals(row, name))
        {
            return &row;
        }
    }
    return nullptr;
}

static_assert(std::is_sorted(std::begin(TriggerPayloadNames), std::end(TriggerPayloadNames)));

} // namespace

const OrvexAutomationCommandDescriptor* ManifestCommandCatalog(std::uint32_t& count) noexcept
{
    count = static_cast<std::uint32_t>(std::size(Detail::g_manifestCommands));
    return Detail::g_manifestCommands;
}

const OrvexAutomationCommandDescriptor* LifecycleCommandCatalog(std::uint32_t& count) noexcept
{
    count = static_cast<std::uint32_t>(std::size(Detail::kLifecycleCommands));
    return Detail::kLifecycleCommands;
}

const OrvexAutomationCommandDescriptor* InternalCommandCatalog(std::uint32_t& count) noexcept
{
    count = static_cast<std::uint32_t>(std::size(Detail::kInternalCommands));
    return Detail::kInternalCommands;
}

const OrvexAutomationCommandDescriptor* FindCommandDescriptor(std::uint32_t id) noexcept
{
    if (const auto* row = FindById(Detail::kLifecycleCommands, id))
    {
        return row;
    }
    if (const auto* row = FindById(Detail::kInternalCommands, id))
    {
        return row;
    }
    return FindById(Detail::g_manifestCommands, id);
}

const OrvexAutomationCommandDescriptor* FindCommandDescriptorByName(std::wstring_view name) noexcept
{
    if (const auto* row = FindByName(Detail::kLifecycleCommands, name))
    {
        return row;
    }
    if (const auto* row = FindByName(Detail::kInternalCommands, name))
    {
        return row;
    }
    return FindByName(Detail::g_manifestCommands, name);
}

bool IsLifecycleCommand(std::uint32_t id) noexcept
{
    return FindById(Detail::kLifecycleCommands, id) != nullptr;
}

bool SupportsTriggerCommand(std::u16string_view name) noexcept
{
    if (name == u"trigger.execute" || EndsWith(name, u".get") || EndsWith(name, u".list") ||
        EndsWith(name, u".getState") || StartsWith(name, u"tally.") || name == u"script.save" ||
        name == u"script.delete" || name == u"script.duplicate")
    {
        return false;
    }
    for (const std::u16string_view prefix : TriggerPayloadPrefixes)
    {
        if (StartsWith(name, prefix))
        {
            return true;
        }
    }
    return std::binary_search(std::begin(TriggerPayloadNames), std::end(TriggerPayloadNames), name);
}

std::u16string_view DescriptorName(const OrvexAutomationCommandDescriptor& descriptor) noexcept
{
    return descriptor.name == nullptr ? std::u16string_view() : std::u16string_view(descriptor.name);
}

namespace Detail
{

void ApplyComputedTriggerBits() noexcept
{
    for (std::size_t index = 0; index < kComputedTriggerRowCount; ++index)
    {
        OrvexAutomationCommandDescriptor& row = g_manifestCommands[kComputedTriggerRows[index]];
        if (SupportsTriggerCommand(DescriptorName(row)))
        {
            row.flags |= TriggerBit;
        }
    }
}

} // namespace Detail

} // namespace Orvex::Native::Automation
