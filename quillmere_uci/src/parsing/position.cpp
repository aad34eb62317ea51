/*
 * Reads what follows "position" in two stages: position_base takes the starting point, then
 * position_body collects moves from the input left over. Each stage resumes at the rest the
 * previous one returned, and only a missing or incomplete base makes the whole parse fail.
 */
#include "parsing/position.hpp"

#include <string>
#include <utility>

namespace quillmere_uci::parsing {

namespace {

constexpr std::size_t FEN_FIELDS = 6;

ParseResult<UCIPositionBase> position_base(std::string_view input) {
    if (const auto start = token_tag(input, "startpos")) {
        return Parsed<UCIPositionBase>{start->rest, UCIPositionBase{UCIPositionBase::StartPos{}}};
    }
    const auto fen_tag = token_tag(input, "fen");
    if (!fen_tag) {
        return std::nullopt;
    }
    // Read all six fields before copying anything.
    std::string_view fields[FEN_FIELDS];
    std::size_t length = FEN_FIELDS - 1;  // the single blanks between the fields
    std::string_view rest = fen_tag->rest;
    for (std::string_view& field : fields) {
        const auto word = token(rest);
        if (!word) {
            return std::nullopt;
        }
        field = word->value;
        length += field.size();
        rest = word->rest;
    }
    std::string fen;
    // Five blanks plus the field sizes: "8/8/8/8/8/8/8/8 w - - 0 1" needs 5 + 20 = 25 bytes. Runs
    // of blanks or tabs in the input become one space here; the fields' contents are not checked.
    fen.reserve(length);
    for (std::size_t i = 0; i < FEN_FIELDS; ++i) {
        if (i > 0) {
            fen += ' ';
        }
        fen += fields[i];
    }
    return Parsed<UCIPositionBase>{rest, UCIPositionBase{UCIPositionBase::Fen{std::move(fen)}}};
}

}  // namespace

ParseResult<UCIPosition> position_body(std::string_view input) {
    auto base = position_base(input);
    if (!base) {
        return std::nullopt;
    }
    UCIPosition position{std::move(base->value), {}};
    std::string_view rest = base->rest;
    if (const auto moves_tag = token_tag(rest, "moves")) {
        rest = moves_tag->rest;
        // A failed read leaves rest untouched: "e2e4 foo e7e5" stores one move and returns "foo
        // e7e5" unread.
        while (const auto move = token_uci_move(rest)) {
            position.moves.push_back(move->value);
            rest = move->rest;
        }
    }
    return Parsed<UCIPosition>{rest, std::move(position)};
}

}  // namespace quillmere_uci::parsing
