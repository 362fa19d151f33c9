#pragma once

// The capability flags this platform reports to the host.
namespace Orvex::Platform::Features
{

// Capability flags handed unchanged to the host, in this order.
struct PlatformFeatureCatalog
{
    // The application's windows can be excluded from screen capture.
    bool windowCaptureExclusion = false;
    // The system's audio ducking can be configured.
    bool systemAudioDucking = false;
    // Flags whose meaning the host defines.
    bool flag3 = false;
    bool flag4 = false;
    bool flag5 = false;
};

// Constant on this platform: every flag clear.
PlatformFeatureCatalog QueryPlatformFeatureCatalog() noexcept;

} // namespace Orvex::Platform::Features
