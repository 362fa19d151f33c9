#pragma once

// A media tool document store over a real runtime, its journal below a data folder of
// its own, for the tests of the store's documents and surfaces.

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/tools_media_fixtures.h"
#include "tools/src/MediaToolDocumentStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Orvex::Tests
{

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A text the tools library handed the runtime.
inline std::wstring DesignerText(const OrvexRuntimeTextView& view)
{
    std::wstring text;
    for (std::uint64_t index = 0; index < view.length; ++index)
    {
        text.push_back(static_cast<wchar_t>(view.data[index]));
    }
    return text;
}

class ToolsStoreTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
        journal = dataHome.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools";
        Orvex::Native::Tools::ToolStatus status;
        store = Orvex::Native::Tools::MediaToolDocumentStore::Open(
            runtime, StagedFfmpegRoot().parent_path().parent_path(), StagedFfmpegRoot(), journal, 4, status);
        ASSERT_NE(store, nullptr) << status.message;
    }

    void TearDown() override
    {
        store.reset();
        LifecycleRuntime::TearDown();
    }

    TemporaryFolder dataHome;
    TemporaryFolder media;
    ScopedEnvironment environment;
    std::filesystem::path journal;
    std::unique_ptr<Orvex::Native::Tools::MediaToolDocumentStore> store;
};

} // namespace Orvex::Tests
