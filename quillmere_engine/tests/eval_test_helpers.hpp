/*
 * Gives the evaluation tests a textual colour mirror of a FEN, a short way to build a board from
 * one, and printers that make failed score comparisons readable.
 */
#pragma once

#include <algorithm>
#include <ostream>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "evaluation/packed_score.hpp"
#include "score.hpp"
#include "test_positions.hpp"

namespace quillmere_engine_test {

// The FEN of the colour mirror: ranks reversed, piece colours swapped, the
// other side to move, castling rights and en passant square mirrored.
inline std::string mirror_fen(std::string_view fen) {
    std::istringstream in{std::string(fen)};
    std::string placement, side, castling, en_passant, rest;
    in >> placement >> side >> castling >> en_passant;
    // Keeps the move counters together with the space before them, so they can be appended
    // unchanged.
    std::getline(in, rest);

    std::vector<std::string> ranks;
    std::string rank;
    for (const char ch : placement) {
        if (ch == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += ch;
        }
    }
    // The last rank has no slash after it, so the loop leaves it unsaved.
    ranks.push_back(rank);
    std::reverse(ranks.begin(), ranks.end());

    // Digits have no case and pass through unchanged, so counts of empty squares survive.
    auto swap_case = [](char ch) {
        return static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
    };
    std::string out;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (i > 0) out += '/';
        for (const char ch : ranks[i]) out += swap_case(ch);
    }
    out += side == "w" ? " b " : " w ";
    if (castling == "-") {
        out += '-';
    } else {
        std::string swapped;
        // Walking the letters in fixed order keeps the output in standard FEN order: "Kq" becomes
        // "Qk", not "kQ".
        for (const char want : std::string_view("KQkq")) {
            if (castling.find(swap_case(want)) != std::string::npos) swapped += want;
        }
        out += swapped;
    }
    out += ' ';
    if (en_passant == "-") {
        out += '-';
    } else {
        out += en_passant[0];
        // The file stays and the rank is reflected: for d6, '8' - '6' is 2 and '1' + 2 gives d3.
        out += static_cast<char>('1' + ('8' - en_passant[1]));
    }
    out += rest;
    return out;
}

inline quillmere_core::board::Board board_of(std::string_view fen) { return quillmere_test::parse_fen_or_die(fen); }

}  // namespace quillmere_engine_test

namespace quillmere_engine::evaluation {

// Readable failure messages: "(mg, eg)".
inline std::ostream& operator<<(std::ostream& os, PackedScore p) {
    return os << "(" << p.mg() << ", " << p.eg() << ")";
}

}  // namespace quillmere_engine::evaluation

namespace quillmere_engine::score {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in this namespace.
inline void PrintTo(Score s, std::ostream* os) { *os << s.raw(); }

}  // namespace quillmere_engine::score
