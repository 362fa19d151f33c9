#include "runtime/media/MediaProviderDescriptor.h"

namespace Orvex::Native::Media
{

Runtime::Providers::SourceProviderCatalogEntry BuildSourceProviderCatalogEntry(const MediaProviderDescriptor& descriptor)
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = descriptor.providerKey;
    entry.displayName = descriptor.displayName;
    entry.sourceTypeName = descriptor.sourceTypeName;
    entry.sourceTypeValue = descriptor.sourceTypeValue;
    entry.capabilities = ToRuntimeSourceProviderCapabilities(descriptor.capabilities);
    entry.videoDeliveryFlags = descriptor.queuePolicy.videoQueueDepth;
    entry.audioDeliveryFlags = descriptor.queuePolicy.audioQueueDepth;
    Runtime::Providers::SourceProviderSetting kind;
    kind.key = L"media.providerKind";
    kind.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
    kind.intValue = static_cast<std::int64_t>(descriptor.providerKind);
    entry.defaultSettings.push_back(std::move(kind));
    return entry;
}

MediaResult ValidateMediaProviderDescriptor(const MediaProviderDescriptor& descriptor)
{
    const auto invalid = [](const wchar_t* message) { return MakeMediaResult(MediaErrorCode::InvalidArgument, message); };
    if (descriptor.providerKey.empty())
    {
        return invalid(L"Media provider descriptor requires a provider key.");
    }
    if (descriptor.providerKind == MediaProviderKind::None)
    {
        return invalid(L"Media provider descriptor requires a provider kind.");
    }
    const bool filePlaybackForm = descriptor.providerKey == L"Video" && descriptor.sourceTypeName == L"Video" &&
                                  descriptor.providerKind == MediaProviderKind::FilePlayback;
    if (descriptor.sourceTypeValue == 0 && !filePlaybackForm)
    {
        return invalid(L"Media provider descriptor has an invalid source type value.");
    }
    if (ToRuntimeSourceProviderCapabilities(descriptor.capabilities) == 0)
    {
        return invalid(L"Media provider descriptor maps to no Runtime provider capability.");
    }
    if (MediaResult queue = ValidateQueuePolicy(descriptor.queuePolicy); queue.Failed())
    {
        return queue;
    }
    if (descriptor.tracks.empty())
    {
        return invalid(L"Media provider descriptor requires at least one track.");
    }
    for (const MediaTrackDescriptor& track : descriptor.tracks)
    {
        if (MediaResult checked = ValidateTrackDescriptor(track); checked.Failed())
        {
            return checked;
        }
    }
    return OkMediaResult();
}

} // namespace Orvex::Native::Media
