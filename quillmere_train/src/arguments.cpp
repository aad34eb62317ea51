/*
 * Splits the command line into named values and bare words once, in the constructor, and converts
 * a value only when a caller asks for it. Each typed getter goes through text(), which marks the
 * name as asked for, and error() reports a given option that was never marked. So callers must
 * query every option they know before they check error(). The first problem recorded is kept over
 * later ones.
 */
#include "arguments.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace quillmere_train {

Arguments::Arguments(int argc, char** argv, const std::vector<std::string>& flags) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() > 2 && word.rfind("--", 0) == 0) {
            const std::string name = word.substr(2);
            if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
                values_[name] = "true";
            } else if (i + 1 < argc) {
                // The next word is consumed whatever it looks like, so "--n -3" stores "-3"; a
                // repeated option keeps its last value.
                values_[name] = argv[++i];
            } else if (error_.empty()) {
                error_ = "--" + name + " needs a value";
            }
        } else {
            words_.push_back(word);
        }
    }
}

std::string Arguments::text(const std::string& name, const std::string& fallback) {
    asked_[name] = true;
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

template <typename Number>
Number Arguments::whole_number(const std::string& name, Number fallback, const char* what) {
    const std::string value = text(name);
    if (value.empty()) {
        return fallback;
    }
    Number n = 0;
    // An unsigned Number rejects "-3" here, out-of-range digits set ec, and the end check catches
    // leftovers as in "12x".
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size()) {
        if (error_.empty()) {
            error_ = "--" + name + ": not " + what + ": " + value;
        }
        return fallback;
    }
    return n;
}

std::uint64_t Arguments::count(const std::string& name, std::uint64_t fallback) {
    return whole_number(name, fallback, "a count");
}

std::int64_t Arguments::integer(const std::string& name, std::int64_t fallback) {
    return whole_number(name, fallback, "an integer");
}

double Arguments::real(const std::string& name, double fallback) {
    const std::string value = text(name);
    if (value.empty()) {
        return fallback;
    }
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    if (end != value.c_str() + value.size()) {
        if (error_.empty()) {
            error_ = "--" + name + ": not a number: " + value;
        }
        return fallback;
    }
    return x;
}

bool Arguments::flag(const std::string& name) { return text(name) == "true"; }

std::string Arguments::error() const {
    if (!error_.empty()) {
        return error_;
    }
    // The map is sorted, so of several unknown options the alphabetically first is named.
    for (const auto& [name, value] : values_) {
        if (asked_.count(name) == 0) {
            return "unknown option --" + name;
        }
    }
    return "";
}

}  // namespace quillmere_train
