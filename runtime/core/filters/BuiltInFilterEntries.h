#pragma once

#include "runtime/core/filters/FilterCatalogRecords.h"

// One function per built-in filter, each building its entry with the catalog
// builders (the texts are looked up while it runs). The assembly calls them in
// catalog order; the owned visibility rules are applied afterwards, so the entries
// carry only the conditions that they state themselves.
namespace Orvex::Native::Core::BuiltInFilterEntries
{

// Visual filters that apply to sources only (the first two also to scenes).
FilterCatalogRecord ScalingAspectRatio();
FilterCatalogRecord Scroll();
FilterCatalogRecord DynamicMotion();
FilterCatalogRecord Recursion();
FilterCatalogRecord PixelArt();
FilterCatalogRecord ThreeDEffect();
FilterCatalogRecord Freeze();
FilterCatalogRecord RenderDelay();

// Visual filters for sources, scene items and scenes.
FilterCatalogRecord CompositeBlur();
FilterCatalogRecord Lut();
FilterCatalogRecord AdvancedMask();
FilterCatalogRecord ChromaKey();
FilterCatalogRecord ColorCorrection();
FilterCatalogRecord ColorKey();
FilterCatalogRecord Crop();
FilterCatalogRecord Glow();
FilterCatalogRecord Masker();
FilterCatalogRecord LumaKey();
FilterCatalogRecord Shadow();
FilterCatalogRecord Sharpen();
FilterCatalogRecord Border();
FilterCatalogRecord Opacity();
FilterCatalogRecord Blur();
FilterCatalogRecord Fill();

// Visual filters for scene items only.
FilterCatalogRecord VirtualSetProjection();
FilterCatalogRecord Transform();

// Audio filters.
FilterCatalogRecord SpeakerEchoCancellation();
FilterCatalogRecord RoomEchoReduction();
FilterCatalogRecord EchoCleanup();
FilterCatalogRecord ThreeBandEqualiser();
FilterCatalogRecord Compressor();
FilterCatalogRecord DedicatedNdiOutput();
FilterCatalogRecord Vst3Plugin();
FilterCatalogRecord Expander();
FilterCatalogRecord Gain();
FilterCatalogRecord InvertPolarity();
FilterCatalogRecord Limiter();
FilterCatalogRecord NoiseGate();
FilterCatalogRecord NoiseSuppression();
FilterCatalogRecord UpwardCompressor();

} // namespace Orvex::Native::Core::BuiltInFilterEntries
