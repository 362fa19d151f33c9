/*
 * Sets one property of an element node from a key number and a text value.
 * UpdateSelectedElementProperty first turns the text into a typed local record and puts it through
 * all its checks, leaving the document alone, so that a refused edit has no effect. Only then does
 * it store the record and bring along what depends on it: the node's own fields, its base effect,
 * the size of an image element and the default value of a bound data field.
 * ResolveElementImageDimensionsLocked supplies the image size and expects the caller to hold the
 * session lock.
 */
#include "foundation/text/Paths.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace Orvex::Native::Motion
{
namespace
{

using Key = MotionTemplateElementPropertyKey;

// The largest side an image sizes its element to.
constexpr double kLargestImageSide = 32768.0;

// Takes the message text itself. LocalizedRefusal takes the key of a message instead, so the two
// are not interchangeable.
MotionResult Refusal(std::wstring_view message)
{
    return MotionFailure(MotionErrorCode::InvalidArgument, std::wstring(message));
}

MotionResult LocalizedRefusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

bool IsSubtitleHighlightKey(std::uint32_t key)
{
    return key >= 69 && key <= 73;
}

// Halves round away from zero, so 2.5 gives 3, and 0.4 gives the minimum of 1. The negated
// comparison also catches NaN, and the upper limit is applied before the cast, because converting
// a double too large for the integer type is undefined.
std::uint32_t RoundedFrameCount(double count)
{
    const double rounded = std::round(count);
    if (!(rounded >= 1.0))
        return 1;
    return static_cast<std::uint32_t>(std::min(rounded, static_cast<double>(kMotionImageSequenceLargestFrameCount)));
}

} // namespace

MotionResult MotionSession::UpdateSelectedElementProperty(std::uint32_t keyNumber, const std::wstring& value,
                                                          const std::wstring& nodeId)
{
    std::lock_guard lock(sessionMutex_);
    // Checked before the cast to Key below, so that no number outside the catalog is used as a
    // key.
    if (keyNumber < 1 || keyNumber > 85)
        return Refusal(L"Motion Template element property key is outside the native MT1 property catalog.");
    // An explicit node id wins over the selection. If both are empty there is no target and the
    // edit is refused.
    const std::wstring& targetId = nodeId.empty() ? document_.SelectedNodeId : nodeId;
    MotionTemplateDocumentNodeRecord* node = targetId.empty() ? nullptr : FindDocumentNode(document_, targetId);
    if (node == nullptr || node->Kind != MotionTemplateDocumentNodeKind::Element)
        return Refusal(L"Motion Template element property update requires a selected native element.");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return LocalizedRefusal(L"native.4d12cea2b32c026a");

    const Key key = static_cast<Key>(keyNumber);
    const std::wstring kind = NormalizeMotionTemplateElementKind(node->ElementKind);
    const bool highlight = MotionNodeIsFixedSubtitleHighlightElement(document_, *node);
    // A fixed subtitle highlight element accepts keys 69 to 73 on top of what its element kind
    // allows. Other elements get them only if their kind does.
    if (!MotionTemplateElementPropertyIsAllowedForElementKind(node->ElementKind, key) &&
        !(highlight && IsSubtitleHighlightKey(keyNumber)))
    {
        return Refusal(L"Motion Template element property is not valid for the selected native element type.");
    }
    // Fixed elements of a subtitle template keep their data binding and data flags, so these three
    // keys are refused for them whatever the value.
    if ((key == Key::DataHidden || key == Key::DataEventsDisabled || key == Key::DataField) &&
        MotionNodeIsFixedSubtitleTemplateElement(document_, *node))
    {
        return SubtitleTemplateFixedDataFailure();
    }

    MotionTemplateElementPropertyRecord record;
    // The key decides which member of the record is filled, and the checks below read Text or
    // Number accordingly. Text that cannot be parsed as the required type is refused, not replaced
    // by a default.
    switch (ElementPropertyValueKind(key))
    {
    case kMotionElementValueNumber:
    {
        const std::optional<double> number = ParseElementPropertyNumber(value);
        if (!number)
            return LocalizedRefusal(L"native.44d44f0c62b72d52");
        record = ElementNumberProperty(key, *number);
        break;
    }
    case kMotionElementValueBoolean:
    {
        const std::optional<bool> flag = ParseElementPropertyBool(value);
        if (!flag)
            return LocalizedRefusal(L"native.8adb250dbdf55c9c");
        record = ElementBooleanProperty(key, *flag);
        break;
    }
    default:
        // A value of spaces alone becomes empty here, which clears the binding or the image path
        // further down.
        record = ElementTextProperty(key, TrimWhitespace(value));
        break;
    }
    if (key == Key::CompositingMode && record.Text != L"Blend" && record.Text != L"Replace" &&
        record.Text != L"Additive")
    {
        return LocalizedRefusal(L"motion.compositing.invalid");
    }
    if (keyNumber >= 74 && keyNumber <= 79 && !MotionTemplateBrandColorSelectionIsValid(record.Text))
        return LocalizedRefusal(L"native.MotionSession.66ffa26571a1");
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if ((key == Key::Width || key == Key::Height) && !(record.Number > 0.0))
        return LocalizedRefusal(L"native.4934e66436fcaa86");
    if (kind == L"QR Code")
    {
        const MotionResult normalized = NormalizeQrElementPropertyRecord(record);
        if (normalized.Failed())
            return normalized;
    }
    if (highlight)
    {
        const MotionResult normalized = NormalizeSubtitleHighlightElementPropertyRecord(record);
        if (normalized.Failed())
            return normalized;
    }

    const bool imagePathChange = key == Key::ImagePath;
    // Stays unset unless the image path of a sequence changes, and an unset count leaves the
    // stored one alone. That differs from 0, which is written when the path is cleared.
    std::optional<std::uint32_t> frameCount;
    if (imagePathChange && kind == L"Image Sequence")
    {
        if (record.Text.empty())
        {
            frameCount = 0;
        }
        else if (Sources::IsPackageAssetReference(record.Text))
        {
            // A package asset is not searched for frames. The count already stored on the node is
            // kept, or 1 is used if there is none.
            frameCount = RoundedFrameCount(ElementNumberOr(*node, Key::ImageSequenceFrameCount, 1.0));
        }
        else
        {
            std::optional<std::filesystem::path> first;
            // Converting the text to a path can throw. The exception leaves first empty, which
            // counts as no frames and ends in the same refusal as a path where none are found.
            try
            {
                first = Core::Paths::FromWideText(record.Text);
            }
            catch (const std::exception&)
            {
            }
            const std::size_t found = first ? DiscoverMotionImageSequenceFrames(*first).size() : 0;
            if (found == 0)
                return LocalizedRefusal(L"native.62004b699b971310");
            frameCount = static_cast<std::uint32_t>(found);
        }
    }
    // Starts as the present binding, so writing it back below changes nothing for keys other than
    // DataField.
    std::wstring boundFieldId = node->DataFieldId;
    if (key == Key::DataField)
    {
        if (record.Text.empty())
        {
            boundFieldId.clear();
        }
        else
        {
            // The value may be either the id or the key of a field. For a field with id "f7" and
            // key "title", both inputs bind the node to "f7" and store "title" as the property
            // text.
            const auto field = std::find_if(document_.DataFields.begin(), document_.DataFields.end(),
                                            [&](const auto& candidate)
                                            { return candidate.Id == record.Text || candidate.Key == record.Text; });
            if (field == document_.DataFields.end())
                return Refusal(L"Motion Template element data binding references an unknown native data field.");
            boundFieldId = field->Id;
            record.Text = field->Key;
        }
    }

    // Every check is behind us: the document changes from here on.
    node->DataFieldId = boundFieldId;
    // The property list is updated first, and the two synchronizing calls then carry the same
    // record over to the node and its effects.
    UpsertElementProperty(node->Properties, record);
    if (frameCount)
        UpsertElementProperty(node->Properties, ElementNumberProperty(Key::ImageSequenceFrameCount, *frameCount));
    SynchronizeNodeFromElementProperty(*node, record);
    SynchronizeBaseEffectFromElementProperty(document_.Effects, *node, record);

    const bool imageLike = kind == L"Image" || kind == L"Image Sequence";
    if (imagePathChange && !record.Text.empty() && imageLike)
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // Failing to read the size does not fail the edit: the path is stored and the element
        // keeps its geometry. Otherwise the position stays and each side is capped separately, so
        // an image of 40000 by 1000 gives 32768 by 1000.
        if (ResolveElementImageDimensionsLocked(record.Text, width, height) && width > 0 && height > 0)
        {
            ApplyDesignerGeometryToNode(*node, node->X, node->Y,
                                        std::min(static_cast<double>(width), kLargestImageSide),
                                        std::min(static_cast<double>(height), kLargestImageSide));
        }
    }

    // Uses the binding as it stands after this edit. An id that matches no field is passed over
    // without an error.
    if (!node->DataFieldId.empty())
    {
        const auto field = std::find_if(document_.DataFields.begin(), document_.DataFields.end(),
                                        [&](const auto& candidate) { return candidate.Id == node->DataFieldId; });
        if (field != document_.DataFields.end())
        {
            // Outside subtitle templates, new text or a new image path becomes the default of the
            // bound field. In a subtitle template only the text of the base element does, and only
            // when it is bound to the runtime text field.
            if (!MotionDocumentIsSubtitleTemplate(document_))
            {
                const bool textChange = key == Key::Text && (MotionTemplateElementKindIsTextLike(kind) ||
                                                             MotionTemplateElementKindIsQrCode(kind));
                if (textChange || (imagePathChange && imageLike))
                    field->DefaultValue = record.Text;
            }
            else if (key == Key::Text && kind == L"Subtitle Base" && field->Key == kSubtitleTemplateRuntimeTextFieldKey)
            {
                field->DefaultValue = record.Text;
            }
        }
    }

    // The label joins node and key, such as "element:n1:5" for key 5 of node n1.
    MarkDocumentChanged(OkMotionResult(), L"element:" + node->Id + L":" + std::to_wstring(keyNumber));
    return document_.LastResult;
}

// False means the size is unknown, whether because no reader is configured, the asset has no
// prepared file, the path cannot be converted or the reader itself fails. The caller treats all of
// these alike.
bool MotionSession::ResolveElementImageDimensionsLocked(const std::wstring& source, std::uint32_t& width,
                                                        std::uint32_t& height) const
{
    if (!config_.ReadImageDimensions)
        return false;
    std::filesystem::path path;
    if (Sources::IsPackageAssetReference(source))
    {
        // A package asset is read from the file the package's assets were prepared into.
        if (!document_.PackageAssetPaths)
            return false;
        // The map is searched by the normalized reference, so the source text is normalized first.
        // An asset without an entry has no file to read.
        const auto prepared = document_.PackageAssetPaths->find(Sources::NormalizeAssetReference(source));
        if (prepared == document_.PackageAssetPaths->end())
            return false;
        path = prepared->second;
    }
    else
    {
        try
        {
            path = Core::Paths::FromWideText(source);
        }
        catch (const std::exception&)
        {
            return false;
        }
    }
    // The reader needs somewhere to put its reason, but only the true or false result is passed
    // on.
    std::wstring reason;
    return config_.ReadImageDimensions(path, width, height, reason);
}

} // namespace Orvex::Native::Motion
