#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "util/fatal.hpp"

namespace quillmere_core::util {

// A list with its capacity fixed at compile time, stored inline (no
// allocation). Pushing beyond the capacity stops the program.
template <typename T, std::size_t Capacity>
class FixedList {
    static_assert(std::is_trivially_copyable_v<T>, "FixedList holds plain values");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    FixedList() = default;
    FixedList(std::initializer_list<T> values) {
        for (const T& value : values) {
            push(value);
        }
    }

    void push(const T& value) {
        if (length_ >= Capacity) [[unlikely]] {
            fatal("fixed-capacity list overflow");
        }
        items_[length_++] = value;
    }

    // Raw access for producers that write many items and then set the
    // length once (set_size must not exceed the capacity).
    T* data() { return items_; }
    const T* data() const { return items_; }
    void set_size(std::uint32_t length) { length_ = length; }

    void clear() { length_ = 0; }

    [[nodiscard]] std::uint32_t size() const { return length_; }
    [[nodiscard]] bool empty() const { return length_ == 0; }
    [[nodiscard]] static constexpr std::size_t capacity() { return Capacity; }

    T& operator[](std::size_t index) { return items_[index]; }
    const T& operator[](std::size_t index) const { return items_[index]; }

    iterator begin() { return items_; }
    iterator end() { return items_ + length_; }
    const_iterator begin() const { return items_; }
    const_iterator end() const { return items_ + length_; }

    [[nodiscard]] bool contains(const T& value) const {
        for (const T& item : *this) {
            if (item == value) {
                return true;
            }
        }
        return false;
    }

    friend bool operator==(const FixedList& a, const FixedList& b) {
        if (a.length_ != b.length_) {
            return false;
        }
        for (std::uint32_t i = 0; i < a.length_; ++i) {
            if (!(a.items_[i] == b.items_[i])) {
                return false;
            }
        }
        return true;
    }

private:
    std::uint32_t length_ = 0;
    T items_[Capacity];
};

}  // namespace quillmere_core::util
