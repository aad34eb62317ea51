/*
 * Reads what follows the `position` keyword into a base, either the start position or a FEN, and a
 * list of moves. Both entry points run position_base and then read_moves on the rest it hands
 * back. position_body leaves any unread words to its caller, while position_message_body turns
 * them into a reason and still delivers what was read. The FEN words are only counted and joined
 * here, not checked as chess.
 */
#include "parsing/position.hpp"

#include <string>
#include <utility>
#include <vector>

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
    // For "8/8/8/8/8/8/8/8 w - - 0 1" this ends as 5 + 15 + 1 + 1 + 1 + 1 + 1 = 25, so the reserve
    // below fits the text exactly.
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
    fen.reserve(length);
    // Joining with one space evens out tabs and repeated blanks between the fields.
    for (std::size_t i = 0; i < FEN_FIELDS; ++i) {
        if (i > 0) {
            fen += ' ';
        }
        fen += fields[i];
    }
    return Parsed<UCIPositionBase>{rest, UCIPositionBase{UCIPositionBase::Fen{std::move(fen)}}};
}

// The moves after the base: "moves" and the moves up to the first word that
// is not one. The rest after them, and whether the word "moves" was there.
std::pair<std::string_view, bool> read_moves(std::string_view rest, std::vector<UCIMove>& moves) {
    const auto moves_tag = token_tag(rest, "moves");
    if (!moves_tag) {
        return {rest, false};
    }
    rest = moves_tag->rest;
    // The word that stops the loop stays at the front of rest, so the caller can name it.
    while (const auto move = token_uci_move(rest)) {
        moves.push_back(move->value);
        rest = move->rest;
    }
    return {rest, true};
}

}  // namespace

ParseResult<UCIPosition> position_body(std::string_view input) {
    auto base = position_base(input);
    if (!base) {
        return std::nullopt;
    }
    UCIPosition position{std::move(base->value), {}};
    const std::string_view rest = read_moves(base->rest, position.moves).first;
    return Parsed<UCIPosition>{rest, std::move(position)};
}

// The command table's wrapper dereferences the result unchecked, so every path here must return a
// value.
ParseResult<UCIMessage::Position> position_message_body(std::string_view input) {
    const std::string_view end_of_line = input.substr(input.size());
    const auto unread = [&](std::string reason, bool base_read, UCIPosition position) {
        return Parsed<UCIMessage::Position>{
            end_of_line, UCIMessage::Position{std::move(position), "Could not read position: " + std::move(reason),
                                              base_read}};
    };
    auto base = position_base(input);
    if (!base) {
        const auto first = token(input);
        if (!first) {
            return unread("it names no position (startpos or fen)", false, UCIPosition{});
        }
        if (first->value != "fen") {
            return unread(std::string(first->value) + " is neither startpos nor fen", false, UCIPosition{});
        }
        // Reached only when position_base ran out of words after "fen", so the count is 0 to 5:
        // "fen 8/8 w" reports 2 of 6.
        std::size_t fields = 0;
        for (auto word = token(first->rest); word; word = token(word->rest)) {
            ++fields;
        }
        return unread("the fen has " + std::to_string(fields) + " of its " + std::to_string(FEN_FIELDS) + " fields",
                      false, UCIPosition{});
    }
    UCIPosition position{std::move(base->value), {}};
    const auto [rest, moves_word] = read_moves(base->rest, position.moves);
    const auto next = token(rest);
    if (!next) {
        return Parsed<UCIMessage::Position>{rest, UCIMessage::Position{std::move(position)}};
    }
    // "startpos moves e2e4 foo" keeps e2e4 and reports "foo is not a move"; "startpos e2e4" keeps
    // no moves and takes the other wording.
    return unread(std::string(next->value) +
                      (moves_word ? " is not a move" : " where moves or the end of the line should be"),
                  true, std::move(position));
}

}  // namespace quillmere_uci::parsing
