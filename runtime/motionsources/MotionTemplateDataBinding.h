#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motionsources/MotionTickerPlaybackClock.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// What a running motion template source keeps between its frames about its data: the
// manual rows' automatic advance and the scroll clocks of its ticker elements. Every
// access holds the mutex.
namespace Orvex::Native::Motion::Sources
{

struct MotionTemplateManualAdvance
{
    bool valid = false;
    double startSeconds = 0.0;
    double lastSeconds = 0.0;
    std::int32_t startRow = 0;
    std::size_t rowCount = 0;
    std::uint64_t intervalSeconds = 0;
    bool loop = false;
    std::wstring templateId;
};

struct MotionTemplateDataBindingCache
{
    std::mutex mutex;
    std::wstring tickerTemplateId;
    std::map<std::wstring, MotionTickerPlaybackClock> tickerClocks;
    MotionTemplateManualAdvance manualAdvance;
};

// Moves `manualSelectedRow` on by one row every interval since the advance started
// (wrapping with loop, stopping at the last row without); a change of rows, interval,
// loop, start row or template, or time running backwards, starts the advance over.
void AdvanceMotionTemplateManualRow(MotionTemplateSettings& settings, MotionTemplateDataBindingCache& cache,
                                    double elapsedSeconds);

// The selected manual row mapped onto the document's data fields (their key, else
// their id): every field starts empty, the row's pairs fill them; a document without
// fields takes the row's pairs as they are. No rows leave the values as they are.
void ApplyMotionTemplateManualData(const MotionTemplateDocumentSnapshot& document, MotionTemplateSettings& settings);

} // namespace Orvex::Native::Motion::Sources
