#include "automation/src/QueuedCommandAdmission.h"

#include "automation/src/CommandCatalog.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::wstring_view kWorkspacePackageCommands[] = {
    L"workspace.collection.package.import", L"workspace.collection.package.export",
    L"workspace.layout.package.import", L"workspace.layout.package.export"};

constexpr std::wstring_view kQueuedCoreCatalogGroups[] = {
    L"audio.mixer.source.hidden.set", L"audio.mixer.sources.unhideAll", L"help.excerpt.get", L"help.article.get",
    L"help.search", L"websocket.url.open", L"webcontroller.url.open", L"output.ndi.website.open",
    L"output.broadcast.link.open", L"ops.releaseUpdate.initialize", L"ops.releaseUpdate.status.get",
    L"ops.releaseUpdate.check", L"ops.releaseUpdate.remindTomorrow", L"ops.releaseUpdate.acknowledge",
    L"ops.releaseUpdate.distribution.open", L"workspace.dockLayout.load", L"workspace.dockLayout.save",
    L"workspace.dockLayout.reset", L"workspace.projector.policy.get", L"workspace.followMe.set",
    L"workspace.followMe.get", L"workspace.externalWindow.state.set", L"workspace.externalWindow.state.get",
    L"workspace.projector.state.get", L"workspace.projector.state.save",
};

constexpr std::wstring_view kQueuedCoreCatalogCommands[] = {
    L"auto_switcher.create", L"auto_switcher.delete", L"auto_switcher.items.replace", L"auto_switcher.status.get",
    L"auto_switcher.update", L"dynamic.sourceGroup.create", L"dynamic.sourceGroup.delete",
    L"dynamic.sourceGroup.update", L"motion.source.customEvent.inputWarning.get", L"motion.source.customEvent.run",
    L"output.broadcast.metrics.get", L"output.componentPreset.create", L"output.componentPreset.delete",
    L"output.componentPreset.update", L"output.marking.manual.toggle", L"output.profile.deckLink.devices.get",
    L"output.profile.delete", L"output.profile.save", L"output.profile.selection.set", L"output.renderProfile.create",
    L"output.renderProfile.defaults.refresh", L"output.renderProfile.delete", L"output.renderProfile.update",
    L"overlay.channel.layer.bounds.set", L"overlay.channel.layer.transition.set", L"overlay.channel.order.move",
    L"overlay.channel.update", L"overlay.item.add", L"overlay.item.addSource", L"overlay.item.channel.toggle",
    L"overlay.item.clear", L"overlay.item.exclude", L"overlay.item.include", L"overlay.item.order.move",
    L"overlay.item.remove", L"overlay.item.transitions.set", L"overlay.panel.scene.exclude",
    L"overlay.panel.scene.include", L"overlay.panel.settings.set", L"replay.export.cancel",
    L"replay.export.status.get", L"replay.tags.file.export", L"replay.tags.file.import", L"replay.tags.replace",
    L"scene.activate", L"scene.clone", L"scene.create", L"scene.duplicate", L"scene.group.create",
    L"scene.group.createFromSelection", L"scene.group.delete", L"scene.group.expanded.toggle", L"scene.group.rename",
    L"scene.listColor.set", L"scene.order.move", L"scene.panel.items.reorder", L"scene.panel.visibility.set",
    L"scene.remove", L"scene.rename", L"scene.settings.set", L"scene.transition.set", L"scene.visibility.set",
    L"settings.previewGuide.get", L"settings.previewGuide.replace", L"settings.previewGuide.toggle",
    L"source.appleDeviceScreen.create", L"source.appleDeviceScreen.settings.get",
    L"source.appleDeviceScreen.settings.set", L"source.applicationAudioCapture.create",
    L"source.applicationAudioCapture.settings.get", L"source.applicationAudioCapture.settings.set", L"source.attach",
    L"source.audio.create", L"source.audio.settings.get", L"source.audio.settings.set", L"source.audioInput.create",
    L"source.audioInput.settings.get", L"source.audioInput.settings.set", L"source.audioOutput.create",
    L"source.audioOutput.settings.get", L"source.audioOutput.settings.set", L"source.browser.create",
    L"source.browser.settings.get", L"source.browser.settings.set", L"source.camera.create",
    L"source.camera.settings.get", L"source.camera.settings.set", L"source.cameraGrid.create",
    L"source.cameraGrid.fitMode.set", L"source.cameraGrid.participantCount.set", L"source.cameraGrid.settings.get",
    L"source.cameraGrid.settings.set", L"source.create", L"source.displayCapture.create",
    L"source.displayCapture.settings.get", L"source.displayCapture.settings.set", L"source.draw.clear",
    L"source.draw.create", L"source.draw.preset.apply", L"source.draw.preset.create", L"source.draw.preset.list",
    L"source.draw.preset.remove", L"source.draw.preset.update", L"source.draw.redo", L"source.draw.settings.get",
    L"source.draw.settings.set", L"source.draw.undo", L"source.duplicate", L"source.dynamicGuestScreen.create",
    L"source.dynamicMedia.create", L"source.dynamicMedia.settings.get", L"source.dynamicMedia.settings.set",
    L"source.dynamicText.create", L"source.dynamicText.settings.get", L"source.dynamicText.settings.set",
    L"source.gameCapture.create", L"source.gameCapture.settings.get", L"source.gameCapture.settings.set",
    L"source.geometry.set", L"source.gerro.set", L"source.gradient.create", L"source.gradient.settings.get",
    L"source.gradient.settings.set", L"source.group.create", L"source.group.expanded.toggle",
    L"source.group.settings.set", L"source.group.ungroup", L"source.hide", L"source.image.create",
    L"source.image.settings.get", L"source.image.settings.set", L"source.imageSequence.create",
    L"source.imageSequence.settings.get", L"source.imageSequence.settings.set", L"source.imageSlideShow.create",
    L"source.imageSlideShow.settings.get", L"source.imageSlideShow.settings.set", L"source.instantReplay.create",
    L"source.instantReplay.settings.get", L"source.instantReplay.settings.set", L"source.listColor.set",
    L"source.liveChat.create", L"source.liveChat.settings.get", L"source.liveChat.settings.set", L"source.lock",
    L"source.obrowserCapture.create", L"source.obrowserCapture.settings.set", L"source.mixerVisibility.set",
    L"source.motionTemplate.create", L"source.motionTemplate.settings.get", L"source.motionTemplate.settings.set",
    L"source.ndiInput.create", L"source.ndiInput.settings.get", L"source.ndiInput.settings.set",
    L"source.networkInput.create", L"source.networkInput.settings.get", L"source.networkInput.settings.set",
    L"source.noise.create", L"source.noise.settings.get", L"source.noise.settings.set", L"source.omtInput.create",
    L"source.omtInput.settings.get", L"source.omtInput.settings.set", L"source.order.move",
    L"source.placements.remove", L"source.placements.reorder", L"source.platformChat.create",
    L"source.platformChat.settings.get", L"source.platformChat.settings.set", L"source.presentation.create",
    L"source.presentation.settings.get", L"source.presentation.settings.set", L"source.ptz.create",
    L"source.ptz.settings.get", L"source.ptz.settings.set", L"source.remoteAudio.create",
    L"source.remoteAudio.settings.get", L"source.remoteAudio.settings.set", L"source.remoteCamera.create",
    L"source.remoteCamera.settings.get", L"source.remoteCamera.settings.set", L"source.remoteScreen.create",
    L"source.remoteScreen.settings.get", L"source.remoteScreen.settings.set", L"source.rename",
    L"source.render.blendingMethod.set", L"source.render.blendingMode.set", L"source.render.deinterlacing.set",
    L"source.render.fieldOrder.set", L"source.render.scaleFiltering.set", L"source.ristInput.create",
    L"source.ristInput.settings.get", L"source.ristInput.settings.set", L"source.sceneZoom.create",
    L"source.sceneZoom.cursor.set", L"source.sceneZoom.follow.toggle", L"source.sceneZoom.marker.pulse",
    L"source.sceneZoom.settings.get", L"source.sceneZoom.settings.set", L"source.sceneZoom.zoom.in",
    L"source.sceneZoom.zoom.out", L"source.settings.patch", L"source.settings.replace",
    L"source.settingsAndTransform.set", L"source.show", L"source.solid.create", L"source.solid.settings.get",
    L"source.solid.settings.set", L"source.spotlight.set", L"source.srtInput.create", L"source.srtInput.settings.get",
    L"source.srtInput.settings.set", L"source.subtitle.create", L"source.subtitle.settings.get",
    L"source.subtitle.settings.set", L"source.text.create", L"source.text.settings.get", L"source.text.settings.set",
    L"source.toggle", L"source.transition.clear", L"source.transition.set", L"source.types.list", L"source.unlock",
    L"source.unused.count", L"source.unused.delete", L"source.video.create", L"source.video.settings.get",
    L"source.video.settings.set", L"source.widget.create", L"source.widget.settings.get",
    L"source.widget.settings.set", L"source.windowCapture.create", L"source.windowCapture.settings.get",
    L"source.windowCapture.settings.set", L"transition.saved.delete", L"transition.saved.quick.set",
    L"trigger.rule.duplicate", L"underlay.channel.layer.bounds.set", L"underlay.channel.layer.transition.set",
    L"underlay.channel.order.move", L"underlay.channel.update", L"underlay.item.add", L"underlay.item.clear",
    L"underlay.item.exclude", L"underlay.item.include", L"underlay.item.order.move", L"underlay.item.remove",
    L"underlay.item.transitions.set", L"underlay.panel.scene.exclude", L"underlay.panel.scene.include",
    L"underlay.panel.settings.set", L"workspace.actionCard.fold.set", L"workspace.collection.create",
    L"workspace.collection.delete", L"workspace.collection.duplicate", L"workspace.collection.monitoringDefault.set",
    L"workspace.collection.package.export", L"workspace.collection.package.import", L"workspace.collection.select",
    L"workspace.collection.update", L"workspace.layout.create", L"workspace.layout.delete",
    L"workspace.layout.duplicate", L"workspace.layout.duplicateName.suggest", L"workspace.layout.package.export",
    L"workspace.layout.package.import", L"workspace.layout.rename", L"workspace.layout.select",
    L"workspace.layout.update", L"workspace.smartView.create", L"workspace.smartView.delete",
    L"workspace.smartView.scenes.set", L"workspace.smartView.source.add", L"workspace.smartView.source.remove",
    L"workspace.smartView.update",
};

constexpr std::wstring_view kQueuedNamedCommands[] = {
    L"auto_switcher.start", L"auto_switcher.stop", L"internal.link.qr.encode", L"internal.replay.catalogMutation",
    L"replay.audio.toggle", L"replay.channel.a.play", L"replay.channel.a.push", L"replay.channel.b.play",
    L"replay.channel.b.push", L"replay.channel.select", L"replay.channels.swap", L"replay.direction.set",
    L"replay.direction.toggle", L"replay.event.angles.set", L"replay.event.cancel", L"replay.event.load.to.channel",
    L"replay.event.mark", L"replay.event.next", L"replay.event.next.clip", L"replay.event.play.by.id",
    L"replay.event.play.queue", L"replay.event.previous", L"replay.event.previous.clip", L"replay.event.range.set",
    L"replay.eventList.update", L"replay.export.start", L"replay.input.load.to.channel", L"replay.live.set",
    L"replay.live.toggle", L"replay.loop.toggle", L"replay.mark.in", L"replay.mark.last",
    L"replay.playlist.item.duplicate", L"replay.playlist.item.update", L"replay.playlist.items.add",
    L"replay.playlist.play.selected", L"replay.playlist.update", L"replay.preview.clear", L"replay.preview.pause",
    L"replay.preview.play", L"replay.preview.stop", L"replay.preview.take.to.program", L"replay.program.clear",
    L"replay.program.pause", L"replay.program.play", L"replay.program.stop", L"replay.program.transport.restart",
    L"replay.program.transport.stop", L"replay.program.transport.toggle", L"replay.record.save",
    L"replay.record.start", L"replay.record.stop", L"replay.record.toggle", L"replay.speed.set",
    L"replay.timeline.move", L"replay.timeline.move.frames", L"replay.timeline.play.pause", L"replay.timeline.set",
    L"runtime.startup.cancel", L"script.delete", L"script.duplicate", L"script.run", L"script.save", L"script.stop",
    L"transition.preview.browser.refresh", L"transition.preview.play", L"trigger.editor.options.get",
    L"trigger.scope.replace",
};

constexpr std::wstring_view kQueuedLiveBackupCommands[] = {L"stream.backup.start", L"stream.backup.stop",
                                                           L"guest.room.password.read"};

// The ids of the names, sorted, resolved by the catalog once.
template <std::size_t... Counts> std::vector<std::uint32_t> ResolveIds(const std::wstring_view (&... sets)[Counts])
{
    std::vector<std::uint32_t> ids;
    const auto add = [&](std::wstring_view name)
    {
        if (const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name))
        {
            ids.push_back(descriptor->id);
        }
    };
    (std::for_each(std::begin(sets), std::end(sets), add), ...);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool Contains(const std::vector<std::uint32_t>& ids, std::uint32_t id)
{
    return std::binary_search(ids.begin(), ids.end(), id);
}

} // namespace

bool IsWorkspacePackageCommand(std::uint32_t commandId)
{
    static const std::vector<std::uint32_t> ids = ResolveIds(kWorkspacePackageCommands);
    return Contains(ids, commandId);
}

bool IsQueuedCoreCatalogCommand(std::uint32_t commandId)
{
    static const std::vector<std::uint32_t> ids = ResolveIds(kQueuedCoreCatalogGroups, kQueuedCoreCatalogCommands);
    return Contains(ids, commandId);
}

bool IsQueueableCommand(std::uint32_t commandId)
{
    static const std::vector<std::uint32_t> ids = ResolveIds(kQueuedNamedCommands, kQueuedLiveBackupCommands);
    return Contains(ids, commandId) || IsQueuedCoreCatalogCommand(commandId);
}

} // namespace Orvex::Native::Automation
