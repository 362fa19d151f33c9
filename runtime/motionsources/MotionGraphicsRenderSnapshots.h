#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderGuestServices.h"
#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/assets/MotionTemplatePackageDocumentCache.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsProviderKind.h"
#include "runtime/motionsources/MotionTemplateDataBinding.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One frame of a motion graphics source as the render snapshot the GPU renderer draws.
namespace Orvex::Native::Motion::Sources
{

// Runs the source's custom event rules on the frame's resolved data; may start an
// event in the runtime context.
using MotionTemplateCustomEventEvaluator =
    std::function<void(const MotionTemplateSettings&, const MotionTemplateDocumentSnapshot&,
                       const Runtime::Providers::SourceProviderDataSourceSnapshot*, const MotionTemplateTextPairs&,
                       MotionGraphicsRuntimeContext&)>;

// What one frame is built from; the pointers may be null.
struct MotionGraphicsFrameInputs
{
    MotionGraphicsProviderKind kind = MotionGraphicsProviderKind::MotionTemplate;
    MotionSession* session = nullptr;
    const Runtime::Providers::SourceProviderSettings* settings = nullptr;
    const Runtime::Providers::SourceProviderRuntimeRenderContext* renderContext = nullptr;
    MotionGraphicsRuntimeContext runtimeContext;
    std::wstring_view collectionId;
    const Runtime::Providers::ISourceProviderLiveCaptionSource* liveCaptionSource = nullptr;
    // Bound data sources and the application data of widgets.
    const Runtime::Providers::ISourceProviderDataSource* dataSource = nullptr;
    // A camera grid's on-screen inputs in card order and its guest info graphic.
    const std::vector<Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot>* onScreenInputs = nullptr;
    const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot* guestInfo = nullptr;
    MotionTemplatePackageDocumentCache* packageDocumentCache = nullptr;
    MotionTemplateDataBindingCache* dataBindingCache = nullptr;
    // Templates and widgets produced by their producer only.
    MotionTemplateCustomEventEvaluator customEventEvaluator;
    std::uint64_t generation = 0;
    // The time of data change transitions; the monotonic clock when empty.
    std::function<std::uint64_t()> clock;
};

// Waiting states (no template, no caption, a show delay) succeed with a detail text and
// an empty snapshot.
Runtime::Providers::SourceProviderResult BuildRenderSnapshotForKind(const MotionGraphicsFrameInputs& inputs,
                                                                    MotionDesignerRenderSnapshot& snapshot,
                                                                    std::wstring& detail);

Runtime::Providers::SourceProviderResult
BuildMotionTemplateRenderSnapshot(const MotionGraphicsFrameInputs& inputs, const MotionTemplateSettings& settings,
                                  MotionDesignerRenderSnapshot& snapshot, std::wstring& detail);

MotionDesignerRenderSnapshot
EmptySourceProviderRenderSnapshot(std::uint32_t width, std::uint32_t height,
                                  const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                  std::uint64_t frameIndex);

// The canvas (at least 1 × 1) and the output format of a source frame at the layout's
// frame rate (60/1 without one).
void ApplySourceProviderRenderSettings(MotionDesignerRenderSnapshot& snapshot, std::uint32_t width,
                                       std::uint32_t height,
                                       const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// The words of the text between runs of white space.
std::vector<std::wstring> SplitWords(std::wstring_view text);

// Stars every word of the split that is a listed profanity (compared trimmed and
// lower-cased) where it stands; other words, and listed words with punctuation
// attached, stay as they are.
std::wstring FilterSubtitleProfanity(std::wstring_view text);

// The words around the current one (a new word every 0.42 s, wrapping) that fit the
// subtitle's lines, broken where a line would pass its characters per line.
std::wstring WindowSubtitleText(const std::wstring& text, const SubtitleSettings& subtitle, double elapsedSeconds);

} // namespace Orvex::Native::Motion::Sources
