/*
 * Builds the marking config of one session from a stored output profile, copying ids, names and
 * switches and normalizing the family and the two buffers.
 */
#include "runtime/output/OutputMarkingRecords.h"

#include <algorithm>

namespace Orvex::Native::Output
{

OutputMarkingSessionConfig OutputMarkingConfigFromProfile(std::wstring sessionId,
                                                          const Core::OutputProfileRecord& profile,
                                                          std::wstring layoutId, std::wstring layoutName)
{
    // Clamps before the cast because a negative value would wrap: -1 would become 4294967295 ms
    // instead of 0.
    const auto buffer = [](std::int32_t milliseconds) { return static_cast<std::uint32_t>(std::max(milliseconds, 0)); };
    OutputMarkingSessionConfig config;
    config.sessionId = std::move(sessionId);
    config.collectionId = profile.collection_id;
    config.layoutId = std::move(layoutId);
    config.layoutName = std::move(layoutName);
    config.profileId = profile.id;
    config.profileName = profile.name;
    // Every profile kind other than Broadcast falls into the Recording family.
    config.family = profile.kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast)
                        ? Core::PersistedOutputMarkFamily::Broadcasting
                        : Core::PersistedOutputMarkFamily::Recording;
    config.manualEnabled = profile.manual_marking_enabled;
    // This is the master switch: AutomaticCategoryEnabled ignores the category flags below while
    // it is off.
    config.autoEnabled = profile.auto_marking_enabled;
    config.onMotionTemplate = profile.auto_mark_on_motion_template;
    config.onPlatformChat = profile.auto_mark_on_platform_chat;
    config.onZoom = profile.auto_mark_on_zoom;
    config.onDraw = profile.auto_mark_on_draw;
    config.onDynamicImage = profile.auto_mark_on_dynamic_image;
    config.onDynamicVideo = profile.auto_mark_on_dynamic_video;
    config.beginningBufferMs = buffer(profile.marking_beginning_buffer_ms);
    config.endBufferMs = buffer(profile.marking_end_buffer_ms);
    // Nothing is validated here; ConfigureLocked later rejects a config with an empty id or name.
    return config;
}

} // namespace Orvex::Native::Output
