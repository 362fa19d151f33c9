#pragma once

// A random-access iterator over a vector of compact entries that reads each entry as
// `Project` turns it into a readable pair, so a container can keep small entries and
// still iterate like a standard map. `Project` has one call for a mutable and one for a
// const entry; the const iterator converts from the mutable one.

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

template <typename Entry, typename Project, typename Value, bool Const> class ProjectedIterator
{
    using Base = std::conditional_t<Const, typename std::vector<Entry>::const_iterator,
                                    typename std::vector<Entry>::iterator>;

public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = decltype(Project{}(*std::declval<Base>()));
    struct pointer
    {
        reference entry;
        const reference* operator->() const noexcept { return &entry; }
    };

    ProjectedIterator() = default;
    explicit ProjectedIterator(Base at) : at_(at) {}
    template <bool OtherConst, typename = std::enable_if_t<Const && !OtherConst>>
    ProjectedIterator(const ProjectedIterator<Entry, Project, Value, OtherConst>& other) : at_(other.Position())
    {
    }

    reference operator*() const { return Project{}(*at_); }
    pointer operator->() const { return pointer{**this}; }
    reference operator[](difference_type offset) const { return *(*this + offset); }
    ProjectedIterator& operator++()
    {
        ++at_;
        return *this;
    }
    ProjectedIterator operator++(int) { return ProjectedIterator(at_++); }
    ProjectedIterator& operator--()
    {
        --at_;
        return *this;
    }
    ProjectedIterator operator--(int) { return ProjectedIterator(at_--); }
    ProjectedIterator& operator+=(difference_type offset)
    {
        at_ += offset;
        return *this;
    }
    ProjectedIterator& operator-=(difference_type offset)
    {
        at_ -= offset;
        return *this;
    }
    friend ProjectedIterator operator+(ProjectedIterator at, difference_type offset) { return at += offset; }
    friend ProjectedIterator operator+(difference_type offset, ProjectedIterator at) { return at += offset; }
    friend ProjectedIterator operator-(ProjectedIterator at, difference_type offset) { return at -= offset; }
    friend difference_type operator-(const ProjectedIterator& a, const ProjectedIterator& b)
    {
        return a.at_ - b.at_;
    }
    friend bool operator==(const ProjectedIterator& a, const ProjectedIterator& b) = default;
    friend auto operator<=>(const ProjectedIterator& a, const ProjectedIterator& b) = default;

    // Where the entry lies in the container's own vector.
    Base Position() const { return at_; }

private:
    Base at_{};
};

} // namespace Orvex::Native::Runtime
