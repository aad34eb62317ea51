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
    std::string_view rest = input;
    for (;;) {
        const auto word = token(rest);
        if (!word) {
            return std::nullopt;
        }
        if (word->value == keyword) {
            const std::string_view passed = input.substr(0, input.size() - rest.size());
            return Parsed<std::string_view>{rest, trim_unicode_whitespace(passed)};
        }
        rest = word->rest;
    }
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
