#pragma once

#include "runtime/media/capture/camera/CameraCaptureCoordinator.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"

#include <cstdint>
#include <functional>
#include <memory>

// The camera and device screen providers: one factory per source type, both sharing
// one capture coordinator, and the instances they create, which subscribe to it.
namespace Orvex::Native::Media::Capture::Camera
{

class CameraSourceProviderFactory : public Runtime::Providers::ISourceProviderFactory
{
public:
    // The camera factory, with a new coordinator that reports through `log`.
    explicit CameraSourceProviderFactory(CameraCaptureCoordinator::LogFunction log);
    // The device screen factory (type 79) on `existing`'s coordinator; any other type
    // throws std::invalid_argument.
    CameraSourceProviderFactory(std::uint32_t sourceType, const CameraSourceProviderFactory& existing);
    ~CameraSourceProviderFactory() override;

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

    const std::shared_ptr<CameraCaptureCoordinator>& Coordinator() const noexcept { return coordinator_; }

private:
    std::shared_ptr<CameraCaptureCoordinator> coordinator_;
    std::uint32_t sourceType_ = CameraSourceTypeValue;
};

// Registers the camera factory and, when that succeeded, the device screen factory.
Runtime::Providers::SourceProviderResult
RegisterCameraSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog,
                              CameraCaptureCoordinator::LogFunction log);

} // namespace Orvex::Native::Media::Capture::Camera
