/*
 * Turns a slide show source's settings and the render time into a plan: which playlist image
 * shows, which one follows and how far the change between them has come. The item paths are read
 * first, then resolved through file snapshots into a flat image list, taken either straight from
 * the file system or from a snapshot cache. Both routes end in the same planning step, which keeps
 * no state between calls, so equal settings, time and files give an equal plan. The draw plan is
 * made in a later call, from the plan and the pixel sizes of the two loaded images.
 */
#include "runtime/graphics/composition/SlideShowPlans.h"

#include "runtime/graphics/composition/GeneratedSourceHash.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace Settings = SourceSettings;

// Bounds the loop over the configured item count, whatever number the settings hold; a negative
// count is clamped to 0 and gives an empty playlist.
constexpr std::int64_t kMaximumItems = 10000;

// The item paths of the playlist, in item order; empty items are left out.
std::vector<std::filesystem::path> PlaylistItems(const SceneRenderSource& source)
{
    std::vector<std::filesystem::path> items;
    const std::int64_t count = std::clamp<std::int64_t>(Settings::Int64(source, L"itemCount", 0), 0, kMaximumItems);
    std::wstring key;
    for (std::int64_t item = 0; item < count; ++item)
    {
        // Builds the setting names item0Path, item1Path and so on. A gap in the numbering costs
        // nothing but its own item, since the loop runs on to the count and not to the first
        // missing path.
        key.assign(L"item").append(std::to_wstring(item)).append(L"Path");
        std::filesystem::path path = SettingPath(Settings::Text(source, key, L""));
        if (!path.empty())
        {
            items.push_back(std::move(path));
        }
    }
    return items;
}

// An image file as it stands, a folder as its sorted images, anything else skipped;
// nothing more once the playlist is full.
SlideShowImages PlaylistImages(const std::vector<std::filesystem::path>& items,
                               const std::vector<std::shared_ptr<const FileSnapshot>>& snapshots)
{
    SlideShowImages images;
    for (std::size_t item = 0; item < items.size() && images.size() < kMaximumSlideShowImages; ++item)
    {
        // Snapshots are matched to items by position, so both lists need the same order and
        // length, and no snapshot may be null.
        const FileSnapshot& snapshot = *snapshots[item];
        if (snapshot.Kind == FileSnapshotKind::RegularFile)
        {
            if (IsSupportedImagePath(items[item]))
            {
                images.push_back(items[item]);
            }
        }
        else if (snapshot.Kind == FileSnapshotKind::Directory)
        {
            // Takes no more of the folder than still fits: with 9,990 images already listed and 25
            // in the folder, the first 10 are added and the loop then ends.
            const std::size_t taken = std::min(kMaximumSlideShowImages - images.size(), snapshot.ImageFiles.size());
            images.insert(images.end(), snapshot.ImageFiles.begin(),
                          snapshot.ImageFiles.begin() + static_cast<std::ptrdiff_t>(taken));
        }
    }
    return images;
}

// The named kinds are tested before the speed, so a swipe at speed 0 is still kind 3; it then acts
// as a cut because PlanSlideShow starts no transition without a duration. Other names, including
// unknown ones, become a fade, or a cut when the speed is 0.
std::uint32_t SlideShowTransitionKind(const std::wstring& name, std::int64_t speed) noexcept
{
    if (name == L"trn_swipe") return 3;
    if (name == L"trn_slide") return 4;
    if (name == L"trn_move") return 5;
    if (name == L"trn_fade_to_colour" || name == L"trn_fade_to_color") return 7;
    if (name == L"trn_luma_wipe") return 8;
    if (name == L"trn_shader") return 9;
    return speed == 0 || name == L"trn_cut" ? 1 : 2;
}

// Hashes field by field instead of the struct as one block, so that padding bytes, whose content
// is not defined, cannot make equal settings hash differently.
void HashShaderSettings(PlanHash& hash, const GraphicsShaderTransitionSettings& shader) noexcept
{
    const auto real = [&hash](double value) { hash.Bytes(&value, sizeof(value)); };
    hash.Integer(static_cast<std::uint32_t>(shader.Preset));
    real(shader.SwapReflection);
    real(shader.SwapPerspective);
    real(shader.SwapDepth);
    hash.Integer(static_cast<std::uint32_t>(shader.DiffuseSamples));
    hash.Integer(shader.SwapBackgroundArgb);
    hash.Integer(shader.PageColorArgb);
    real(shader.PageTransparency);
    real(shader.PixelPower);
    real(shader.PixelCenterX);
    real(shader.PixelCenterY);
    real(shader.ZoomStrength);
}

// Reads the settings, finds the position from the playback state or the clock and hashes the
// result last, once the fields it covers are final. The images pointer must not be null, as the
// playlist is dereferenced even when it is empty.
ImageSlideShowPlan PlanSlideShow(const SceneRenderSource& source, double timeSeconds,
                                 std::shared_ptr<const SlideShowImages> images)
{
    ImageSlideShowPlan plan;
    plan.Images = std::move(images);
    // The natural size set at run time comes first, then the configured size, then 1920 by 1080.
    plan.Width = static_cast<std::uint32_t>(Settings::Dimension(
        source, L"__orvexRuntimeNaturalWidth", static_cast<std::uint32_t>(Settings::Dimension(source, L"width", 1920))));
    plan.Height = static_cast<std::uint32_t>(Settings::Dimension(
        source, L"__orvexRuntimeNaturalHeight",
        static_cast<std::uint32_t>(Settings::Dimension(source, L"height", 1080))));
    const bool hideAtEnd = Settings::Boolean(source, L"hide", false);
    const bool once = Settings::TrimLower(Settings::Text(source, L"playback_mode", L"loop")) == L"once";
    std::int64_t slide = Settings::Int64(source, L"slide_time", 2000);
    // Times are in milliseconds. A slide time of 50 or less becomes 50 and a negative speed
    // becomes 0, so that a slide's cycle, the divisor further down, does not reach zero.
    slide = slide < 51 ? 50 : slide;
    std::int64_t speed = Settings::Int64(source, L"transition_speed", 700);
    speed = speed < 1 ? 0 : speed;
    const std::wstring name = Settings::TrimLower(Settings::Text(source, L"transition", speed == 0 ? L"trn_cut" : L"trn_fade"));

    const ContentTransitionPlan transition =
        ReadContentTransitionSettings(source, L"__orvexRuntimeSlideShow", SlideShowTransitionKind(name, speed));
    // The transition settings are copied into the plan because the draw plan is built from it
    // alone, without the source.
    plan.TransitionKind = transition.Kind;
    plan.TransitionDirection = transition.Direction;
    plan.LumaPattern = transition.LumaPattern;
    plan.MoveSettings = transition.MoveSettings;
    plan.ShaderSettings = transition.ShaderSettings;
    plan.LumaImagePath = Core::Paths::FromUtf8Text(transition.LumaCustomImagePath);
    plan.FadeColorArgb = transition.FadeColorArgb;
    plan.SwitchPoint = transition.SwitchPoint;
    plan.LumaSoftness = transition.LumaSoftness;
    plan.TransitionEasing = transition.Easing;
    plan.SwipeIn = transition.SwipeIn;
    plan.LumaInvert = transition.LumaInvert;

    const std::wstring state = Settings::TrimLower(Settings::Text(source, L"__orvexRuntimePlaybackState", L""));
    const std::int64_t index = Settings::Int64(source, L"__orvexRuntimePlaybackItemIndex", -1);
    const SlideShowImages& playlist = *plan.Images;
    const std::uint64_t count = playlist.size();
    plan.Hidden = count == 0;
    if (count > 0)
    {
        // A held show stays on the stored item, with no transition. If the stored index is missing
        // (-1) or lies beyond a playlist that has become shorter, the state is ignored and the
        // clock decides.
        const bool held = state == L"paused" || state == L"stopped" || state == L"ready";
        if (held && index >= 0 && static_cast<std::uint64_t>(index) < count)
        {
            plan.CurrentIndex = plan.NextIndex = static_cast<std::uint64_t>(index);
        }
        else if (state == L"ended")
        {
            plan.CurrentIndex = plan.NextIndex = count - 1;
            plan.Hidden = hideAtEnd;
        }
        else
        {
            // A time that is negative, infinite or not a number counts as the start of the show.
            const double ms = std::isfinite(timeSeconds) && timeSeconds > 0.0 ? timeSeconds * 1000.0 : 0.0;
            // One cycle is a slide at rest followed by its transition. With 2000 ms and 700 ms the
            // cycle is 2700 ms; at 7.6 s two cycles have passed and 2200 ms of the third. Of three
            // images the third is current, the first is next, and progress is (2200 - 2000) / 700,
            // about 0.29.
            const auto cycle = static_cast<double>(slide + speed);
            const double cycles = std::floor(ms / cycle);
            const double within = std::fmod(ms, cycle);
            // Played once, three images at 2700 ms each are over from 8100 ms on; the last one
            // then stays current, hidden if the settings ask for that.
            if (once && cycles >= static_cast<double>(count))
            {
                plan.CurrentIndex = plan.NextIndex = count - 1;
                plan.Hidden = hideAtEnd;
            }
            else
            {
                // The remainder is taken in floating point before the cast, so the value converted
                // is below the image count however long the clock has run.
                plan.CurrentIndex = static_cast<std::uint64_t>(std::fmod(cycles, static_cast<double>(count)));
                const bool last = plan.CurrentIndex + 1 == count;
                // Played once, the last slide stays until the show ends: nothing follows it.
                plan.NextIndex = !last ? plan.CurrentIndex + 1 : once ? plan.CurrentIndex : 0;
                // A single image has nothing to change to, and a speed of 0 must not get here
                // because the progress is divided by it.
                plan.Transitioning = count >= 2 && speed > 0 && within >= static_cast<double>(slide) && !(once && last);
                if (plan.Transitioning)
                {
                    plan.Progress = std::clamp((within - static_cast<double>(slide)) / static_cast<double>(speed), 0.0, 1.0);
                }
            }
        }
    }

    PlanHash hash;
    hash.Integer(plan.Width);
    hash.Integer(plan.Height);
    hash.Integer(count);
    hash.Integer(plan.CurrentIndex);
    hash.Integer(plan.NextIndex);
    hash.Flag(plan.Transitioning);
    hash.Flag(plan.Hidden);
    // Progress stays 0 while a slide rests, so the hash holds still between transitions and moves
    // on with each step during one.
    hash.Bytes(&plan.Progress, sizeof(plan.Progress));
    hash.Integer(plan.TransitionKind);
    HashShaderSettings(hash, plan.ShaderSettings);
    hash.Text(name);
    // A folder that changed under the same indices shows other pictures.
    if (count > 0)
    {
        for (const std::uint64_t index : {plan.CurrentIndex, plan.NextIndex})
        {
            hash.Bytes(playlist[index].native().data(), playlist[index].native().size());
        }
    }
    plan.Hash = hash.Value();
    return plan;
}

// Fits the image inside the area with its aspect ratio kept, centred. A 1000 by 1000 image in 1920
// by 1080 is scaled by min(1.92, 1.08) = 1.08 to 1080 by 1080, with Left 420 and Right 1500. An
// empty area or an image size of 0 returns before the divisions, without setting Present.
TransitionPicture FittedPicture(double width, double height, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    TransitionPicture picture;
    if (width <= 0.0 || height <= 0.0 || imageWidth == 0 || imageHeight == 0)
    {
        return picture;
    }
    const double scale = std::min(width / imageWidth, height / imageHeight);
    const double fittedWidth = imageWidth * scale;
    const double fittedHeight = imageHeight * scale;
    picture.Left = (width - fittedWidth) / 2.0;
    picture.Top = (height - fittedHeight) / 2.0;
    picture.Right = picture.Left + fittedWidth;
    picture.Bottom = picture.Top + fittedHeight;
    picture.Present = true;
    return picture;
}

} // namespace

ImageSlideShowPlan BuildImageSlideShowPlan(const SceneRenderSource& source, double timeSeconds)
{
    const std::vector<std::filesystem::path> items = PlaylistItems(source);
    std::vector<std::shared_ptr<const FileSnapshot>> snapshots;
    snapshots.reserve(items.size());
    for (const std::filesystem::path& item : items)
    {
        // One snapshot is added per item, in item order, as PlaylistImages pairs the two lists by
        // index.
        snapshots.push_back(ReadFileSnapshot(item));
    }
    return PlanSlideShow(source, timeSeconds, std::make_shared<const SlideShowImages>(PlaylistImages(items, snapshots)));
}

ImageSlideShowPlan BuildImageSlideShowPlan(const SceneRenderSource& source, double timeSeconds,
                                           FileSnapshotCache& files)
{
    const std::vector<std::filesystem::path> items = PlaylistItems(source);
    // The cache supplies the finished image list, and the lambda tells it how to make that list
    // from the snapshots of the items.
    return PlanSlideShow(source, timeSeconds,
                         files.Derive<SlideShowImages>("slide-show-images", items, [&items](const auto& snapshots) {
                             return PlaylistImages(items, snapshots);
                         }));
}

ContentTransitionDrawPlan BuildImageSlideShowDrawPlan(const ImageSlideShowPlan& plan, std::uint32_t currentWidth,
                                                      std::uint32_t currentHeight, std::uint32_t nextWidth,
                                                      std::uint32_t nextHeight)
{
    const double width = plan.Width;
    const double height = plan.Height;
    const TransitionPicture current = FittedPicture(width, height, currentWidth, currentHeight);
    // While the next image has no size yet, the current one is drawn alone at full opacity, even
    // in the middle of a transition. The transition then joins at the progress the clock has
    // reached instead of starting over.
    if (!plan.Transitioning || nextWidth == 0 || nextHeight == 0)
    {
        ContentTransitionDrawPlan draw;
        // The layer is added even when the current image is not available; its vertices then keep
        // their initial values.
        TransitionDrawLayer& layer = draw.Layers.emplace_back();
        layer.Opacity = 1.0;
        if (current.Present)
        {
            layer.Vertices = PixelRectVertices(width, height, current.Left, current.Top, current.Right, current.Bottom);
        }
        return draw;
    }
    ContentTransitionPlan transition;
    transition.Kind = plan.TransitionKind;
    transition.Direction = plan.TransitionDirection;
    // The narrowing loses nothing for the documented patterns, 1 to 5 and 100.
    transition.LumaPattern = static_cast<std::uint8_t>(plan.LumaPattern);
    transition.MoveSettings = plan.MoveSettings;
    transition.ShaderSettings = plan.ShaderSettings;
    transition.LumaCustomImagePath = plan.LumaImagePath.native();
    transition.FadeColorArgb = plan.FadeColorArgb;
    transition.Easing = plan.TransitionEasing;
    transition.SwitchPoint = plan.SwitchPoint;
    transition.LumaSoftness = plan.LumaSoftness;
    transition.SwipeIn = plan.SwipeIn;
    transition.LumaInvert = plan.LumaInvert;
    // A current image that is not loaded is passed on without Present set, so the incoming picture
    // can still be composed.
    return ComposeContentTransition(transition, width, height, current,
                                    FittedPicture(width, height, nextWidth, nextHeight), plan.Progress);
}

} // namespace Orvex::Native::Graphics::GeneratedSources
