#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quillmere_uci {

namespace format_detail {

template <typename T>
struct IsDuration : std::false_type {};
template <typename Rep, typename Period>
struct IsDuration<std::chrono::duration<Rep, Period>> : std::true_type {};

template <typename T>
void append_integer(std::string& sink, T value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 24 characters hold every 64-bit value
    sink.append(buffer, end);
}

// The protocol text of a value: integers in decimal, booleans as
// "true"/"false", durations in whole milliseconds (rounded down; durations
// are never negative, a negative one is written 0), texts unchanged, and
// anything else through its to_string (moves, info scores and lines).
template <typename T>
void append_value(std::string& sink, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        sink += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        append_integer(sink, value);
    } else if constexpr (IsDuration<T>::value) {
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(value).count();
        append_integer(sink, millis > 0 ? static_cast<std::uint64_t>(millis) : std::uint64_t{0});
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        sink += std::string_view(value);
    } else {
        sink += to_string(value);
    }
}

}  // namespace format_detail

// Writes items into a text, separated by single blanks, with no blank at
// the start. Each operation returns whether writing failed, which cannot
// happen with a string sink, so they all return false.
class SpaceSepFormatter {
public:
    explicit SpaceSepFormatter(std::string& sink) : sink_(&sink) {}

    // Whether anything has been written yet.
    [[nodiscard]] bool started() const { return started_; }

    template <typename T>
    bool push(const T& value) {
        separate();
        format_detail::append_value(*sink_, value);
        return false;
    }

    bool push_str(std::string_view text);

    // The key, a blank and the value.
    template <typename T>
    bool push_pair(std::string_view key, const T& value) {
        separate();
        *sink_ += key;
        *sink_ += ' ';
        format_detail::append_value(*sink_, value);
        return false;
    }

    // push_pair when the value is present, nothing otherwise.
    template <typename T>
    bool push_option(std::string_view key, const std::optional<T>& value) {
        return value ? push_pair(key, *value) : false;
    }

private:
    // A blank before every item but the first.
    void separate();

    std::string* sink_;
    bool started_ = false;
};

}  // namespace quillmere_uci
