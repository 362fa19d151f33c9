/*
 * Checks how text for the runtime interface is stored and how long it lives. Opening a
 * RuntimeAbiTextScope empties its owner and makes it current on that thread; MakeTextView and
 * MakeTextPointer then store UTF-16 copies there. Closing the scope restores the previous owner
 * but leaves the stored texts readable until that owner is opened again. The tests cover missing
 * owners, conversion, nesting, reuse, large amounts of text and several threads.
 */
#include "runtime/abi/views/RuntimeAbiTextScope.h"

#include <gtest/gtest.h>

#include <barrier>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;

// Copies by length, not up to the terminator, and treats a null data pointer as empty text.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Returns the message of a std::logic_error, or an empty string if nothing was thrown, so a
// missing throw also fails the comparison. Other exception types pass through.
template <typename Call> std::string LogicErrorOf(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::logic_error& failure)
    {
        return failure.what();
    }
    return {};
}

TEST(RuntimeAbiTextScope, EmptyTextsNeedNoOwnerAndOthersRefuseToBeMadeWithoutOne)
{
    ASSERT_EQ(CurrentRuntimeAbiTextOwner(), nullptr);
    const OrvexRuntimeTextView empty = MakeTextView(L"");
    EXPECT_EQ(empty.size, 24u);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length, 0u);
    // The flag decides what empty text becomes: true gives null and needs no owner, false stores a
    // lone terminator and so needs one.
    EXPECT_EQ(MakeTextPointer(L"", true), nullptr);

    EXPECT_EQ(LogicErrorOf([] { MakeTextView(L"Main"); }), "Runtime ABI text view has no active owner.");
    EXPECT_EQ(LogicErrorOf([] { MakeTextPointer(L"Main", true); }), "Runtime ABI text pointer has no active owner.");
    EXPECT_EQ(LogicErrorOf([] { MakeTextPointer(L"", false); }), "Runtime ABI text pointer has no active owner.");
}

TEST(RuntimeAbiTextScope, TextsAreStoredAsTerminatedUtf16InTheCurrentOwner)
{
    RuntimeAbiTextOwner owner;
    RuntimeAbiTextScope scope(owner);
    EXPECT_EQ(CurrentRuntimeAbiTextOwner(), &owner);

    const OrvexRuntimeTextView smile = MakeTextView(L"\U0001F600");
    EXPECT_EQ(smile.size, 24u);
    // Length counts UTF-16 units: U+1F600 takes a surrogate pair, so it is 2 and the terminator
    // sits at index 2.
    EXPECT_EQ(smile.length, 2u);
    EXPECT_EQ(Read(smile), u"\U0001F600");
    EXPECT_EQ(smile.data[2], u'\0');

    const char16_t* storedEmpty = MakeTextPointer(L"", false);
    ASSERT_NE(storedEmpty, nullptr);
    EXPECT_EQ(storedEmpty[0], u'\0');
    EXPECT_EQ(std::u16string(MakeTextPointer(L"Scene 1", true)), u"Scene 1");

    // 0xD800 is half of a surrogate pair and has no valid conversion alone.
    EXPECT_THROW(MakeTextView(std::wstring(1, static_cast<wchar_t>(0xD800))), std::invalid_argument);
}

TEST(RuntimeAbiTextScope, AnInnerScopeEndsWithTheOuterOwnerCurrentAndItsTextsIntact)
{
    RuntimeAbiTextOwner outer;
    RuntimeAbiTextOwner inner;
    RuntimeAbiTextScope outerScope(outer);
    const OrvexRuntimeTextView before = MakeTextView(L"outer text");
    OrvexRuntimeTextView innerText{};
    try
    {
        RuntimeAbiTextScope innerScope(inner);
        EXPECT_EQ(CurrentRuntimeAbiTextOwner(), &inner);
        innerText = MakeTextView(L"inner text");
        // Leaving by exception proves that the scope's destructor restores the outer owner, even
        // without a normal exit.
        throw std::runtime_error("unwinds the inner scope");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(CurrentRuntimeAbiTextOwner(), &outer);
    EXPECT_EQ(Read(before), u"outer text");
    EXPECT_EQ(Read(innerText), u"inner text");
    const OrvexRuntimeTextView after = MakeTextView(L"after");
    EXPECT_EQ(Read(after), u"after");
    EXPECT_EQ(Read(before), u"outer text");
}

TEST(RuntimeAbiTextScope, OpeningAScopeDiscardsWhatTheOwnerHeldAndTheLastScopeLeavesNoOwner)
{
    RuntimeAbiTextOwner owner;
    {
        RuntimeAbiTextScope first(owner);
        MakeTextView(L"first fill");
        MakeTextPointer(L"", false);
        EXPECT_EQ(owner.TextCount(), 2u);
    }
    EXPECT_EQ(CurrentRuntimeAbiTextOwner(), nullptr);
    // The stored empty text counts too, and closing the scope discards nothing; the next opening
    // does.
    EXPECT_EQ(owner.TextCount(), 2u);
    RuntimeAbiTextScope second(owner);
    EXPECT_EQ(owner.TextCount(), 0u);
}

TEST(RuntimeAbiTextScope, TextsStayIntactAcrossTheOwnersStorageBlocks)
{
    RuntimeAbiTextOwner owner;
    RuntimeAbiTextScope scope(owner);
    std::vector<OrvexRuntimeTextView> views;
    std::vector<std::wstring> texts;
    for (int index = 0; index < 6000; ++index)
    {
        texts.push_back(L"text \U0001F600 " + std::to_wstring(index));
        if (index == 3000)
        {
            texts.push_back(std::wstring(40000, L'x'));
        }
    }
    // Views are made first and checked only afterwards, so storage that moved earlier texts while
    // growing would be caught. The 40000-character text lands among short ones, giving 6001 in
    // total.
    for (const std::wstring& text : texts)
    {
        views.push_back(MakeTextView(text));
    }
    ASSERT_EQ(owner.TextCount(), texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index)
    {
        const std::u16string expected = Orvex::Native::Abi::ToAbiText(texts[index]);
        ASSERT_EQ(Read(views[index]), expected) << index;
        ASSERT_EQ(views[index].data[views[index].length], u'\0') << index;
    }
}

TEST(RuntimeAbiTextScope, ThreadsPreparingAtOnceFillTheirOwnOwners)
{
    constexpr int Threads = 4;
    constexpr int TextsPerThread = 500;
    std::vector<RuntimeAbiTextOwner> owners(Threads);
    std::vector<std::vector<OrvexRuntimeTextView>> views(Threads);
    std::vector<bool> ownerStayedCurrent(Threads, false);
    std::barrier start(Threads);
    std::vector<std::thread> workers;
    for (int thread = 0; thread < Threads; ++thread)
    {
        workers.emplace_back(
            [&, thread]
            {
                RuntimeAbiTextScope scope(owners[thread]);
                // Waits until the four scopes are open, so the threads fill their owners at the
                // same time.
                start.arrive_and_wait();
                bool current = true;
                for (int index = 0; index < TextsPerThread; ++index)
                {
                    views[thread].push_back(
                        MakeTextView(L"thread " + std::to_wstring(thread) + L" text " + std::to_wstring(index)));
                    current = current && CurrentRuntimeAbiTextOwner() == &owners[thread];
                }
                ownerStayedCurrent[thread] = current;
            });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    // The workers' scopes never touched this thread's current owner.
    EXPECT_EQ(CurrentRuntimeAbiTextOwner(), nullptr);
    for (int thread = 0; thread < Threads; ++thread)
    {
        EXPECT_TRUE(ownerStayedCurrent[thread]) << thread;
        ASSERT_EQ(views[thread].size(), static_cast<std::size_t>(TextsPerThread));
        // Samples indexes 0, 97 and so on up to 485, six per thread.
        for (int index = 0; index < TextsPerThread; index += 97)
        {
            const std::string expected = "thread " + std::to_string(thread) + " text " + std::to_string(index);
            EXPECT_EQ(Read(views[thread][index]), std::u16string(expected.begin(), expected.end()));
        }
    }
}

} // namespace
