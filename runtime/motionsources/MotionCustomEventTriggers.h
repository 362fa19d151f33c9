#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motionsources/MotionCustomEventRules.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// The custom event rules of a running template at work: each rule watches one data
// value and queues its event on the edge where its test becomes true; a queued event
// starts once the template is free to play it. Its owner guards it with its own lock.
namespace Orvex::Native::Motion::Sources
{

struct MotionCustomEventInputState
{
    std::optional<std::wstring> lastValue;
    bool inputInvalid = false;
};

class MotionCustomEventTriggers
{
public:
    static constexpr std::size_t kMaxQueuedEvents = 64;

    // One frame's evaluation. `settings` and `document` are the frame's; `sourceSettings`
    // the source settings the rules are read from when `generation` is new. Returns the
    // event that starts now (the context then carries phase 3 at its first moment).
    std::optional<std::wstring> Evaluate(const Runtime::Providers::SourceProviderSettings& sourceSettings,
                                         const MotionTemplateSettings& settings,
                                         const MotionTemplateDocumentSnapshot& document,
                                         const Runtime::Providers::SourceProviderDataSourceSnapshot* dataSource,
                                         const MotionTemplateTextPairs& fields, MotionGraphicsRuntimeContext& context,
                                         std::uint64_t generation);

    // Forgets rules, observed values and queued events (activation, template restarts).
    void Reset();

    // Some rule's observed value did not fit its data type.
    bool InputWarning() const noexcept { return inputWarning_; }
    const std::deque<std::wstring>& Queue() const noexcept { return queue_; }

private:
    struct Signature
    {
        std::uint64_t generation = 0;
        std::uint64_t documentRevision = 0;
        std::uint64_t dataSourceRevision = 0;
        std::int32_t manualSelectedRow = 0;
        bool hasDataSource = false;

        bool operator==(const Signature&) const = default;
    };

    void ClearEvaluation();
    bool RefreshRules(const Runtime::Providers::SourceProviderSettings& sourceSettings, bool isWidget,
                      std::uint64_t generation);
    void EvaluateRules(const MotionTemplateSettings& settings, const MotionTemplateDocumentSnapshot& document,
                       const Runtime::Providers::SourceProviderDataSourceSnapshot* dataSource,
                       const MotionTemplateTextPairs& fields);

    std::vector<MotionTemplateCustomEventRule> rules_;
    std::uint64_t rulesGeneration_ = 0;
    bool rulesRead_ = false;
    std::vector<MotionCustomEventInputState> inputs_;
    std::vector<bool> matched_;
    std::deque<std::wstring> queue_;
    std::optional<Signature> signature_;
    bool inputWarning_ = false;
};

} // namespace Orvex::Native::Motion::Sources
