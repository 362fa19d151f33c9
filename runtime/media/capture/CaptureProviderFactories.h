/*
 * Declares the link between the capture sources and the source provider catalog. The factories
 * hold no data of their own: describing one builds a catalog entry, and creating from one yields a
 * new instance that the caller owns. Registration comes in two calls, one for the five base
 * sources and one for game capture, so a program wanting them all makes both.
 */
#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

// The factories that make the display, window, audio and game capture sources known to
// the source provider catalog, and their registration at start-up.
namespace Orvex::Native::Media::Capture
{

// Each builder returns a new descriptor by value and takes no settings, so it can be called before
// a source exists.
MediaProviderDescriptor BuildDisplayCaptureDescriptor();
MediaProviderDescriptor BuildWindowCaptureDescriptor();
MediaProviderDescriptor BuildAudioInputDescriptor();
MediaProviderDescriptor BuildAudioOutputDescriptor();
MediaProviderDescriptor BuildApplicationAudioCaptureDescriptor();

// The display and window factories hand their instances the same descriptor that they advertise.
class DisplayCaptureProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

class WindowCaptureProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

// Audio input and output share their default settings and instance type; the endpoint kind given
// at creation separates them.
class AudioInputSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

class AudioOutputSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

// Finds its application through window matching settings, not through an endpoint id.
class ApplicationAudioCaptureSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

// Display, window, audio input, audio output and application audio, in that order; the
// first refusal ends the sequence and is returned (what was registered before stays).
Runtime::Providers::SourceProviderResult
RegisterBaseCaptureProviders(Runtime::Providers::SourceProviderCatalog& catalog);

namespace Game
{

// Describes one video and one application audio track, both present whether or not the settings
// ask for sound.
MediaProviderDescriptor BuildGameCaptureSourceDescriptor();

// The only factory here that overrides ValidateSettings, so bad game settings can be refused
// before an instance is made.
class GameCaptureSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    // Parses and checks the game settings.
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    // Does not call ValidateSettings itself; checking first is up to the caller.
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

Runtime::Providers::SourceProviderResult
RegisterGameCaptureSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Game

} // namespace Orvex::Native::Media::Capture
