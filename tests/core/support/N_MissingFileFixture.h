#pragma once

#include "foundation/text/Paths.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core::Testing
{

// A session over the minimal workspace beside a real temporary folder in which a test
// lays out the files its sources name.
class MissingFileTest : public SessionTest
{
protected:
    const std::filesystem::path& Root() const { return folder_.Path(); }

    // A file below the folder (with its parent folders), holding a few bytes.
    std::filesystem::path MakeFile(const std::string& relative)
    {
        const std::filesystem::path path = Root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "orvex";
        return path;
    }
    std::filesystem::path MakeFolder(const std::string& relative)
    {
        const std::filesystem::path path = Root() / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // A symbolic link below the folder pointing at `target` (which need not exist).
    std::filesystem::path MakeLink(const std::string& relative, const std::filesystem::path& target)
    {
        const std::filesystem::path path = Root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }
    std::filesystem::path Absent(const std::string& relative) const { return Root() / relative; }

    static std::wstring Wide(const std::filesystem::path& path) { return Paths::ToWideText(path); }
    static SourceSettingRecord TextSetting(std::wstring key, const std::filesystem::path& path)
    {
        return {std::move(key), SettingValue::Text(Wide(path))};
    }
    static SourceSettingRecord FlagSetting(std::wstring key, bool value)
    {
        return {std::move(key), SettingValue::Boolean(value)};
    }

    DynamicContentItemRecord& AddContentItem(const wchar_t* id, const wchar_t* sourceId, std::int32_t kind,
                                             const std::filesystem::path& path, std::int64_t order = 0)
    {
        DynamicContentItemRecord item;
        item.id = id;
        item.source_id = sourceId;
        item.content_kind = kind;
        item.content_path = Wide(path);
        item.display_order = order;
        snapshot_.dynamic_content_items.push_back(item);
        return snapshot_.dynamic_content_items.back();
    }

    // A filter node with the catalog defaults of its kind and `parameterId` set to the text.
    FilterNodeRecord& AddFilter(const wchar_t* id, FilterNodeOwnerKind ownerKind, const wchar_t* ownerId,
                                const wchar_t* kind, const wchar_t* parameterId, std::wstring text)
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = ownerKind;
        node.owner_id = ownerId;
        node.node_kind = kind;
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(kind, node.parameters)));
        for (FilterParameterValueRecord& value : node.parameters)
        {
            if (value.parameter_id == parameterId)
            {
                value.value = SettingValue::Text(std::move(text));
            }
        }
        snapshot_.filter_nodes.push_back(node);
        return snapshot_.filter_nodes.back();
    }

    // The label a row of the filter parameter carries: the catalog's names of both.
    static std::wstring FilterLabel(const wchar_t* kind, const wchar_t* parameterId)
    {
        const auto entry = FindCoreFilter(kind);
        EXPECT_NE(entry, nullptr);
        for (const FilterParameterDefinitionRecord& definition : entry->parameters)
        {
            if (definition.id == parameterId)
            {
                return entry->name + L": " + definition.label;
            }
        }
        ADD_FAILURE() << "no such parameter";
        return {};
    }

    Orvex::Tests::TemporaryFolder folder_;
};

} // namespace Orvex::Native::Core::Testing
