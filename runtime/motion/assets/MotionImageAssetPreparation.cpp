/*
 * Works out which images a template's elements show and makes sure those stored in its package
 * exist as files. The preparation pass walks the element nodes for image fills and QR logos, then
 * the effects for shape masks, and sends each reference through one helper that fills a new table.
 * That table replaces the document's own only after every reference has resolved. The first
 * failure ends the pass with the resolver's reason.
 */
#include "runtime/motion/assets/MotionImageAssetPreparation.h"

#include "foundation/text/CLocale.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/motion/assets/MotionGpuImageAssets.h"
#include "runtime/motion/assets/MotionSourceAssets.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>

namespace Orvex::Native::Motion::Sources
{
namespace
{

const MotionTemplateElementPropertyRecord* FindProperty(const MotionTemplateDocumentNodeRecord& node,
                                                        MotionTemplateElementPropertyKey key)
{
    for (const auto& property : node.Properties)
    {
        if (property.Key == key)
            return &property;
    }
    return nullptr;
}

// No value for an empty id; an empty value for an id no field has.
std::optional<std::wstring> DataFieldValue(const MotionTemplateDocumentSnapshot& document, std::wstring_view id,
                                           const MotionNodeImageSourceSettings& settings)
{
    if (id.empty())
        return std::nullopt;
    for (const auto& field : document.DataFields)
    {
        if (field.Id != id && field.Name != id)
            continue;
        // A field is matched by id or name, but its value is looked up by source name: a field
        // with id "f1" and source name "photo" reads the value stored under "photo". Without a
        // stored value its default applies.
        const std::wstring& name = field.SourceName.empty() ? field.Id : field.SourceName;
        const auto value = settings.DataValues.find(name);
        return value != settings.DataValues.end() ? value->second : field.DefaultValue;
    }
    return std::wstring();
}

bool ShowsImageFill(const MotionTemplateDocumentSnapshot& document, const MotionTemplateDocumentNodeRecord& node)
{
    return std::any_of(document.Effects.begin(), document.Effects.end(),
                       [&](const auto& effect)
                       {
                           if (effect.NodeId != node.Id || !effect.Enabled)
                               return false;
                           // Spelling is compared after trimming and lower-casing, so "ImageFill"
                           // and " Image Fill " both count.
                           const std::wstring kind = Core::Text::TrimLowerCodePoints(effect.Kind);
                           return kind == L"imagefill" || kind == L"image fill";
                       });
}

} // namespace

double ElementNumberProperty(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key,
                             double fallback)
{
    const MotionTemplateElementPropertyRecord* property = FindProperty(node, key);
    if (property == nullptr)
        return fallback;
    if (property->ValueKind == kMotionElementValueBoolean)
        return property->Boolean ? 1.0 : 0.0;
    if (property->ValueKind == kMotionElementValueNumber)
        return std::isfinite(property->Number) ? property->Number : fallback;
    const wchar_t* begin = property->Text.c_str();
    wchar_t* end = nullptr;
    // The fixed C locale keeps "." as the decimal point whatever the user's settings. "12.5px"
    // gives 12.5; "abc", where nothing is consumed, and "1e999", which overflows to infinity, give
    // the fallback.
    const double value = ::wcstod_l(begin, &end, Core::Text::CLocale());
    return end != begin && std::isfinite(value) ? value : fallback;
}

std::wstring ResolveMotionNodeImageSourcePath(const MotionTemplateDocumentSnapshot& document,
                                              const MotionTemplateDocumentNodeRecord& node,
                                              const MotionNodeImageSourceSettings& settings)
{
    if (!settings.WidgetTemplate)
    {
        const auto* bound = FindProperty(node, MotionTemplateElementPropertyKey::DataField);
        if (bound != nullptr && !bound->Text.empty())
        {
            // Only an empty id yields no value. A binding to an unknown field, or to one whose
            // value is empty, returns an empty path here and does not fall through to DataFieldId
            // or ImagePath.
            if (auto value = DataFieldValue(document, bound->Text, settings))
                return *value;
        }
        if (auto value = DataFieldValue(document, node.DataFieldId, settings))
            return *value;
    }
    const auto* path = FindProperty(node, MotionTemplateElementPropertyKey::ImagePath);
    if (path == nullptr || path->ValueKind != kMotionElementValueText)
        return {};
    return std::wstring(Core::Text::TrimWideSpace(path->Text));
}

MotionResult PrepareMotionTemplateImageAssets(MotionTemplateDocumentSnapshot& document)
{
    auto table = std::make_shared<MotionTemplatePackageAssetPaths>();
    std::wstring error;
    // Opened on the first package image and kept for the whole pass.
    Packages::MotionZipReader package;
    // The data values stay empty, so bound fields contribute their default values: the pass
    // prepares the images those defaults name, not ones a running source supplies later.
    MotionNodeImageSourceSettings settings;
    settings.WidgetTemplate = document.WidgetTemplate;

    const auto ensure = [&](std::wstring_view reference)
    {
        const std::wstring normalized = NormalizeAssetReference(reference);
        // References outside the package need no file, and one already in the table is not
        // extracted twice, for example when two elements share an image.
        if (!IsPackageAssetReference(normalized) || table->contains(normalized))
            return true;
        // The resolver looks first in a table the document already carries, and opens the package
        // only when there is none.
        std::wstring path = ResolveMotionDesignerGpuImageAssetPath(document, normalized, package, error);
        if (path.empty())
            return false;
        table->emplace(normalized, std::move(path));
        return true;
    };
    const auto failure = [&] { return MotionFailure(MotionErrorCode::CorruptData, error); };

    for (const auto& node : document.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
            continue;
        const std::wstring reference = ShowsImageFill(document, node)
                                           ? ResolveMotionNodeImageSourcePath(document, node, settings)
                                           : std::wstring();
        if (IsPackageAssetReference(NormalizeAssetReference(reference)))
        {
            std::uint32_t frames = 1;
            if (node.ElementKind == L"Image Sequence")
            {
                const double count =
                    ElementNumberProperty(node, MotionTemplateElementPropertyKey::ImageSequenceFrameCount, 1.0);
                // Clamping comes before the cast because converting an out-of-range double to an
                // integer is undefined. A count of 0 or -3 gives one frame, 24.9 gives 24.
                frames = static_cast<std::uint32_t>(
                    std::clamp(count, 1.0, static_cast<double>(kMotionImageSequenceLargestFrameCount)));
            }
            for (std::uint32_t frame = 0; frame < frames; ++frame)
            {
                if (!ensure(ImageSequenceFrameReference(reference, frame)))
                    return failure();
            }
        }
        // Logos are prepared whether or not the element has an image fill.
        if (const auto* logo = FindProperty(node, MotionTemplateElementPropertyKey::QrLogoPath))
        {
            if (!ensure(logo->Text))
                return failure();
        }
    }
    for (const auto& effect : document.Effects)
    {
        for (const auto& property : effect.Properties)
        {
            // Masks are prepared for disabled effects as well, since Enabled is not consulted
            // here.
            if (property.Key == MotionTemplateEffectPropertyKey::ShapeMaskPath && !ensure(property.Text))
                return failure();
        }
    }
    // Reached only when everything resolved. After an earlier failure the document is unchanged,
    // though files already extracted stay in the cache folder for a later attempt.
    document.PackageAssetPaths = std::move(table);
    return MotionResult{};
}

} // namespace Orvex::Native::Motion::Sources
