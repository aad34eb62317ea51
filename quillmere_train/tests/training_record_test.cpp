/*
 * Checks that a position packs into a training record and comes back unchanged, and that files of
 * such records are written and read faithfully. The record tests take a Board through
 * TrainingRecord::of, encode, decode and board(), with fault() judging the decoded fields. The
 * file tests write through DataWriter into a temporary directory, change the bytes on disk and
 * look at the error, warning and records that read_data_file returns. Those changes build on one
 * another, so the order of the steps in the last test matters.
 */
#include "training_record.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/game_state.hpp"
#include "data_file.hpp"
#include "datagen.hpp"
#include "temp_dir.hpp"

namespace {

using quillmere_core::board::Board;
using quillmere_core::board::Castling;
using quillmere_train::Outcome;
using quillmere_train::TrainingRecord;
using quillmere_train_test::TempDir;

// The castling files that matter: those of the rights held.
void expect_same_position(const Board& expected, const Board& actual) {
    EXPECT_EQ(expected.fen(), actual.fen());
    for (const Castling right : {Castling::WHITE_KINGSIDE, Castling::WHITE_QUEENSIDE, Castling::BLACK_KINGSIDE,
                                 Castling::BLACK_QUEENSIDE}) {
        // The rook file of a right that is not held is left out, so the two boards may disagree
        // there.
        if (expected.castling.contains(right)) {
            EXPECT_EQ(expected.castling_files().rook_square(right), actual.castling_files().rook_square(right))
                << expected.fen();
        }
    }
    // The hash and the move count are compared as well, to catch state that differs although the
    // FEN text is the same.
    EXPECT_EQ(expected.zobrist_hash, actual.zobrist_hash) << expected.fen();
    EXPECT_EQ(expected.legal_moves().size(), actual.legal_moves().size()) << expected.fen();
}

// Random games, standard and Chess960, played to their ends: every position
// survives packing, the bytes and unpacking, and reads as valid.
TEST(TrainingRecordTest, EveryPositionOfRandomGamesRoundTrips) {
    // The arguments are constants, and the thresholds at the end were met by the games they lead
    // to. Adding or reordering draws from rng changes every game after that point.
    quillmere_train::Rng rng = quillmere_train::shard_rng(7, 0);
    std::size_t positions = 0;
    std::size_t castling_rights_seen = 0;
    std::size_t en_passant_seen = 0;
    for (unsigned game = 0; game < 40; ++game) {
        // Even games begin from the standard position, odd ones from one of the 960 Chess960
        // starts, numbered 0 to 959.
        Board board = game % 2 == 0 ? Board::starting_position() : quillmere_train::chess960_start(rng.next_u32() % 960);
        for (unsigned ply = 0; ply < 300 && board.state().is_in_progress(); ++ply) {
            // The remainder is 0 to 4000, so scores run from -2000 to 2000. That is well inside
            // the record's score field, so no clamping disturbs the comparison with the decoded
            // score. The cast comes before the subtraction to allow negative results.
            const auto score = static_cast<std::int32_t>(rng.next_u32() % 4001) - 2000;
            const auto outcome = static_cast<Outcome>(rng.next_u32() % 3);
            const TrainingRecord record = TrainingRecord::of(board, score, outcome);
            const auto bytes = record.encode();
            const TrainingRecord decoded = TrainingRecord::decode(bytes.data());
            ASSERT_EQ(record, decoded) << board.fen();
            // Checked before board() is called, so that only a record without a fault is unpacked.
            ASSERT_EQ(decoded.fault(), std::nullopt) << board.fen();
            EXPECT_EQ(decoded.score, score);
            EXPECT_EQ(decoded.outcome(), outcome);
            const Board unpacked = decoded.board();
            expect_same_position(board, unpacked);
            // Packing the unpacked board again must give the same record, which also compares what
            // the FEN and the hash might not cover.
            EXPECT_EQ(TrainingRecord::of(unpacked, score, outcome), record);
            ++positions;
            castling_rights_seen += board.castling != Castling::NONE;
            en_passant_seen += board.en_passant.has_value();
            const auto moves = board.legal_moves();
            // The move must come from this board's own list, since the push does not check it. The
            // list is not empty because the loop runs only while the game is in progress.
            board.push_move_unchecked(moves[rng.next_u32() % moves.size()]);
        }
    }
    // These floors keep the test from passing on too little: 40 games of at most 300 plies give up
    // to 12000 positions, and enough of them must have castling rights or an en passant square.
    EXPECT_GT(positions, 4000u);
    EXPECT_GT(castling_rights_seen, 500u);
    EXPECT_GT(en_passant_seen, 20u);
}

TEST(TrainingRecordTest, ScoresAndCountersAreClampedToTheirFields) {
    Board board = Board::starting_position();
    // Each value is too large for its field. Cut to 8 bits, 300 would become 44, and cut to 16
    // bits, 70000 would become 4464, so a plain narrowing cast would fail here.
    board.halfmove_clock = 300;
    board.fullmove_number = 70000;
    const TrainingRecord r = TrainingRecord::of(board, 1'000'000, Outcome::Win);
    EXPECT_EQ(r.score, 32767);
    EXPECT_EQ(r.halfmove_clock, 255);
    EXPECT_EQ(r.fullmove_number, 65535);
    // The lower limit is -32767 and not -32768, so a stored score can change sign without leaving
    // 16 bits.
    EXPECT_EQ(TrainingRecord::of(board, -1'000'000, Outcome::Win).score, -32767);
}

// Each kind of damage to a valid record, by the bytes it changes.
TEST(TrainingRecordTest, DamagedRecordsAreNamed) {
    const auto start = TrainingRecord::of(Board::starting_position(), 30, Outcome::Draw).encode();
    // One byte to overwrite and the exact fault text expected for it. Eight codes in four bytes
    // make four bits a code, so 0xE1 in byte 9 holds a code of 14, one above the highest allowed.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        const char* fault;
    };
    // The start position's codes: a1 (castling rook) b1 ... h1 in bytes
    // 8..11, the White pawns in 12..15, the Black pawns in 16..19.
    const Case cases[] = {
        {"a code above 13", 9, 0xE1, "a piece code above 13"},
        {"a second White king (d1 as a king)", 9, 0x55, "not one king of each colour"},
        {"no Black king (e8 as a bishop)", 22, 0x88, "not one king of each colour"},
        {"a result of 3", 26, 3, "a result other than 0, 1 or 2"},
        {"an unknown flag", 27, 2, "unknown flag bits"},
        {"an en passant square with no pawn", 28, 20, "an en passant square no pawn passed over"},
        {"a pawn on the first rank (b1)", 8, 0x0C, "a pawn on the first or last rank"},
        {"a castling rook on the second rank", 12, 0x0C, "a castling rook off the back rank"},
        {"more than 32 pieces", 3, 0xFF, "more than 32 pieces"},
        {"fullmove number 0", 30, 0, "fullmove number 0"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up and each fault has a single
        // cause.
        auto bytes = start;
        bytes[c.offset] = c.value;
        // The fullmove number fills bytes 30 and 31, so both are cleared to make it 0 whichever of
        // them holds the low part.
        if (c.offset == 30) {
            bytes[31] = 0;
        }
        const auto fault = TrainingRecord::decode(bytes.data()).fault();
        ASSERT_TRUE(fault.has_value()) << c.what;
        EXPECT_EQ(*fault, c.fault) << c.what;
    }
    // The undamaged bytes have no fault, which shows that the faults above come from the changed
    // bytes.
    EXPECT_EQ(TrainingRecord::decode(start.data()).fault(), std::nullopt);
}

// Six records, each taken before its move is played, so the position after the last move is not
// among them. The scores are 0, 10, up to 50, because size() is read before the record is added.
std::vector<TrainingRecord> some_records() {
    std::vector<TrainingRecord> records;
    Board board = Board::starting_position();
    for (const char* move : {"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4"}) {
        records.push_back(TrainingRecord::of(board, static_cast<std::int32_t>(records.size()) * 10, Outcome::Win));
        board.push_uci(move);
    }
    return records;
}

TEST(DataFileTest, RecordsWrittenAreReadBack) {
    TempDir dir;
    const auto records = some_records();
    {
        // The inner block destroys the writer before the file is read back.
        quillmere_train::DataWriter writer(dir.path() / "a.qdat");
        ASSERT_TRUE(writer.ok()) << writer.error();
        // Two records, then the other four: a second write must append to the first, not replace
        // it.
        ASSERT_TRUE(writer.write({records.data(), 2}));
        ASSERT_TRUE(writer.write({records.data() + 2, records.size() - 2}));
    }
    const auto read = quillmere_train::read_data_file(dir.path() / "a.qdat");
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.warning, "");
    EXPECT_EQ(read.records, records);
    EXPECT_EQ(quillmere_train::data_files(dir.path()), std::vector{dir.path() / "a.qdat"});
}

// A cut file keeps its whole records with a warning; a damaged record, a
// bad header or a missing file make the file unusable, with the reason.
TEST(DataFileTest, CutDamagedAndForeignFilesAreReported) {
    TempDir dir;
    const auto records = some_records();
    const auto path = dir.path() / "a.qdat";
    {
        quillmere_train::DataWriter writer(path);
        ASSERT_TRUE(writer.write(records));
    }
    const auto size = std::filesystem::file_size(path);

    // The file holds a 16-byte header and six 32-byte records, 208 bytes in all. Cutting 5 leaves
    // five whole records and 27 bytes of the sixth.
    std::filesystem::resize_file(path, size - 5);
    auto read = quillmere_train::read_data_file(path);
    EXPECT_EQ(read.error, "");
    EXPECT_NE(read.warning.find("cut short: the last 27 bytes"), std::string::npos) << read.warning;
    EXPECT_EQ(read.records, std::vector(records.begin(), records.end() - 1));

    {
        // Opening for both input and output keeps the contents; output alone would empty the file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 16 + 64 + 26 = 106. Records are counted from 0, so this is the third one.
        file.seekp(16 + 2 * 32 + 26);  // record 2's result
        file.put(static_cast<char>(7));
    }
    read = quillmere_train::read_data_file(path);
    EXPECT_NE(read.error.find("damaged: record 2 has a result other than 0, 1 or 2"), std::string::npos) << read.error;
    // One damaged record discards the good ones too, unlike the cut above.
    EXPECT_TRUE(read.records.empty());

    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Nothing has moved the write position, so this replaces the first byte of the header. The
        // damaged record is still in the file, yet the header is what gets reported.
        file.put('X');
    }
    read = quillmere_train::read_data_file(path);
    EXPECT_NE(read.error.find("not a training data file"), std::string::npos) << read.error;

    read = quillmere_train::read_data_file(dir.path() / "missing.qdat");
    EXPECT_NE(read.error.find("cannot open"), std::string::npos) << read.error;
}

}  // namespace
