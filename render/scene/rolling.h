#pragma once
// The lists of a scene that a streaming conversion lets go of from the front as writers take
// its operations, addressed by the position an element had when it was added.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "render/image/image_op.h"

namespace emfrender {

// A list whose elements keep the index they were added at when those before them go.
// Iteration and the front are the elements still held; size() counts every element ever
// added, so that it is the index of the next one.
template <class T>
class Rolling {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    size_t size() const { return first_ + items_.size(); }
    // Nothing was ever added.
    bool empty() const { return size() == 0; }
    // The index of the first element held.
    size_t first() const { return first_; }
    // Only indices in [first(), size()) may be used.
    T& operator[](size_t i) { return items_[i - first_]; }
    const T& operator[](size_t i) const { return items_[i - first_]; }
    // Throws std::out_of_range for an index not held.
    const T& at(size_t i) const {
        if (i < first_ || i >= size()) throw std::out_of_range("Rolling::at");
        return items_[i - first_];
    }
    T& back() { return items_.back(); }
    const T& back() const { return items_.back(); }
    void push_back(const T& v) { items_.push_back(v); }
    void push_back(T&& v) { items_.push_back(std::move(v)); }
    void reserve(size_t n) { items_.reserve(n); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    // Lets go of the elements before index `i`.
    void drop_before(size_t i) {
        if (i <= first_) return;
        const size_t n = std::min(i - first_, items_.size());
        items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(n));
        first_ += n;
    }
    // Keeps the elements held for which keep() is true, in order (the indices of those after
    // them change: only for a list not let go of yet).
    template <class Keep>
    void keep_if(Keep keep) {
        size_t w = 0;
        for (size_t r = 0; r < items_.size(); ++r)
            if (keep(items_[r])) {
                if (w != r) items_[w] = std::move(items_[r]);
                ++w;
            }
        items_.resize(w);
    }

private:
    std::vector<T> items_;
    size_t first_ = 0;
};

// The decoded bitmaps of a scene by index. An image drawn by one placement only (`once`) goes
// when that placement has been drawn; the others (pattern tiles, EMF+ image objects) stay
// with the picture.
class ImageStore {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Image;
        using difference_type = std::ptrdiff_t;
        using pointer = const Image*;
        using reference = const Image&;
        explicit const_iterator(std::map<size_t, Image>::const_iterator it) : it_(it) {}
        const Image& operator*() const { return it_->second; }
        const Image* operator->() const { return &it_->second; }
        const_iterator& operator++() { return ++it_, *this; }
        bool operator==(const const_iterator&) const = default;

    private:
        std::map<size_t, Image>::const_iterator it_;
    };

    // Every index ever given: the index of the next image.
    size_t size() const { return next_; }
    bool empty() const { return next_ == 0; }
    void push_back(Image img) {
        if (img.once) once_bytes_ += img.rgba.size();
        images_.emplace_hint(images_.end(), next_++, std::move(img));
    }
    // The image at index i; an empty one (0 x 0) when it has gone or never was.
    const Image& operator[](size_t i) const {
        auto it = images_.find(i);
        return it == images_.end() ? none() : it->second;
    }
    // Throws std::out_of_range for an image not held.
    const Image& at(size_t i) const {
        auto it = images_.find(i);
        if (it == images_.end()) throw std::out_of_range("ImageStore::at");
        return it->second;
    }
    // The image at index i to change, null when it has gone or never was.
    Image* find(size_t i) {
        auto it = images_.find(i);
        return it == images_.end() ? nullptr : &it->second;
    }
    // Lets go of image i when it is drawn once only.
    void done_with(int32_t i) {
        if (i < 0) return;
        auto it = images_.find(size_t(i));
        if (it == images_.end() || !it->second.once) return;
        once_bytes_ -= it->second.rgba.size();
        images_.erase(it);
    }
    // The pixel bytes of the images held that go once drawn.
    size_t once_bytes() const { return once_bytes_; }
    const_iterator begin() const { return const_iterator(images_.begin()); }
    const_iterator end() const { return const_iterator(images_.end()); }

private:
    static const Image& none() {
        static const Image empty;
        return empty;
    }
    std::map<size_t, Image> images_;
    size_t next_ = 0;
    size_t once_bytes_ = 0;
};

}  // namespace emfrender
