#pragma once

// The command lines of the training tools: "--name value" pairs and bare
// words, read into typed values with a message for anything that does not
// read.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere_train {

class Arguments {
public:
    // `flags` are the names that take no value.
    Arguments(int argc, char** argv, const std::vector<std::string>& flags = {});

    // The value of --name, read as the type; the fallback when it is absent.
    // A value that does not read is an error (see error()).
    [[nodiscard]] std::string text(const std::string& name, const std::string& fallback = "");
    [[nodiscard]] std::uint64_t count(const std::string& name, std::uint64_t fallback);
    [[nodiscard]] std::int64_t integer(const std::string& name, std::int64_t fallback);
    [[nodiscard]] double real(const std::string& name, double fallback);
    [[nodiscard]] bool flag(const std::string& name);

    // The words that are no option, in order.
    [[nodiscard]] const std::vector<std::string>& words() const { return words_; }

    // The first problem met (an unknown name once every name has been asked
    // for, a missing value, one that does not read), or empty.
    [[nodiscard]] std::string error() const;

private:
    // The value of --name in decimal digits, or the fallback when it is not
    // given; one that does not read is an error naming `what` it should be.
    template <typename Number>
    [[nodiscard]] Number whole_number(const std::string& name, Number fallback, const char* what);

    std::map<std::string, std::string> values_;
    std::map<std::string, bool> asked_;
    std::vector<std::string> words_;
    std::string error_;
};

}  // namespace quillmere_train
