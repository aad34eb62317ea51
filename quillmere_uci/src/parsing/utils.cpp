#include "parsing/utils.hpp"

#include "util/utf8.hpp"

namespace quillmere_uci::parsing {

namespace {

using quillmere_core::util::decode_utf8;
using quillmere_core::util::is_unicode_whitespace;
using quillmere_core::util::trim_unicode_whitespace;

std::size_t skip_blanks(std::string_view input, std::size_t pos) {
    while (pos < input.size() && is_blank(input[pos])) {
        ++pos;
    }
    return pos;
}

// The end of the word starting at pos: the first whitespace character or the
// end of the input. Bytes that are not valid UTF-8 count as word characters.
std::size_t word_end(std::string_view input, std::size_t pos) {
    while (pos < input.size()) {
        const auto byte = static_cast<unsigned char>(input[pos]);
        if (byte < 0x80) {
            if (is_unicode_whitespace(byte)) {
                break;
            }
            ++pos;
            continue;
        }
        std::size_t next = pos;
        if (is_unicode_whitespace(decode_utf8(input, next))) {
            break;
        }
        pos = next;
    }
    return pos;
}

}  // namespace

ParseResult<TokenAndLen> token_and_len(std::string_view input) {
    const std::size_t start = skip_blanks(input, 0);
    const std::size_t end = word_end(input, start);
    if (end == start) {
        return std::nullopt;
    }
    // The word must be followed by blanks or nothing: a carriage return or
    // any other non-blank whitespace there is not a separator.
    if (end < input.size() && !is_blank(input[end])) {
        return std::nullopt;
    }
    const std::size_t consumed = skip_blanks(input, end);
    return Parsed<TokenAndLen>{input.substr(consumed),
                               TokenAndLen{input.substr(start, end - start), consumed}};
}

ParseResult<std::string_view> token(std::string_view input) {
    const auto parsed = token_and_len(input);
    if (!parsed) {
        return std::nullopt;
    }
    return Parsed<std::string_view>{parsed->rest, parsed->value.word};
}

ParseResult<std::string_view> token_tag(std::string_view input, std::string_view keyword) {
    auto word = token(input);
    if (!word || word->value != keyword) {
        return std::nullopt;
    }
    return word;
}

ParseResult<UCIMove> token_uci_move(std::string_view input) {
    const auto word = token(input);
    if (!word) {
        return std::nullopt;
    }
    const auto move = quillmere_core::board::parse_uci_move(word->value);
    if (!move) {
        return std::nullopt;
    }
    return Parsed<UCIMove>{word->rest, *move};
}

ParseResult<std::string_view> text_until_token_tag(std::string_view input,
                                                   std::string_view keyword) {
    return TokenTagSearch(keyword).text_until(input);
}

ParseResult<std::string_view> TokenTagSearch::text_until(std::string_view input) {
    if (!covers(input)) {
        search(input);
    }
    if (!found_) {
        return std::nullopt;
    }
    const char* start = input.data();
    const char* stop = searched_.data() + searched_.size();
    const std::string_view rest(stop, static_cast<std::size_t>(line_end_ - stop));
    if (start == stop) {
        return Parsed<std::string_view>{rest, std::string_view()};
    }
    // The text passed over, trimmed: from its first word to the end of its
    // last, since words hold no whitespace and only blanks separate them.
    const char* first = start + skip_blanks(input, 0);
    return Parsed<std::string_view>{rest,
                                    std::string_view(first, static_cast<std::size_t>(last_word_end_ - first))};
}

bool TokenTagSearch::covers(std::string_view input) const {
    const char* start = input.data();
    if (line_end_ == nullptr || start + input.size() != line_end_) {
        return false;
    }
    const char* from = searched_.data();
    const char* stop = from + searched_.size();
    if (start < from || start > stop) {
        return false;
    }
    // What was read over is words and blanks only, so a character after a
    // blank that is no blank itself starts a word.
    return start == from || start == stop || (is_blank(start[-1]) && !is_blank(*start));
}

void TokenTagSearch::search(std::string_view input) {
    std::string_view rest = input;
    last_word_end_ = nullptr;
    for (;;) {
        const auto word = token(rest);
        found_ = word && word->value == keyword_;
        if (!word || found_) {
            break;
        }
        last_word_end_ = word->value.data() + word->value.size();
        rest = word->rest;
    }
    searched_ = input.substr(0, input.size() - rest.size());
    line_end_ = input.data() + input.size();
}

ParseResult<std::string_view> token_tag_rest(std::string_view input, std::string_view keyword) {
    const auto word = token_tag(input, keyword);
    if (!word) {
        return std::nullopt;
    }
    return Parsed<std::string_view>{input.substr(input.size()),
                                    trim_unicode_whitespace(word->rest)};
}

}  // namespace quillmere_uci::parsing
