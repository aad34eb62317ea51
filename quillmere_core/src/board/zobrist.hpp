#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "board/castling.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "util/chacha.hpp"

namespace quillmere_core::board {

// The 1049 hashing keys: 1024 piece-square keys (piece code * 64 + square),
// the side key, 16 castling keys and 8 en passant file keys, drawn in that
// order from ChaCha12 with a fixed seed so that every process agrees.
struct ZobristTable {
    static constexpr std::size_t PIECE_KEYS = 1024;
    static constexpr std::size_t COLOR_KEY = 1024;
    static constexpr std::size_t CASTLING_KEYS = 1025;
    static constexpr std::size_t EN_PASSANT_KEYS = 1041;
    static constexpr std::size_t KEY_COUNT = 1049;

    static constexpr std::array<std::uint8_t, 32> SEED{};

    std::array<std::uint64_t, KEY_COUNT> keys;

    [[nodiscard]] static constexpr ZobristTable generate() {
        ZobristTable table{};
        util::ChaChaRng<12> rng(SEED);
        for (auto& key : table.keys) {
            key = rng.next_u64();
        }
        return table;
    }

    // The process-wide table. It is computed at compile time, so every
    // thread reads the same immutable keys without any initialisation step.
    [[nodiscard]] static const ZobristTable& get_instance();
};

inline constexpr ZobristTable ZOBRIST_TABLE = ZobristTable::generate();

inline const ZobristTable& ZobristTable::get_instance() { return ZOBRIST_TABLE; }

// A 64-bit position hash and the key lookups that build it.
struct ZobristHash {
    std::uint64_t value = 0;

    constexpr ZobristHash() = default;
    constexpr explicit ZobristHash(std::uint64_t raw) : value(raw) {}

    [[nodiscard]] static constexpr std::uint64_t piece(Piece p, Square s) {
        return ZOBRIST_TABLE.keys[code_of(p) * 64u + index_of(s)];
    }
    [[nodiscard]] static constexpr std::uint64_t color(Color c) {
        return c == Color::Black ? ZOBRIST_TABLE.keys[ZobristTable::COLOR_KEY] : 0;
    }
    [[nodiscard]] static constexpr std::uint64_t castling(Castling rights) {
        return ZOBRIST_TABLE.keys[ZobristTable::CASTLING_KEYS + (rights.bits & 15)];
    }
    [[nodiscard]] static constexpr std::uint64_t en_passant(std::optional<Square> square) {
        return square ? ZOBRIST_TABLE.keys[ZobristTable::EN_PASSANT_KEYS + file_of(*square)] : 0;
    }

    constexpr void toggle_piece(Piece p, Square s) { value ^= piece(p, s); }

    friend constexpr bool operator==(ZobristHash, ZobristHash) = default;
};

// "ZobristHash(0x...)": upper-case hexadecimal, filled with zeros to 14
// digits at least.
[[nodiscard]] std::string debug_string(ZobristHash hash);

}  // namespace quillmere_core::board
