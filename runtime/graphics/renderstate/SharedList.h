#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{

// A list with value semantics whose elements live in shared immutable storage.
//
// The render thread copies the committed render state every frame and rewrites a few
// of its records; a deep copy of every scene and source would cost milliseconds. A copy
// of a SharedList shares the whole list in constant time; a write through a copy gives
// it its own chunk list and its own copy of the written chunk of element handles (a
// bounded number of handles whatever the length), and copies the written element
// alone. Readers see plain constant references.
//
// Thread safety is that of a const std::vector: any number of threads may read one
// list, and copies of a list may be written on different threads.
template <typename T> class SharedList
{
    using Handle = std::shared_ptr<T>;
    // Element handles in chunks, so that a write through a copy copies a bounded number
    // of handles (the chunk list and one chunk) whatever the length of the list.
    static constexpr std::size_t kChunk = 32;
    using Chunk = std::vector<Handle>;
    struct Spine
    {
        std::vector<std::shared_ptr<Chunk>> chunks;
        std::size_t size = 0;
    };

public:
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const Spine* spine, std::size_t index) : spine_(spine), index_(index) {}

        reference operator*() const { return *At(index_); }
        pointer operator->() const { return At(index_); }
        reference operator[](difference_type n) const { return *At(index_ + n); }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++index_; return was; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --index_; return was; }
        const_iterator& operator+=(difference_type n) { index_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { index_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        const T* At(std::size_t index) const { return (*spine_->chunks[index / kChunk])[index % kChunk].get(); }

        const Spine* spine_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(std::initializer_list<T> values)
    {
        for (const T& value : values)
        {
            push_back(value);
        }
    }
    SharedList(const SharedList&) = default;
    SharedList& operator=(const SharedList&) = default;
    // The moved-from list is empty.
    SharedList(SharedList&& other) noexcept : spine_(std::move(other.spine_)) {}
    SharedList& operator=(SharedList&& other) noexcept
    {
        spine_ = std::move(other.spine_);
        other.spine_.reset();
        return *this;
    }

    size_type size() const noexcept { return spine_ ? spine_->size : 0; }
    bool empty() const noexcept { return size() == 0; }

    const_iterator begin() const noexcept { return const_iterator(spine_.get(), 0); }
    const_iterator end() const noexcept { return const_iterator(spine_.get(), size()); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    const T& operator[](size_type index) const { return *HandleAt(*spine_, index); }
    const T& at(size_type index) const
    {
        if (index >= size())
        {
            throw std::out_of_range("SharedList index out of range");
        }
        return (*this)[index];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }

    // The element, made this list's own first: the chunk list and the element's chunk
    // are copied when another list shares them, and the element when another list
    // shares it.
    T& Edit(size_type index)
    {
        Handle& handle = OwnHandle(index);
        if (handle.use_count() > 1)
        {
            handle = std::make_shared<T>(std::as_const(*handle));
        }
        return *handle;
    }
    T& EditBack() { return Edit(size() - 1); }

    // Replaces one element without copying the old one.
    void Set(size_type index, T value) { OwnHandle(index) = std::make_shared<T>(std::move(value)); }

    void push_back(const T& value) { Append(std::make_shared<T>(value)); }
    void push_back(T&& value) { Append(std::make_shared<T>(std::move(value))); }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        return *Append(std::make_shared<T>(std::forward<Args>(args)...));
    }
    void pop_back()
    {
        std::vector<Handle> handles = Flatten();
        handles.pop_back();
        Rebuild(std::move(handles));
    }
    void erase(const_iterator position)
    {
        std::vector<Handle> handles = Flatten();
        handles.erase(handles.begin() + (position - begin()));
        Rebuild(std::move(handles));
    }
    void reserve(size_type count) { OwnSpine().chunks.reserve((count + kChunk - 1) / kChunk); }
    void clear() noexcept { spine_.reset(); }

    // Sorts the elements in place by `comesBefore`; no element is copied.
    template <typename Compare> void Sort(Compare comesBefore)
    {
        if (size() < 2)
        {
            return;
        }
        std::vector<Handle> handles = Flatten();
        std::sort(handles.begin(), handles.end(),
                  [&comesBefore](const Handle& a, const Handle& b) { return comesBefore(*a, *b); });
        Rebuild(std::move(handles));
    }

    // True when both lists share one storage (a copy that neither side wrote to).
    bool SharesStorageWith(const SharedList& other) const noexcept { return spine_ && spine_ == other.spine_; }
    // True when both lists hold the same element object at `index`.
    bool SharesElementWith(const SharedList& other, size_type index) const noexcept
    {
        return index < size() && index < other.size() && HandleAt(*spine_, index) == HandleAt(*other.spine_, index);
    }

    friend bool operator==(const SharedList& a, const SharedList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static const Handle& HandleAt(const Spine& spine, size_type index)
    {
        return (*spine.chunks[index / kChunk])[index % kChunk];
    }

    Spine& OwnSpine()
    {
        if (!spine_)
        {
            spine_ = std::make_shared<Spine>();
        }
        else if (spine_.use_count() > 1)
        {
            spine_ = std::make_shared<Spine>(*spine_);
        }
        return *spine_;
    }

    Chunk& OwnChunk(Spine& spine, size_type chunkIndex)
    {
        std::shared_ptr<Chunk>& chunk = spine.chunks[chunkIndex];
        if (chunk.use_count() > 1)
        {
            chunk = std::make_shared<Chunk>(*chunk);
        }
        return *chunk;
    }

    Handle& OwnHandle(size_type index) { return OwnChunk(OwnSpine(), index / kChunk)[index % kChunk]; }

    const Handle& Append(Handle handle)
    {
        Spine& spine = OwnSpine();
        if (spine.size % kChunk == 0)
        {
            auto chunk = std::make_shared<Chunk>();
            chunk->reserve(kChunk);
            spine.chunks.push_back(std::move(chunk));
        }
        Chunk& last = OwnChunk(spine, spine.chunks.size() - 1);
        last.push_back(std::move(handle));
        ++spine.size;
        return last.back();
    }

    std::vector<Handle> Flatten() const
    {
        std::vector<Handle> handles;
        handles.reserve(size());
        if (spine_)
        {
            for (const std::shared_ptr<Chunk>& chunk : spine_->chunks)
            {
                handles.insert(handles.end(), chunk->begin(), chunk->end());
            }
        }
        return handles;
    }

    void Rebuild(std::vector<Handle> handles)
    {
        auto spine = std::make_shared<Spine>();
        spine->chunks.reserve((handles.size() + kChunk - 1) / kChunk);
        for (std::size_t at = 0; at < handles.size(); at += kChunk)
        {
            const std::size_t end = std::min(at + kChunk, handles.size());
            spine->chunks.push_back(std::make_shared<Chunk>(std::make_move_iterator(handles.begin() + at),
                                                            std::make_move_iterator(handles.begin() + end)));
        }
        spine->size = handles.size();
        spine_ = std::move(spine);
    }

    std::shared_ptr<Spine> spine_;
};

} // namespace Orvex::Native::Graphics
