#pragma once

// Id texts shared by the containers of one source demand computation: every id of a
// pass is one text in an append-only pool, and a container holds pointers to texts
// instead of copies. A pool lives as long as a container that points into it; copying or
// destroying a container frees no text.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

// Texts that never move once added.
class IdTextPool
{
public:
    // A pool that starts with the texts the last dropped pool of its kind left and
    // leaves its own when it is dropped: a pass that interns thousands of ids writes
    // them into the buffers of the last pass's texts instead of allocating each again.
    struct Reusing
    {
    };

    IdTextPool() = default;
    explicit IdTextPool(Reusing);
    IdTextPool(const IdTextPool&) = delete;
    IdTextPool& operator=(const IdTextPool&) = delete;
    ~IdTextPool();

    const std::wstring* Add(std::wstring_view text)
    {
        if (size_ < texts_.size())
        {
            std::wstring& reused = texts_[size_++];
            reused.assign(text);
            return &reused;
        }
        ++size_;
        return &texts_.emplace_back(text);
    }
    std::size_t size() const noexcept { return size_; }

private:
    std::deque<std::wstring> texts_;
    // Texts added; the ones after them are left over from an earlier pool.
    std::size_t size_ = 0;
    bool reusing_ = false;
};

namespace Detail
{

// The texts the last dropped reusing pool left, for the next one. A pool keeps them only
// up to a bound, so that one huge pass does not hold its memory for ever.
struct LeftIdTexts
{
    static constexpr std::size_t kMostTexts = std::size_t{1} << 18;

    std::mutex mutex;
    std::deque<std::wstring> texts;

    // Never destroyed: a pool may be dropped during the process's exit.
    static LeftIdTexts& Instance()
    {
        static LeftIdTexts* const left = new LeftIdTexts;
        return *left;
    }
};

} // namespace Detail

inline IdTextPool::IdTextPool(Reusing) : reusing_(true)
{
    Detail::LeftIdTexts& left = Detail::LeftIdTexts::Instance();
    std::lock_guard lock(left.mutex);
    texts_.swap(left.texts);
}

inline IdTextPool::~IdTextPool()
{
    if (!reusing_ || texts_.size() > Detail::LeftIdTexts::kMostTexts)
    {
        return;
    }
    Detail::LeftIdTexts& left = Detail::LeftIdTexts::Instance();
    std::lock_guard lock(left.mutex);
    if (left.texts.size() < texts_.size())
    {
        left.texts.swap(texts_);
    }
}

// One pool and an index of its texts: equal texts intern to one pointer.
class IdInterner
{
public:
    IdInterner() : pool_(std::make_shared<IdTextPool>(IdTextPool::Reusing{})), readOnly_(pool_) {}

    const std::wstring* Intern(std::wstring_view text)
    {
        const auto found = index_.find(text);
        if (found != index_.end())
        {
            return found->second;
        }
        const std::wstring* added = pool_->Add(text);
        index_.emplace(*added, added);
        return added;
    }
    // Adds the text without indexing it, for a caller that keeps its own record of what
    // it added (a text per record position): Intern does not find it later.
    const std::wstring* AddUnindexed(std::wstring_view text) { return pool_->Add(text); }
    const std::shared_ptr<const IdTextPool>& Pool() const noexcept { return readOnly_; }
    // Room for `count` texts without rehashing the index.
    void reserve(std::size_t count) { index_.reserve(count); }

private:
    std::shared_ptr<IdTextPool> pool_;
    std::shared_ptr<const IdTextPool> readOnly_;
    std::unordered_map<std::wstring_view, const std::wstring*> index_;
};

namespace Detail
{

// The pools one container points into.
class IdTexts
{
public:
    IdTexts() = default;
    IdTexts(const IdTexts& other) : shared_(other.shared_), further_(other.further_)
    {
        if (other.own_ != nullptr)
        {
            Keep(other.own_);
        }
    }
    IdTexts(IdTexts&&) noexcept = default;
    IdTexts& operator=(const IdTexts& other)
    {
        if (this != &other)
        {
            IdTexts copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    IdTexts& operator=(IdTexts&&) noexcept = default;

    // Makes a pool's texts readable for as long as this container lives.
    void Keep(const std::shared_ptr<const IdTextPool>& pool)
    {
        if (pool == nullptr || pool == shared_ || pool == own_)
        {
            return;
        }
        if (shared_ == nullptr)
        {
            shared_ = pool;
            return;
        }
        if (std::find(further_.begin(), further_.end(), pool) == further_.end())
        {
            further_.push_back(pool);
        }
    }
    // Every pool `other` reads, its own included.
    void KeepAll(const IdTexts& other)
    {
        Keep(other.shared_);
        for (const std::shared_ptr<const IdTextPool>& pool : other.further_)
        {
            Keep(pool);
        }
        Keep(other.own_);
    }
    const std::wstring* Copy(std::wstring_view text)
    {
        if (own_ == nullptr)
        {
            own_ = std::make_shared<IdTextPool>();
        }
        return own_->Add(text);
    }
    // Texts copied here that no entry may point to any more (erased ones included).
    std::size_t Owned() const noexcept { return own_ != nullptr ? own_->size() : 0; }
    void Clear() noexcept
    {
        shared_.reset();
        further_.clear();
        own_.reset();
    }

private:
    std::shared_ptr<const IdTextPool> shared_;
    std::vector<std::shared_ptr<const IdTextPool>> further_;
    std::shared_ptr<IdTextPool> own_;
};

} // namespace Detail

} // namespace Orvex::Native::Runtime
