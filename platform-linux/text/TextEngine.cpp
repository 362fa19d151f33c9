#include "platform-linux/text/TextEngine.h"

#include "foundation/text/TextEncoding.h"

#include <pango/pangofc-font.h>
#include <pango/pangoft2.h>

#include <hb-ot.h>
#include <hb.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace Orvex::Platform::Text
{

class Font::Impl
{
public:
    explicit Impl(PangoFont* font) : font_(PANGO_FONT(g_object_ref(font)))
    {
        hb_ = hb_font_reference(pango_font_get_hb_font(font_));
        // The drawn size: a bitmap font matched at its strike's size is scaled to the
        // requested one, which its HarfBuzz scale (Pango units per em) carries.
        int scaleX = 0;
        int scaleY = 0;
        hb_font_get_scale(hb_, &scaleX, &scaleY);
        size_ = static_cast<double>(scaleY) / PANGO_SCALE;
        PangoFontDescription* description = pango_font_describe_with_absolute_size(font_);
        const char* family = pango_font_description_get_family(description);
        family_ = family != nullptr ? family : "";
        char* described = pango_font_description_to_string(description);
        identity_ = described;
        g_free(described);
        identity_ += ' ';
        identity_ += std::to_string(scaleX);
        identity_ += 'x';
        identity_ += std::to_string(scaleY);
        pango_font_description_free(description);
    }

    ~Impl()
    {
        for (const auto& [tag, blob] : tables_)
        {
            hb_blob_destroy(blob);
        }
        hb_font_destroy(hb_);
        g_object_unref(font_);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    PangoFont* font_;
    hb_font_t* hb_;
    double size_ = 0.0;
    std::string family_;
    std::string identity_;
    mutable std::map<std::uint32_t, hb_blob_t*> tables_;
};

namespace
{

// HarfBuzz positions of Pango's fonts are in Pango units.
constexpr double kUnitsPerPixel = PANGO_SCALE;

double Pixels(double units)
{
    return units / kUnitsPerPixel;
}

void FinishPath(std::vector<PathElement>& path, PathElementKind kind, std::initializer_list<PathPoint> points)
{
    PathElement element;
    element.kind = kind;
    std::size_t i = 0;
    for (const PathPoint& point : points)
    {
        element.points[i++] = point;
    }
    path.push_back(element);
}

std::vector<PathElement>& PathOf(void* data)
{
    return *static_cast<std::vector<PathElement>*>(data);
}

void MoveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    FinishPath(PathOf(data), PathElementKind::MoveTo, {{Pixels(x), Pixels(y)}});
}

void LineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    FinishPath(PathOf(data), PathElementKind::LineTo, {{Pixels(x), Pixels(y)}});
}

void QuadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
    FinishPath(PathOf(data), PathElementKind::QuadraticTo, {{Pixels(cx), Pixels(cy)}, {Pixels(x), Pixels(y)}});
}

void CubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*)
{
    FinishPath(PathOf(data), PathElementKind::CubicTo,
               {{Pixels(c1x), Pixels(c1y)}, {Pixels(c2x), Pixels(c2y)}, {Pixels(x), Pixels(y)}});
}

void ClosePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*)
{
    FinishPath(PathOf(data), PathElementKind::Close, {});
}

// Immutable once made, so every thread may use it.
hb_draw_funcs_t* OutlineFunctions()
{
    static hb_draw_funcs_t* const functions = [] {
        hb_draw_funcs_t* made = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(made, MoveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(made, LineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(made, QuadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(made, CubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(made, ClosePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(made);
        return made;
    }();
    return functions;
}

// UTF-8 text with the byte offset of every code point (and of the end).
struct Utf8Text
{
    std::string bytes;
    std::vector<std::uint32_t> offsets;

    std::uint32_t IndexOf(std::size_t byte) const
    {
        const auto found = std::lower_bound(offsets.begin(), offsets.end(), static_cast<std::uint32_t>(byte));
        return static_cast<std::uint32_t>(found - offsets.begin());
    }

    std::uint32_t ByteOf(std::uint32_t index) const
    {
        return offsets[std::min<std::size_t>(index, offsets.size() - 1)];
    }
};

// Pango objects are not shared between threads: each thread that lays out text keeps
// a font map of its own for its lifetime, with one wrapper per Pango font it met (a
// layout then makes no font objects for fonts used before) and the storage of the lines
// and runs of earlier layouts.
class ThreadTextState
{
public:
    ThreadTextState() : map_(pango_ft2_font_map_new()) {}
    ~ThreadTextState()
    {
        fonts_.clear();
        spareLines.clear();
        spareRuns.clear();
        g_object_unref(map_);
    }
    ThreadTextState(const ThreadTextState&) = delete;
    ThreadTextState& operator=(const ThreadTextState&) = delete;

    PangoFontMap* Map() const { return map_; }

    // The wrapper of the Pango font, made once (null for null). The wrapper holds the
    // font, so its address names no other font while it is kept.
    std::shared_ptr<Font> Wrap(PangoFont* font)
    {
        if (font == nullptr)
        {
            return nullptr;
        }
        auto found = fonts_.find(font);
        if (found != fonts_.end())
        {
            return found->second;
        }
        if (fonts_.size() >= kMostFonts)
        {
            fonts_.clear();
        }
        auto wrapped = std::make_shared<Font>(std::make_unique<Font::Impl>(font));
        fonts_.emplace(font, wrapped);
        return wrapped;
    }

    Utf8Text text;
    std::vector<TextLine> spareLines;
    std::vector<GlyphRun> spareRuns;

private:
    static constexpr std::size_t kMostFonts = 64;

    PangoFontMap* map_;
    std::map<PangoFont*, std::shared_ptr<Font>> fonts_;
};

ThreadTextState& ThreadState()
{
    thread_local ThreadTextState state;
    return state;
}

PangoFontMap* FontMap()
{
    return ThreadState().Map();
}

template <typename T, void (*Release)(T*)>
struct Releaser
{
    void operator()(T* object) const { Release(object); }
};

void UnrefObject(void* object)
{
    g_object_unref(object);
}

using ContextHandle = std::unique_ptr<PangoContext, Releaser<void, UnrefObject>>;
using LayoutHandle = std::unique_ptr<PangoLayout, Releaser<void, UnrefObject>>;
using DescriptionHandle =
    std::unique_ptr<PangoFontDescription, Releaser<PangoFontDescription, pango_font_description_free>>;
using AttributesHandle = std::unique_ptr<PangoAttrList, Releaser<PangoAttrList, pango_attr_list_unref>>;
using IteratorHandle = std::unique_ptr<PangoLayoutIter, Releaser<PangoLayoutIter, pango_layout_iter_free>>;

ContextHandle MakeContext()
{
    ContextHandle context(pango_font_map_create_context(FontMap()));
    if (context)
    {
        // Keep fractional advances: the renderer places glyphs at any sub-pixel offset.
        pango_context_set_round_glyph_positions(context.get(), FALSE);
    }
    return context;
}

DescriptionHandle Describe(const FontRequest& request)
{
    DescriptionHandle description(pango_font_description_new());
    pango_font_description_set_family(description.get(), request.family.c_str());
    pango_font_description_set_absolute_size(description.get(), request.size * PANGO_SCALE);
    pango_font_description_set_style(description.get(), request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_weight(description.get(), request.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

// A face Fontconfig matched and HarfBuzz can read.
bool Usable(PangoFont* font)
{
    if (font == nullptr)
    {
        return false;
    }
    hb_font_t* hb = pango_font_get_hb_font(font);
    return hb != nullptr && hb_face_get_glyph_count(hb_font_get_face(hb)) > 0;
}

void EncodeUtf8(const std::u32string& text, Utf8Text& encoded)
{
    encoded.bytes.clear();
    encoded.offsets.clear();
    encoded.offsets.reserve(text.size() + 1);
    encoded.bytes.reserve(text.size());
    for (const char32_t c : text)
    {
        encoded.offsets.push_back(static_cast<std::uint32_t>(encoded.bytes.size()));
        // A code point that is not a scalar value stands as the replacement character,
        // so every index still names one character.
        if (!Native::Core::Text::Detail::AppendUtf8Scalar(c, encoded.bytes))
        {
            Native::Core::Text::Detail::AppendUtf8Scalar(0xFFFD, encoded.bytes);
        }
    }
    encoded.offsets.push_back(static_cast<std::uint32_t>(encoded.bytes.size()));
}

void Insert(PangoAttrList* list, PangoAttribute* attribute, const Utf8Text& text, std::uint32_t start,
            std::uint32_t length)
{
    attribute->start_index = text.ByteOf(start);
    attribute->end_index = text.ByteOf(start + length);
    pango_attr_list_insert(list, attribute);
}

bool IsBoxRun(const PangoItem* item)
{
    for (const GSList* attribute = item->analysis.extra_attrs; attribute != nullptr; attribute = attribute->next)
    {
        if (static_cast<const PangoAttribute*>(attribute->data)->klass->type == PANGO_ATTR_SHAPE)
        {
            return true;
        }
    }
    return false;
}

// Empties the layout, its lines and runs going to the thread's spares with their storage.
void Empty(ParagraphLayout& layout, ThreadTextState& state)
{
    for (TextLine& line : layout.lines)
    {
        for (GlyphRun& run : line.runs)
        {
            run.font.reset();
            state.spareRuns.push_back(std::move(run));
        }
        line.runs.clear();
        state.spareLines.push_back(std::move(line));
    }
    layout.lines.clear();
    layout.suggestedHeight = 0.0;
    layout.sameInWiderFrames = false;
}

// A line or a run as if new, made from a spare when there is one.
template <typename Item> Item& AppendReused(std::vector<Item>& items, std::vector<Item>& spares)
{
    if (spares.empty())
    {
        return items.emplace_back();
    }
    Item& item = items.emplace_back(std::move(spares.back()));
    spares.pop_back();
    return item;
}

void Reset(TextLine& line)
{
    line.origin = {};
    line.inkBounds = {};
    line.typographicWidth = 0.0;
    line.ascent = 0.0;
    line.descent = 0.0;
}

void Reset(GlyphRun& run)
{
    run.glyphs.clear();
    run.positions.clear();
    run.characterIndices.clear();
    run.textStart = 0;
    run.textLength = 0;
    run.matrix = {};
    run.typographicWidth = 0.0;
}

// Pango centres the glyphs of a vertical line that keep their horizontal form on the
// line's baseline, in the line's extents and when it draws them: by half the font's
// ascent less its descent (Pango units, downwards). Their outlines need the same move.
double CentredBaselineShift(const PangoItem* item)
{
    if ((item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) == 0 || item->analysis.font == nullptr)
    {
        return 0.0;
    }
    PangoFontMetrics* metrics = pango_font_get_metrics(item->analysis.font, item->analysis.language);
    const double shift =
        (static_cast<double>(pango_font_metrics_get_ascent(metrics)) - pango_font_metrics_get_descent(metrics)) / 2;
    pango_font_metrics_unref(metrics);
    return shift;
}

// Pango lays a vertical line out as a horizontal one; turned a quarter clockwise it
// becomes a column running down from the line start, the first line's column at the
// frame's right edge and each next one to its left. Glyphs turn with it.
void TurnIntoColumn(TextLine& line, double start, double baseline, double frameWidth, double frameHeight)
{
    line.origin = {frameWidth - baseline, frameHeight - start};
    const Rectangle ink = line.inkBounds;
    line.inkBounds = {ink.y, -(ink.x + ink.width), ink.height, ink.width};
    for (GlyphRun& run : line.runs)
    {
        for (PathPoint& position : run.positions)
        {
            position = {position.y, -position.x};
        }
        run.matrix = {0.0, -1.0, 1.0, 0.0, 0.0, 0.0};
    }
}

} // namespace

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Font::~Font() = default;

std::string Font::FamilyName() const
{
    return impl_->family_;
}

const std::string& Font::Identity() const
{
    return impl_->identity_;
}

double Font::Size() const
{
    return impl_->size_;
}

std::uint32_t Font::GlyphCount() const
{
    return hb_face_get_glyph_count(hb_font_get_face(impl_->hb_));
}

namespace
{

// The underline metrics of the font's FreeType face, in pixels: position (negative
// below the baseline) and thickness; both 0 when the face is unavailable.
std::pair<double, double> UnderlineMetrics(const Font::Impl& font)
{
    if (!PANGO_IS_FC_FONT(font.font_))
    {
        return {0.0, 0.0};
    }
    // The face lock is the one way Pango gives a font's FreeType face; it is marked
    // obsolete only because Pango itself no longer draws with FreeType.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    PangoFcFont* fc = PANGO_FC_FONT(font.font_);
    FT_Face face = pango_fc_font_lock_face(fc);
    std::pair<double, double> metrics{0.0, 0.0};
    if (face != nullptr && face->units_per_EM != 0)
    {
        const double scale = font.size_ / face->units_per_EM;
        metrics = {face->underline_position * scale, face->underline_thickness * scale};
    }
    if (face != nullptr)
    {
        pango_fc_font_unlock_face(fc);
    }
#pragma GCC diagnostic pop
    return metrics;
}

} // namespace

double Font::UnderlinePosition() const
{
    return UnderlineMetrics(*impl_).first;
}

double Font::UnderlineThickness() const
{
    return UnderlineMetrics(*impl_).second;
}

double Font::XHeight() const
{
    hb_position_t position = 0;
    hb_ot_metrics_get_position_with_fallback(impl_->hb_, HB_OT_METRICS_TAG_X_HEIGHT, &position);
    return Pixels(position);
}

std::vector<PathElement> Font::GlyphPath(std::uint32_t glyph) const
{
    std::vector<PathElement> path;
    if (glyph == kNoGlyph)
    {
        return path;
    }
    hb_font_get_glyph_shape(impl_->hb_, glyph, OutlineFunctions(), &path);
    return path;
}

std::span<const std::uint8_t> Font::Table(std::uint32_t tag) const
{
    auto found = impl_->tables_.find(tag);
    if (found == impl_->tables_.end())
    {
        found = impl_->tables_.emplace(tag, hb_face_reference_table(hb_font_get_face(impl_->hb_), tag)).first;
    }
    unsigned int length = 0;
    const char* data = hb_blob_get_data(found->second, &length);
    if (data == nullptr || length == 0)
    {
        return {};
    }
    return {reinterpret_cast<const std::uint8_t*>(data), length};
}

std::optional<ColorGlyphImage> Font::ColorPng(std::uint32_t glyph) const
{
    if (glyph == kNoGlyph || Table(TableTag("CBDT")).empty())
    {
        return std::nullopt;
    }
    hb_blob_t* blob = hb_ot_color_glyph_reference_png(impl_->hb_, glyph);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::optional<ColorGlyphImage> image;
    hb_glyph_extents_t extents{};
    if (data != nullptr && length != 0 && hb_font_get_glyph_extents(impl_->hb_, glyph, &extents))
    {
        image.emplace();
        image->png.assign(reinterpret_cast<const std::uint8_t*>(data),
                          reinterpret_cast<const std::uint8_t*>(data) + length);
        image->x = Pixels(extents.x_bearing);
        image->y = -Pixels(extents.y_bearing);
        image->width = Pixels(extents.width);
        image->height = -Pixels(extents.height);
    }
    hb_blob_destroy(blob);
    return image;
}

namespace
{

// The font Fontconfig matches for the description, or null.
std::shared_ptr<Font> LoadFont(PangoContext* context, const PangoFontDescription* description)
{
    PangoFont* font = pango_font_map_load_font(FontMap(), context, description);
    std::shared_ptr<Font> loaded;
    if (Usable(font))
    {
        loaded = ThreadState().Wrap(font);
    }
    if (font != nullptr)
    {
        g_object_unref(font);
    }
    return loaded;
}

} // namespace

std::shared_ptr<Font> OpenFont(const FontRequest& request)
{
    const ContextHandle context = MakeContext();
    if (!context)
    {
        return nullptr;
    }
    return LoadFont(context.get(), Describe(request).get());
}

ParagraphResult LayOutParagraph(const ParagraphRequest& request)
{
    ParagraphResult result;
    result.status = LayOutParagraph(request, result.layout);
    return result;
}

LayoutStatus LayOutParagraph(const ParagraphRequest& request, ParagraphLayout& into)
{
    ThreadTextState& state = ThreadState();
    Empty(into, state);
    const ContextHandle context = MakeContext();
    if (!context)
    {
        return LayoutStatus::ShapingUnavailable;
    }
    const DescriptionHandle description = Describe(request.font);
    if (!LoadFont(context.get(), description.get()))
    {
        return LayoutStatus::FontUnavailable;
    }
    if (request.text.empty())
    {
        into.sameInWiderFrames = true;
        return LayoutStatus::Ok;
    }

    Utf8Text& text = state.text;
    EncodeUtf8(request.text, text);
    PangoDirection direction = PANGO_DIRECTION_RTL;
    if (!request.rightToLeft)
    {
        // The direction of the first strong character, as Pango's own automatic
        // direction would find it (obsolete only in favour of that automatic mode).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        direction = pango_find_base_dir(text.bytes.data(), static_cast<int>(text.bytes.size()));
#pragma GCC diagnostic pop
        if (direction != PANGO_DIRECTION_RTL)
        {
            direction = PANGO_DIRECTION_LTR;
        }
    }
    pango_context_set_base_dir(context.get(), direction);
    if (request.verticalForms)
    {
        pango_context_set_base_gravity(context.get(), PANGO_GRAVITY_EAST);
    }

    const LayoutHandle layout(pango_layout_new(context.get()));
    if (!layout)
    {
        return LayoutStatus::ShapingUnavailable;
    }
    // The paragraph direction is settled above; Pango would otherwise mirror the
    // alignment of lines whose direction differs from it.
    pango_layout_set_auto_dir(layout.get(), FALSE);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_alignment(layout.get(), request.alignment == Alignment::Center  ? PANGO_ALIGN_CENTER
                                             : request.alignment == Alignment::Right ? PANGO_ALIGN_RIGHT
                                                                                     : PANGO_ALIGN_LEFT);
    // A column of vertical text runs down the frame height.
    const double lineLength = request.verticalForms ? request.frameHeight : request.frameWidth;
    if (request.wrap)
    {
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
        pango_layout_set_width(layout.get(), static_cast<int>(std::lround(lineLength * PANGO_SCALE)));
    }
    else
    {
        pango_layout_set_width(layout.get(), -1);
    }
    pango_layout_set_text(layout.get(), text.bytes.data(), static_cast<int>(text.bytes.size()));

    const AttributesHandle attributes(pango_attr_list_new());
    for (const FamilySpan& span : request.familySpans)
    {
        Insert(attributes.get(), pango_attr_family_new(span.family.c_str()), text, span.start, span.length);
    }
    for (const BoxSpan& box : request.boxes)
    {
        PangoRectangle logical{0, static_cast<int>(std::lround(-box.ascent * PANGO_SCALE)),
                               static_cast<int>(std::lround(box.width * PANGO_SCALE)),
                               static_cast<int>(std::lround((box.ascent + box.descent) * PANGO_SCALE))};
        Insert(attributes.get(), pango_attr_shape_new(&logical, &logical), text, box.index, 1);
    }
    pango_layout_set_attributes(layout.get(), attributes.get());

    const IteratorHandle iterator(pango_layout_get_iter(layout.get()));
    if (!iterator)
    {
        return LayoutStatus::ShapingUnavailable;
    }
    PangoRectangle paragraph{};
    pango_layout_get_extents(layout.get(), nullptr, &paragraph);
    into.suggestedHeight = Pixels(paragraph.height);
    // Unwrapped lines start at the frame's left edge whatever its width; a wrapped
    // paragraph keeps its lines in a wider frame only when nothing had to wrap.
    into.sameInWiderFrames =
        request.alignment == Alignment::Left && !request.verticalForms &&
        (!request.wrap || (direction == PANGO_DIRECTION_LTR && !pango_layout_is_wrapped(layout.get())));

    do
    {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iterator.get());
        PangoRectangle ink{};
        PangoRectangle logical{};
        pango_layout_iter_get_line_extents(iterator.get(), &ink, &logical);
        const double baseline = Pixels(pango_layout_iter_get_baseline(iterator.get()));

        TextLine& laid = AppendReused(into.lines, state.spareLines);
        Reset(laid);
        laid.typographicWidth = Pixels(logical.width);
        laid.ascent = baseline - Pixels(logical.y);
        laid.descent = Pixels(logical.y + logical.height) - baseline;
        double start = Pixels(logical.x);
        if (!request.wrap)
        {
            // Without a width Pango aligns lines to the widest one; the frame decides.
            const double free = lineLength - laid.typographicWidth;
            start = request.alignment == Alignment::Center  ? free * 0.5
                    : request.alignment == Alignment::Right ? free
                                                            : 0.0;
        }
        if (ink.width > 0 && ink.height > 0)
        {
            laid.inkBounds = {Pixels(ink.x - logical.x), baseline - Pixels(ink.y + ink.height), Pixels(ink.width),
                              Pixels(ink.height)};
        }

        double runX = 0.0;
        for (GSList* node = line->runs; node != nullptr; node = node->next)
        {
            const auto* run = static_cast<const PangoGlyphItem*>(node->data);
            const PangoItem* item = run->item;
            const PangoGlyphString* glyphs = run->glyphs;
            GlyphRun& laidRun = AppendReused(laid.runs, state.spareRuns);
            Reset(laidRun);
            laidRun.font = state.Wrap(item->analysis.font);
            laidRun.textStart = text.IndexOf(static_cast<std::size_t>(item->offset));
            laidRun.textLength = text.IndexOf(static_cast<std::size_t>(item->offset + item->length)) - laidRun.textStart;
            laidRun.glyphs.reserve(static_cast<std::size_t>(glyphs->num_glyphs));
            laidRun.positions.reserve(static_cast<std::size_t>(glyphs->num_glyphs));
            laidRun.characterIndices.reserve(static_cast<std::size_t>(glyphs->num_glyphs));
            const bool boxes = IsBoxRun(item);
            const double shift = CentredBaselineShift(item);
            double pen = 0.0;
            for (int i = 0; i < glyphs->num_glyphs; ++i)
            {
                const PangoGlyphInfo& info = glyphs->glyphs[i];
                const bool drawable = !boxes && (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0 &&
                                      info.glyph != PANGO_GLYPH_EMPTY && info.glyph != PANGO_GLYPH_INVALID_INPUT;
                laidRun.glyphs.push_back(drawable ? info.glyph : kNoGlyph);
                laidRun.positions.push_back(
                    {runX + Pixels(pen + info.geometry.x_offset), -Pixels(info.geometry.y_offset + shift)});
                laidRun.characterIndices.push_back(
                    text.IndexOf(static_cast<std::size_t>(item->offset + glyphs->log_clusters[i])));
                pen += info.geometry.width;
            }
            laidRun.typographicWidth = Pixels(pen);
            runX += Pixels(pen);
        }
        laid.origin = {start, request.frameHeight - baseline};
        if (request.verticalForms)
        {
            TurnIntoColumn(laid, start, baseline, request.frameWidth, request.frameHeight);
        }
    } while (pango_layout_iter_next_line(iterator.get()));
    return LayoutStatus::Ok;
}

} // namespace Orvex::Platform::Text

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig 2.14 loses a few hundred bytes while it parses its configuration files,
// once per process. Its frames carry no frame pointers, so the leak checker sees only
// the library's own frames: it is told to pass over what Fontconfig allocates (nothing
// here asks Fontconfig for memory directly).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
