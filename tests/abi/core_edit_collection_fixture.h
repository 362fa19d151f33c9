/*
 * Prepares a runtime in two stages, so that a test can start either from an empty database or from
 * a finished first setup. The first stage registers a callback that counts event 3 in an atomic
 * counter. The second creates the collection "Studio" with a 1920 by 1080 layout, keeps the ids of
 * both and sets the counter back to 0. Tests then compare the counter with the changes they made
 * themselves.
 */
#pragma once

// A runtime over a fresh database whose dispatcher counts "committed state changed"
// events, and one set up with a collection through the exports.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace OrvexCoreEditTest
{

// For failure output: code units below 128 kept, others as '?'.
inline std::string Narrow(std::u16string_view text)
{
    // A character outside the basic plane is two code units and so becomes two question marks.
    std::string narrow;
    for (const char16_t unit : text)
    {
        narrow.push_back(unit < 128 ? static_cast<char>(unit) : '?');
    }
    return narrow;
}

inline std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// A runtime over a fresh database, nothing set up yet, whose dispatcher counts the
// "committed state changed" events.
class StateChangeCountingRuntime : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        using OrvexLifecycleTest::Code;
        LifecycleRuntime::SetUp();
        OrvexRuntimeDispatcher dispatcher{};
        dispatcher.size = sizeof(dispatcher);
        // A lambda without captures converts to a plain function pointer, so the counter has to
        // arrive through the context pointer.
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            if (event == 3)
            {
                static_cast<std::atomic<int>*>(context)->fetch_add(1);
            }
        };
        dispatcher.context = &stateChanges;
        ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // The runtime keeps this address once the dispatcher is registered.
    std::atomic<int> stateChanges{0};
};

class CollectionRuntime : public StateChangeCountingRuntime
{
protected:
    void SetUp() override
    {
        using OrvexLifecycleTest::Code;
        StateChangeCountingRuntime::SetUp();
        // A failed ASSERT leaves just the function it stands in, so the base setup has to be
        // checked here.
        if (HasFatalFailure())
        {
            return;
        }
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = u"Studio";
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        args.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        args.initialLayoutWidth = 1920;
        args.initialLayoutHeight = 1080;
        args.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);

        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        ASSERT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        // The text is copied before the owned strings are disposed.
        collectionId = OrvexAbiTest::Text(collection);
        layoutId = OrvexAbiTest::Text(layout);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        // Drops the events of the setup itself.
        stateChanges = 0;
    }

    std::u16string collectionId;
    std::u16string layoutId;
};

} // namespace OrvexCoreEditTest
