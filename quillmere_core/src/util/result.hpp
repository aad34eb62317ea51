/*
 * Holds either a value or an error in one std::variant, so callers test has_value() or the bool
 * conversion before they read one side.
 */
#pragma once

#include <utility>
#include <variant>

namespace quillmere_core::util {

// A value or the error that prevented it. Parsers of outside input return
// this instead of throwing.
template <typename T, typename E>
class Result {
public:
    // T and E must be different types, or both constructors would have the same signature. They
    // are implicit, so a function can return a bare value or a bare error.
    constexpr Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    constexpr Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] constexpr bool has_value() const { return state_.index() == 0; }
    constexpr explicit operator bool() const { return has_value(); }

    // On a Result that holds an error this throws std::bad_variant_access.
    [[nodiscard]] constexpr T& value() & { return std::get<0>(state_); }
    [[nodiscard]] constexpr const T& value() const& { return std::get<0>(state_); }
    [[nodiscard]] constexpr T&& value() && { return std::get<0>(std::move(state_)); }
    [[nodiscard]] constexpr const E& error() const { return std::get<1>(state_); }

    constexpr T& operator*() & { return value(); }
    constexpr const T& operator*() const& { return value(); }
    constexpr T* operator->() { return &value(); }
    constexpr const T* operator->() const { return &value(); }

private:
    std::variant<T, E> state_;
};

}  // namespace quillmere_core::util
