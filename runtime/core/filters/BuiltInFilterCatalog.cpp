/*
 * Assembles the built-in filter records into one vector, applies the visibility rules to them and
 * hands out that same vector by shared pointer or by reference. Building happens once, inside the
 * static of the shared accessor, and the reference accessor goes through it, so both see the same
 * records.
 */
#include "runtime/core/filters/BuiltInFilterCatalog.h"

#include "runtime/core/filters/BuiltInFilterEntries.h"
#include "runtime/core/filters/FilterVisibilityRules.h"

namespace Orvex::Native::Core
{

namespace
{

// Used only to reserve space, so it neither limits nor checks the number of entries. Keep it in
// step with the list below to avoid a reallocation.
constexpr std::size_t kBuiltInFilterCount = 40;

std::shared_ptr<const std::vector<FilterCatalogRecord>> BuildCatalog()
{
    using namespace BuiltInFilterEntries;
    auto catalog = std::make_shared<std::vector<FilterCatalogRecord>>();
    catalog->reserve(kBuiltInFilterCount);
    // The order of these calls is the catalog order, so a new entry's position matters.
    catalog->push_back(ScalingAspectRatio());
    catalog->push_back(Scroll());
    catalog->push_back(DynamicMotion());
    catalog->push_back(Recursion());
    catalog->push_back(PixelArt());
    catalog->push_back(ThreeDEffect());
    catalog->push_back(Freeze());
    catalog->push_back(CompositeBlur());
    catalog->push_back(Lut());
    catalog->push_back(AdvancedMask());
    catalog->push_back(ChromaKey());
    catalog->push_back(ColorCorrection());
    catalog->push_back(ColorKey());
    catalog->push_back(Crop());
    catalog->push_back(Glow());
    catalog->push_back(VirtualSetProjection());
    catalog->push_back(Masker());
    catalog->push_back(LumaKey());
    catalog->push_back(RenderDelay());
    catalog->push_back(Shadow());
    catalog->push_back(Sharpen());
    catalog->push_back(Border());
    catalog->push_back(Opacity());
    catalog->push_back(Blur());
    catalog->push_back(Fill());
    catalog->push_back(Transform());
    // The audio filters start here, after the 26 visual ones.
    catalog->push_back(SpeakerEchoCancellation());
    catalog->push_back(RoomEchoReduction());
    catalog->push_back(EchoCleanup());
    catalog->push_back(ThreeBandEqualiser());
    catalog->push_back(Compressor());
    catalog->push_back(DedicatedNdiOutput());
    catalog->push_back(Vst3Plugin());
    catalog->push_back(Expander());
    catalog->push_back(Gain());
    catalog->push_back(InvertPolarity());
    catalog->push_back(Limiter());
    catalog->push_back(NoiseGate());
    catalog->push_back(NoiseSuppression());
    catalog->push_back(UpwardCompressor());
    // Done while the vector is still writable; the return type makes the records read-only from
    // then on.
    for (FilterCatalogRecord& entry : *catalog)
    {
        ApplyOwnedFilterVisibilityRules(entry);
    }
    return catalog;
}

} // namespace

std::shared_ptr<const std::vector<FilterCatalogRecord>> SharedBuiltInCoreFilterCatalog() noexcept
{
    // An exception here meets the noexcept and ends the process.
    static const std::shared_ptr<const std::vector<FilterCatalogRecord>> catalog = BuildCatalog();
    return catalog;
}

// Keeps a shared pointer of its own, so the returned reference does not depend on a caller holding
// one.
const std::vector<FilterCatalogRecord>& BuiltInCoreFilterCatalog() noexcept
{
    static const std::shared_ptr<const std::vector<FilterCatalogRecord>> catalog = SharedBuiltInCoreFilterCatalog();
    return *catalog;
}

} // namespace Orvex::Native::Core
