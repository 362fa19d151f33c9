/*
 * Sources with no decoded media behind them: the instance leaves its sink calls empty, so it
 * neither takes nor pushes frames or audio through a sink. A derived factory only supplies a
 * constructor, which hands the shared base two functions, one returning a descriptor and one
 * returning default settings; describing, checking and creating are declared once in that base.
 * The instance fixes its identity, type value and descriptor at construction, while settings,
 * health and the shown, active and destroyed flags change over its life beside a single mutex.
 */
#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <mutex>

// The sources the renderer draws by itself from their settings (image, text, dynamic
// text, solid, gradient, noise, draw, scene zoom): one instance class that checks the
// settings, keeps health and publishes the playback state and natural size, and the
// eight factories that describe and create it.
namespace Orvex::Native::Media::Sources
{

// Parses and checks settings for one source type value; an unknown type is refused.
MediaResult ValidateRendererGeneratedVisualSettings(std::uint32_t sourceTypeValue,
                                                    const Runtime::Providers::SourceProviderSettings& settings);

// An instance cannot change its kind: the type value and descriptor are const, so another kind
// needs a new instance. The const members and the mutex also make it neither copyable nor
// assignable.
class RendererGeneratedSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    RendererGeneratedSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context,
                                            MediaProviderDescriptor descriptor);

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    // The sink references are not stored, so this object puts no demand on how long a sink lives,
    // and DetachSinks has nothing to let go.
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink&) override {}
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override {}
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& snapshot) const override;
    void PublishPlaybackState() const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

private:
    // std::mutex is not recursive, so a helper called with mutex_ already held must not lock it
    // again, nor call a public method that does.
    Runtime::Providers::SourceProviderPlaybackState StateLocked() const;
    PlaybackObservation ObserveLocked(bool refreshPublisher) const;
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    std::pair<std::uint32_t, std::uint32_t> NaturalSizeLocked() const;
    Runtime::Providers::SourceProviderResult Destroyed() const;

    // Mutable so that const calls such as Health and TryGetPlaybackSnapshot are able to lock it.
    mutable std::mutex mutex_;
    // Members are initialised in the order declared here, whatever an initialiser list says. The
    // identity and type value therefore cannot be computed from descriptor_, which is set after
    // them, but only from the constructor's parameters.
    const ProviderIdentity identity_;
    const std::uint32_t sourceTypeValue_;
    const MediaProviderDescriptor descriptor_;
    Runtime::Providers::SourceProviderSettings settings_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    // A new instance starts hidden, inactive and not destroyed unless its constructor sets these
    // otherwise.
    bool shown_ = false;
    bool active_ = false;
    bool destroyed_ = false;
};

// Describes, checks and creates one basic source kind.
class BasicSourceProviderFactory : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    // Ownership of the new instance passes to the caller through the unique_ptr; the factory has
    // no member that could keep track of it.
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

protected:
    using Describe = MediaProviderDescriptor (*)();
    using Defaults = Runtime::Providers::SourceProviderSettings (*)();
    // Protected, so that only a derived factory can choose the pair. Both are plain function
    // pointers, which free functions and lambdas without captures can fill.
    BasicSourceProviderFactory(Describe describe, Defaults defaults) : describe_(describe), defaults_(defaults) {}

private:
    Describe describe_;
    Defaults defaults_;
};

// Like its siblings below, it adds no state and no overrides: the functions its constructor gives
// to the base are all that can set it apart.
class ImageSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    ImageSourceProviderFactory();
};

class TextGdiSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    TextGdiSourceProviderFactory();
};

class DynamicTextSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    DynamicTextSourceProviderFactory();
};

class SolidSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    SolidSourceProviderFactory();
};

class GradientSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    GradientSourceProviderFactory();
};

class NoiseSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    NoiseSourceProviderFactory();
};

class DrawSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    DrawSourceProviderFactory();
};

class SceneZoomSourceProviderFactory final : public BasicSourceProviderFactory
{
public:
    SceneZoomSourceProviderFactory();
};

// Registers the eight factories in a fixed order, stopping at the first refusal
// (what was registered before it stays).
Runtime::Providers::SourceProviderResult RegisterBasicSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Orvex::Native::Media::Sources
