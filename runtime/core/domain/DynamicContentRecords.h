#pragma once

#include "runtime/core/domain/SceneRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// What a content item shows.
inline constexpr std::int32_t kDynamicContentText = 1;
inline constexpr std::int32_t kDynamicContentImage = 2;
inline constexpr std::int32_t kDynamicContentVideo = 3;

// File extensions a content path may carry, compared after lower-casing the extension.
inline constexpr std::array<std::wstring_view, 11> kDynamicContentImageExtensions = {
    L".bmp", L".gif", L".jpg", L".jpeg", L".jxr", L".png", L".psd", L".tga", L".tif", L".tiff", L".webp"};
inline constexpr std::array<std::wstring_view, 13> kDynamicContentVideoExtensions = {
    L".avi",  L".flv", L".m2ts", L".m4v", L".mkv",  L".mov", L".mp4",
    L".mpeg", L".mpg", L".mts",  L".ts",  L".webm", L".wmv"};

struct DynamicContentGroupRecord
{
    std::wstring id;
    std::wstring source_id;
    std::wstring name;
    std::int64_t display_order = 0;

    bool operator==(const DynamicContentGroupRecord&) const = default;
};

// One entry of a dynamic source's content list.
struct DynamicContentItemRecord
{
    std::wstring id;
    std::wstring source_id;
    std::int32_t content_kind = kDynamicContentText;
    // The file of an image or video item.
    std::wstring content_path;
    std::wstring text_content;
    std::int64_t video_in_point_nanoseconds = 0;
    std::int64_t video_out_point_nanoseconds = 0;
    std::int64_t display_order = 0;
    // The item the source currently shows.
    bool is_active_for_source = false;
    std::wstring dynamic_content_created_utc;
    std::wstring dynamic_content_updated_utc;
    SceneSourceNoteRecord note;
    std::wstring group_id;

    bool operator==(const DynamicContentItemRecord&) const = default;
};

// A motion template instance of a dynamic media source.
struct DynamicMediaTemplateRecord
{
    std::wstring id;
    std::wstring source_id;
    std::wstring template_id;
    std::wstring name;
    std::int64_t display_order = 0;
    std::wstring dynamic_template_created_utc;
    std::wstring dynamic_template_updated_utc;

    bool operator==(const DynamicMediaTemplateRecord&) const = default;
};

// The three template state records keep their row time stamp as a field.
struct DynamicMediaTemplateFieldValueRecord
{
    std::wstring content_item_id;
    std::wstring template_instance_id;
    std::wstring field_key;
    std::wstring field_value;
    std::wstring updated_utc;

    bool operator==(const DynamicMediaTemplateFieldValueRecord&) const = default;
};

struct DynamicMediaTemplateContentStateRecord
{
    std::wstring content_item_id;
    std::wstring template_instance_id;
    bool is_visible = true;
    std::wstring updated_utc;

    bool operator==(const DynamicMediaTemplateContentStateRecord&) const = default;
};

struct DynamicMediaTemplateLayoutStateRecord
{
    std::wstring layout_id;
    std::wstring source_id;
    std::wstring template_instance_id;
    double x = 0.0;
    double y = 0.0;
    double scale_x = 1.0;
    double scale_y = 1.0;
    double rotation_degrees = 0.0;
    bool is_visible = true;
    std::wstring updated_utc;

    bool operator==(const DynamicMediaTemplateLayoutStateRecord&) const = default;
};

} // namespace Orvex::Native::Core
