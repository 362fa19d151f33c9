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
// of a SharedList shares the whole list in constant time; the first write through a
// copy gives it a list of its own (element handles only), and writing one element
// copies that element alone. Readers see plain constant references.
//
// Thread safety is that of a const std::vector: any number of threads may read one
// list, and copies of a list may be written on different threads.
template <typename T> class SharedList
{
    using Handle = std::shared_ptr<T>;
    using Spine = std::vector<Handle>;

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
        explicit const_iterator(typename Spine::const_iterator at) : at_(at) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++at_; return was; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --at_; return was; }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        typename Spine::const_iterator at_{};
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

    size_type size() const noexcept { return spine_ ? spine_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }

    const_iterator begin() const noexcept { return const_iterator(spine_ ? spine_->cbegin() : Empty().cbegin()); }
    const_iterator end() const noexcept { return const_iterator(spine_ ? spine_->cend() : Empty().cend()); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    const T& operator[](size_type index) const { return *(*spine_)[index]; }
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

    // The element, made this list's own first: the list handles are copied when
    // another list shares them, and the element when another list or copy shares it.
    T& Edit(size_type index)
    {
        Handle& handle = OwnSpine()[index];
        if (handle.use_count() > 1)
        {
            handle = std::make_shared<T>(std::as_const(*handle));
        }
        return *handle;
    }
    T& EditBack() { return Edit(size() - 1); }

    // Replaces one element without copying the old one.
    void Set(size_type index, T value) { OwnSpine()[index] = std::make_shared<T>(std::move(value)); }

    void push_back(const T& value) { OwnSpine().push_back(std::make_shared<T>(value)); }
    void push_back(T&& value) { OwnSpine().push_back(std::make_shared<T>(std::move(value))); }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        return *OwnSpine().emplace_back(std::make_shared<T>(std::forward<Args>(args)...));
    }
    void pop_back() { OwnSpine().pop_back(); }
    void erase(const_iterator position)
    {
        Spine& spine = OwnSpine();
        spine.erase(spine.begin() + (position - begin()));
    }
    void reserve(size_type count) { OwnSpine().reserve(count); }
    void clear() noexcept { spine_.reset(); }

    // Sorts the elements in place by `comesBefore`; no element is copied.
    template <typename Compare> void Sort(Compare comesBefore)
    {
        if (size() < 2)
        {
            return;
        }
        Spine& spine = OwnSpine();
        std::sort(spine.begin(), spine.end(),
                  [&comesBefore](const Handle& a, const Handle& b) { return comesBefore(*a, *b); });
    }

    // True when both lists share one storage (a copy that neither side wrote to).
    bool SharesStorageWith(const SharedList& other) const noexcept { return spine_ && spine_ == other.spine_; }
    // True when both lists hold the same element object at `index`.
    bool SharesElementWith(const SharedList& other, size_type index) const noexcept
    {
        return index < size() && index < other.size() && (*spine_)[index] == (*other.spine_)[index];
    }

    friend bool operator==(const SharedList& a, const SharedList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static const Spine& Empty() noexcept
    {
        static const Spine empty;
        return empty;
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

    std::shared_ptr<Spine> spine_;
};

} // namespace Orvex::Native::Graphics
