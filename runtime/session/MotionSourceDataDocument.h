#pragma once

// The data document a motion template source's editor hands over, judged against the
// template's field list and turned into source settings: the local values of the fields,
// or the whole table of manual rows with its selection.

#include "runtime/core/domain/SceneRecords.h"

#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// Whether the document passes the checks that need no template: a JSON object within
// the size limit, a "sourceId" member (when present) naming the source, and no member
// the edit does not take. The builder below makes the same checks first.
bool CheckMotionSourceDataDocument(const std::wstring& sourceId, bool manual, const std::wstring& dataJson);

// The settings the document makes; false when the document is not acceptable (and
// `settings` is not to be used). A local edit gives the "field." settings to merge into
// the stored ones; a manual edit gives the whole new list: `stored` without its row
// entries, the rows of the document, their count and the selected row (the previously
// selected row id keeps its selection where it moved to, unless "selectedIndex" says
// otherwise). `templateFields` are the template's field keys; empty keys are ignored.
bool BuildMotionSourceDataSettings(const std::wstring& sourceId, bool manual, const std::wstring& dataJson,
                                   const std::vector<std::wstring>& templateFields,
                                   const std::vector<Core::SourceSettingRecord>& stored,
                                   std::vector<Core::SourceSettingRecord>& settings);

} // namespace Orvex::Native::Runtime
