#pragma once

#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Guests as sources: the guest media source shows one participant's camera and carries
// their audio; the dynamic guest screen shows the screen share the host accepted (or,
// in a source preview, one share). Neither decodes anything: each publishes its sinks
// to the guest session, whose room runtime delivers the guest's media into them.
namespace Orvex::Native::Guest
{

inline constexpr std::wstring_view kGuestMediaProviderKey = L"GuestMedia";
inline constexpr std::wstring_view kDynamicGuestScreenProviderKey = L"DynamicGuestScreen";

// A decimal text as an unsigned 64-bit number; 0 for anything else or an overflow.
std::uint64_t GuestScreenIdentifier(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key);

class GuestSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    GuestSourceProviderFactory(GuestSession& session, std::wstring providerKey, std::wstring displayName,
                               std::uint32_t sourceType, std::uint32_t capabilities);

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    GuestSession& session_;
    std::wstring providerKey_;
    std::wstring displayName_;
    std::uint32_t sourceType_;
    std::uint32_t capabilities_;
};

class GuestSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    GuestSourceProviderInstance(GuestSession* session, const Runtime::Providers::SourceProviderCreateContext& context,
                                std::wstring providerKey, std::uint32_t capabilities);
    ~GuestSourceProviderInstance() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    // Throws "Guest media routing is unavailable." when the session refuses the sinks.
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    const std::wstring& RoomId() const noexcept { return roomId_; }
    const std::wstring& ParticipantId() const noexcept { return participantId_; }
    const std::optional<GuestScreenShareId>& BoundShare() const noexcept { return boundShare_; }

private:
    bool IsScreen() const noexcept { return providerKey_ == kDynamicGuestScreenProviderKey; }
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    GuestResult PublishSinkBinding();

    GuestSession* session_;
    std::wstring sourceId_;
    std::wstring providerKey_;
    Media::Sources::ProviderIdentity identity_;
    std::wstring roomId_;
    std::wstring participantId_;
    std::optional<GuestScreenShareId> boundShare_;
    mutable std::mutex mutex_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    bool shown_ = false;
    bool active_ = false;
    bool closed_ = false;
};

// Registers the Guest Media (type 16, video and audio) and Dynamic Guest Screen (type
// 84, video) factories over `session`, in that order.
Runtime::Providers::SourceProviderResult RegisterGuestSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog,
                                                                      GuestSession& session);

} // namespace Orvex::Native::Guest
