#pragma once

// What the window state tests share: text helpers for the exports' views and expected
// messages, and a fixture holding a session with the operations and core areas over a
// database in a fresh folder, set up with the collection "Show" and its layout "Main",
// and a runtime handle over that session for the exports.

#include "orvex/runtime/window_state.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OrvexWindowStateTest
{

// A message as the exports hand it out.
inline std::wstring Contract(std::wstring_view message)
{
    return Orvex::Native::Runtime::SanitizeUserVisibleRuntimeText(std::wstring(message));
}

inline OrvexRuntimeTextView View(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.empty() ? nullptr : text.data();
    view.length = text.size();
    return view;
}

inline std::u16string U16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

inline std::wstring Wide(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::wstring() : std::wstring(view.data, view.data + view.length);
}

class WindowStateSession : public ::testing::Test
{
protected:
    // Opens the session and completes its initial setup with "Show" and "Main".
    void OpenSession()
    {
        Orvex::Native::Runtime::ApplicationSessionTables tables;
        Orvex::Native::Runtime::AppendOperationsSessionRows(tables);
        Orvex::Native::Runtime::AppendCoreSessionRows(tables);
        session_ = std::make_shared<Orvex::Native::Runtime::ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        Orvex::Native::Core::CollectionRecord collection;
        collection.name = L"Show";
        Orvex::Native::Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    }

    // Makes runtime_ a runtime handle over the session.
    void OpenRuntime()
    {
        using namespace Orvex::Native::Runtime;
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
    }

    void TearDown() override
    {
        using namespace Orvex::Native::Runtime;
        RuntimeHandle handle = FromAbiHandle(runtime_);
        session_.reset();
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    Orvex::Native::Core::CoreSession& Core() { return *session_->CoreSession(); }

    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<Orvex::Native::Runtime::ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
};

} // namespace OrvexWindowStateTest
