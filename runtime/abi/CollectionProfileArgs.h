#pragma once

// The collection profile a create or update record asks for: its texts with their
// fallbacks, and the choices of its flag word, each group only where its "given"
// marker is set and otherwise the defaults of the record's functionality level.

#include "orvex/runtime/core_settings.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/domain/CollectionRecords.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime
{

inline bool CollectionFlag(std::uint32_t flags, std::uint32_t bit) noexcept
{
    return (flags & bit) != 0;
}

// Takes OrvexRuntimeCoreCollectionCreateArgs or OrvexRuntimeCoreCollectionUpdateArgs. Throws
// std::invalid_argument for a text that is not valid UTF-16.
template <typename Record> Core::CollectionProfileRecord CollectionProfileFromArgs(const Record& record)
{
    const std::uint32_t flags = record.flags;
    const bool normalLevel = record.functionalityLevel == 0;
    Core::CollectionProfileRecord profile;
    profile.brand_font = record.brandFont == nullptr ? std::wstring(L"Arial") : Abi::FromAbiText(record.brandFont);
    profile.default_camera_id = Abi::FromAbiText(record.defaultCameraId);
    profile.default_audio_input_id = Abi::FromAbiText(record.defaultAudioInputId);
    profile.host_name = record.hostName == nullptr ? std::wstring(L"Host") : Abi::FromAbiText(record.hostName);
    profile.host_headline = Abi::FromAbiText(record.hostHeadline);
    profile.assets_directory = Abi::FromAbiText(record.assetsDirectory);
    profile.functionality_level = static_cast<std::int32_t>(record.functionalityLevel);
    profile.show_simplified_scene_preview =
        CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SIMPLIFIED_SCENE_PREVIEW);
    const bool monitoringGiven = CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_MONITORING_GIVEN);
    profile.auto_assign_monitoring_channel =
        monitoringGiven ? CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_AUTO_ASSIGN_MONITORING_CHANNEL) : true;
    profile.monitor_new_inputs =
        monitoringGiven ? CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_MONITOR_NEW_INPUTS) : normalLevel;
    const bool cardsGiven = CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_CARDS_GIVEN);
    profile.scene_preview_card_only =
        cardsGiven ? CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SCENE_PREVIEW_CARD_ONLY) : normalLevel;
    profile.source_preview_card_only =
        cardsGiven ? CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SOURCE_PREVIEW_CARD_ONLY) : normalLevel;
    const bool previewsGiven = CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_PREVIEWS_GIVEN);
    profile.show_scene_preview =
        previewsGiven ? CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SCENE_PREVIEW) : true;
    profile.show_source_preview =
        previewsGiven ? CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SOURCE_PREVIEW) : true;
    profile.show_scene_hover_preview =
        previewsGiven && CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SCENE_HOVER_PREVIEW);
    profile.show_source_hover_preview =
        previewsGiven && CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SOURCE_HOVER_PREVIEW);
    profile.show_overlay_preview =
        previewsGiven && CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_OVERLAY_PREVIEW);
    profile.show_underlay_preview =
        previewsGiven && CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_UNDERLAY_PREVIEW);
    profile.show_overlay_hover_preview =
        previewsGiven && CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_OVERLAY_HOVER_PREVIEW);
    profile.show_underlay_hover_preview =
        previewsGiven && CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_UNDERLAY_HOVER_PREVIEW);
    profile.use_floating_ui = CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_USE_FLOATING_UI);
    profile.use_glass_blur = CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_USE_GLASS_BLUR);
    return profile;
}

} // namespace Orvex::Native::Runtime
