#pragma once

// The replay feeds as scene sources: the "Replay Channel" kind the replay suite
// manages for its two playback channels and the "Instant Replay" kind users add to
// scenes. Their instances draw nothing themselves; the composition shows the frames
// published under the source's "sourceFrameId". An instance keeps its health.

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Orvex::Native::Replay::Source
{

class ReplaySourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    // The "Replay" factory ("Replay Channel", type 21).
    ReplaySourceProviderFactory();
    ReplaySourceProviderFactory(std::wstring provider_key, std::wstring display_name, std::uint32_t source_type_value);

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    std::wstring provider_key_;
    std::wstring display_name_;
    std::uint32_t source_type_value_ = 0;
};

class ReplaySourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    ReplaySourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context,
                                 const Runtime::Providers::SourceProviderCatalogEntry& entry);

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink&) override {}
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override {}
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult Destroy() override;

private:
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view ending);
    void SetIdleHealthLocked();

    mutable std::mutex mutex_;
    const Media::Sources::ProviderIdentity identity_;
    const std::wstring display_name_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    bool shown_ = false;
    bool active_ = false;
    bool destroyed_ = false;
};

// Registers "Replay" and then "InstantReplay"; the first failure is returned.
Runtime::Providers::SourceProviderResult
RegisterReplaySourceProvider(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Orvex::Native::Replay::Source
