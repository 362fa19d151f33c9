/*
 * Converts one stored dynamic content item into the host's record, field by field, with its texts
 * made in the text scope that the caller has open.
 */
#include "runtime/abi/views/DynamicContentItemView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeDynamicContentItemView ToDynamicContentItemView(const Core::DynamicContentItemRecord& item)
{
    OrvexRuntimeDynamicContentItemView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(item.id);
    view.sourceId = MakeTextView(item.source_id);
    // For example, stored kinds 0 and 7 both give 1. The path and the text are copied for each
    // kind.
    view.contentKind =
        item.content_kind == 2 || item.content_kind == 3 ? static_cast<std::uint32_t>(item.content_kind) : 1u;
    view.contentPath = MakeTextView(item.content_path);
    view.textContent = MakeTextView(item.text_content);
    view.displayOrder = item.display_order;
    view.isActiveForSource = Flag(item.is_active_for_source);
    view.createdUtc = MakeTextView(item.dynamic_content_created_utc);
    view.updatedUtc = MakeTextView(item.dynamic_content_updated_utc);
    // Both points pass through unchecked, whatever the content kind or their order.
    view.videoInPointNanoseconds = item.video_in_point_nanoseconds;
    view.videoOutPointNanoseconds = item.video_out_point_nanoseconds;
    view.groupId = MakeTextView(item.group_id);
    return view;
}

} // namespace Orvex::Native::Runtime
