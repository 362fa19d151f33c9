#pragma once

// The clocks of the dynamic motion filter for one source and frame, as the renderer's
// dynamic motion timelines observe them. Each clock counts seconds since it last
// restarted; a clock is settled once the item's show transition has finished, and its
// settled seconds count from then. A default frame is all zero: no motion applies.
namespace Orvex::Native::Graphics::FilterComposition
{

struct DynamicMotionFrame
{
    bool Valid = false;
    // Item clock.
    double ElapsedSeconds = 0.0;
    double SettledSeconds = 0.0;
    bool Settled = false;
    // Appearance clock: restarts when the item that shows the source changes.
    double AppearanceElapsedSeconds = 0.0;
    double AppearanceSettledSeconds = 0.0;
    bool AppearanceSettled = false;
    bool HasAppearance = false;
    // Content clock: restarts when the content changes.
    double ContentElapsedSeconds = 0.0;
    double ContentSettledSeconds = 0.0;
    bool ContentSettled = false;
    bool HasContent = false;
};

} // namespace Orvex::Native::Graphics::FilterComposition
