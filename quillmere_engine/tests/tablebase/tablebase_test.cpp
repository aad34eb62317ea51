// The Syzygy module against the tables of up to 4 pieces: loading, bad files,
// and probe results checked against known results and against Debian's
// stockfish, which reads the same tables with code of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "city_hash.hpp"
#include "endgame_positions.hpp"
#include "engine_process.hpp"
#include "stockfish_tables.hpp"
#include "tablebase.hpp"
#include "tablebase_file.hpp"
#include "tablebase_header.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_engine::Score;
using quillmere_test::EngineProcess;
using quillmere_test::parse_fen_or_die;
using quillmere_test::setup;
namespace tb = quillmere_engine::tablebase;
using tb::Wdl;

using quillmere_test::STOCKFISH;

#ifdef QUILLMERE_SYZYGY_TEST_DIR
// The build names the folder of test tables through this macro. Without it the string below stays
// empty, and REQUIRE_TABLES turns that into a skipped test instead of a failed one.
const std::string TABLES = QUILLMERE_SYZYGY_TEST_DIR;
#else
const std::string TABLES;
#endif

// Skips the test unless tables can be loaded.
#define REQUIRE_TABLES()                                                                                     \
    do {                                                                                                     \
        if (!tb::available()) GTEST_SKIP() << "built without Syzygy support (libfathom-dev was missing)";   \
        if (TABLES.empty()) {                                                                                \
            GTEST_SKIP() << "Syzygy tests skipped: the tablebase generator ../shared/tools/syzygy is absent"; \
        }                                                                                                    \
    } while (false)

// A private folder, removed with everything in it at the end of the test.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the six X's in place with characters that make the name unique and then
        // creates the folder, so it needs a writable buffer. The path is taken from the string
        // afterwards, when it holds the final name.
        std::string name = (fs::temp_directory_path() / "quillmere-tb-test-XXXXXX").string();
        EXPECT_NE(::mkdtemp(name.data()), nullptr);
        path = name;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A copy of the 4-piece set in a temporary folder.
struct TableCopy : TempFolder {
    // The base constructor has already made the folder when this body runs, so path is ready to
    // copy into. Tests spoil and overwrite files here and leave the shared set in TABLES as it
    // was.
    TableCopy() {
        for (const auto& entry : fs::directory_iterator(TABLES)) {
            const auto extension = entry.path().extension();
            if (extension == ".rtbw" || extension == ".rtbz") {
                fs::copy_file(entry.path(), path / entry.path().filename());
            }
        }
    }
};

std::string uci(Move m) { return to_string(m.to_uci()); }

// ---------------------------------------------------------------- loading

TEST(Tablebase, LoadingTheFourPieceSetFindsEveryTableAndReplacesOrUnloads) {
    REQUIRE_TABLES();
    const Board kqk = parse_fen_or_die("8/8/8/4k3/8/8/8/KQ6 w - - 0 1");
    // The second round loads again after an unload, so anything left over from the first load or
    // from unloading would show as a different count or answer.
    for (int round = 0; round < 2; ++round) {
        const auto loaded = tb::load(TABLES);
        // 35 is every material of 3 or 4 pieces: 5 of the form KXvK (Q, R, B, N, P), 15 pairs for
        // KXYvK and 15 for KXvKY, with pairs of the same piece included. Each has one WDL and one
        // DTZ file.
        EXPECT_EQ(loaded.tables, 35u);
        EXPECT_EQ(loaded.dtz_tables, 35u);
        EXPECT_EQ(loaded.largest, 4u);
        EXPECT_TRUE(loaded.errors.empty()) << loaded.errors.front();
        EXPECT_EQ(tb::largest(), 4u);
        EXPECT_EQ(tb::probe_wdl(kqk), Wdl::Win);

        // An empty path unloads: it reports no error, and both probes must then answer nothing for
        // the position that was a win a moment ago.
        const auto unloaded = tb::load("");
        EXPECT_EQ(unloaded.tables, 0u);
        EXPECT_TRUE(unloaded.errors.empty());
        EXPECT_EQ(tb::largest(), 0u);
        EXPECT_EQ(tb::probe_wdl(kqk), std::nullopt);
        EXPECT_EQ(tb::probe_root(kqk, true), std::nullopt);
    }
}

TEST(Tablebase, FolderThatDoesNotExistGivesAMessageAndNoTables) {
    REQUIRE_TABLES();
    const auto missing = tb::load("/nonexistent/syzygy");
    EXPECT_EQ(missing.tables, 0u);
    EXPECT_EQ(missing.largest, 0u);
    EXPECT_EQ(missing.errors, std::vector<std::string>{"Syzygy folder /nonexistent/syzygy does not exist"});

    // The folders that exist still count; an empty entry is ignored.
    const auto mixed = tb::load("/nonexistent/syzygy::" + TABLES);
    // The path splits at the colons into three entries: the missing folder, an empty one and the
    // real set. Just the missing one gives a message, and all 35 tables of the last entry are
    // loaded.
    EXPECT_EQ(mixed.tables, 35u);
    EXPECT_EQ(mixed.errors, std::vector<std::string>{"Syzygy folder /nonexistent/syzygy does not exist"});

    // This path exists but is a file, which has a message of its own, different from the one for a
    // missing folder.
    const std::string file = TABLES + "/KQvK.rtbw";
    EXPECT_EQ(tb::load(file).errors, std::vector<std::string>{"Syzygy folder " + file + " is not a folder"});

    // A folder without tables loads nothing, and says nothing.
    const TempFolder empty;
    const auto none = tb::load(empty.path.string());
    EXPECT_EQ(none.tables, 0u);
    EXPECT_TRUE(none.errors.empty());
    // A load replaces what was there before, even when it finds nothing, so the 35 tables loaded
    // earlier in this test must not answer any more.
    EXPECT_EQ(tb::probe_wdl(parse_fen_or_die("8/8/8/4k3/8/8/8/KQ6 w - - 0 1")), std::nullopt);
}

// Each way of spoiling KQvKR.rtbw. Cut to 10000 or 16 bytes (64k + 16, as a
// sound file's size is) or with a damaged index byte, the file crashes the
// probing library when it reads it as it is; with a changed data byte it
// gives wrong answers; the rest it refuses itself, printing about it to
// standard output or standard error.
struct Damage {
    const char* name;
    // A plain function pointer is enough because the lambdas in DAMAGES capture nothing; one that
    // captured a variable would not convert to it.
    void (*apply)(const fs::path& file);
};

void cut_to(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }
// Changes one byte in place and leaves the file's size alone, so a check of the size cannot notice
// it. The offset must lie inside the file.
void change_byte(const fs::path& file, std::streamoff at) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(at);
    const char old = static_cast<char>(stream.get());
    // Reading moved the position one byte on, so it is set back to hit the same byte. A file
    // stream also needs a seek between a read and a write.
    stream.seekp(at);
    // XOR with a value other than 0 gives a different byte whatever the old one was; writing a
    // fixed value could happen to leave the file as it was.
    stream.put(static_cast<char>(old ^ 0x5A));
}

// The first two cuts keep the size form of a sound file: 10000 is 64 * 156 + 16, and 16 is 64 * 0
// + 16, so the size form alone does not give them away. The pipe has no writer, and an ordinary
// blocking open for reading would wait on it forever, so a loader has to look at the kind of file
// before opening it.
const Damage DAMAGES[] = {
    {"cut to 64k + 16 bytes", [](const fs::path& f) { cut_to(f, 10000); }},
    {"cut to 16 bytes", [](const fs::path& f) { cut_to(f, 16); }},
    {"cut to half", [](const fs::path& f) { cut_to(f, fs::file_size(f) / 2); }},
    {"empty", [](const fs::path& f) { cut_to(f, 0); }},
    {"a changed magic byte", [](const fs::path& f) { change_byte(f, 1); }},
    {"a changed index byte", [](const fs::path& f) { change_byte(f, 40); }},
    {"a changed data byte",
     [](const fs::path& f) { change_byte(f, static_cast<std::streamoff>(fs::file_size(f) / 2)); }},
    {"a folder in its place", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }},
    {"a pipe in its place", [](const fs::path& f) { fs::remove(f); ::mkfifo(f.c_str(), 0600); }},
};

TEST(Tablebase, DamagedWdlFileIsLeftOutAndTheOtherTablesStillAnswer) {
    REQUIRE_TABLES();
    const Board kqkr = parse_fen_or_die("8/8/4k3/8/8/2r5/8/KQ6 w - - 0 1");
    const Board kqk = parse_fen_or_die("8/8/8/4k3/8/8/8/KQ6 w - - 0 1");
    for (const Damage& damage : DAMAGES) {
        SCOPED_TRACE(damage.name);
        // Each damage gets a fresh copy, so that exactly one file is bad per round and the counts
        // below hold for each of them.
        const TableCopy copy;
        const fs::path file = copy.path / "KQvKR.rtbw";
        damage.apply(file);
        // Nothing may reach standard output (the protocol's) or standard
        // error: the library prints about bad files and unmapped tables.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto loaded = tb::load(copy.path.string());
        // The probes run while output is still captured, because the library may print while
        // probing as well as while loading. Their results are kept and compared after both
        // captures have ended, as gtest's own failure messages go to standard output too.
        const auto kqkr_wdl = tb::probe_wdl(kqkr);
        const auto kqkr_root = tb::probe_root(kqkr, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // One WDL table is missing from the 35, while its DTZ file is still counted. That DTZ file
        // is of no use alone: the root probe below answers nothing without the WDL table.
        EXPECT_EQ(loaded.tables, 34u);
        EXPECT_EQ(loaded.dtz_tables, 35u);
        ASSERT_EQ(loaded.errors.size(), 1u);
        // rfind with position 0 compares at the start of the string only, so this is a prefix
        // test. The reason that follows "it " differs from damage to damage and is left open.
        EXPECT_EQ(loaded.errors[0].rfind("Syzygy table " + fs::absolute(file).string() + " left out: it ", 0), 0u)
            << loaded.errors[0];
        EXPECT_EQ(kqkr_wdl, std::nullopt);
        EXPECT_EQ(kqkr_root, std::nullopt);
        EXPECT_EQ(tb::probe_wdl(kqk), Wdl::Win);
    }
    // The folder of the last copy was removed at the end of its round. Unloading keeps tables from
    // that folder from staying in the module, whose state is shared by all tests of the process.
    tb::load("");
}

TEST(Tablebase, DamagedDtzFileLeavesRootRankingToTheWdlTables) {
    REQUIRE_TABLES();
    const TableCopy copy;
    // The opposite case to the damaged WDL file: with the DTZ file gone and the WDL file sound,
    // the root probe still answers, but reports through its dtz flag that it ranked the moves
    // without distances.
    cut_to(copy.path / "KQvKR.rtbz", 10000);
    const auto loaded = tb::load(copy.path.string());
    EXPECT_EQ(loaded.tables, 35u);
    EXPECT_EQ(loaded.dtz_tables, 34u);
    EXPECT_EQ(loaded.errors.size(), 1u);

    const Board kqkr = setup("8/8/4k3/8/8/2r5/8/KQ6 w - - 0 1", "");
    EXPECT_EQ(tb::probe_wdl(kqkr), Wdl::Win);
    const auto root = tb::probe_root(kqkr, true);
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->dtz);
    EXPECT_EQ(root->wdl, Wdl::Win);
    tb::load("");
}

// ---------------------------------------------------------------- table headers

// The bytes of a file.
std::vector<unsigned char> bytes_of(const fs::path& file) {
    // Iterators over the stream buffer take the bytes as they are, without skipping white space. A
    // file that cannot be opened gives an empty vector and no error.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    // Truncating matters because the same file is written again and again with changed contents;
    // no bytes of the earlier contents may remain.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads from the bytes of a file held in memory.
tb::ReadAt reader_of(const std::vector<unsigned char>& bytes) {
    // The returned reader holds a reference to the vector and no copy, so the vector must outlive
    // it. The callers below use it within the same call expression.
    return [&bytes](std::uint64_t offset, std::size_t length, unsigned char* into) {
        // The offset is checked first because the subtraction is unsigned: with 80 bytes and
        // offset 90 it would wrap to a huge number and pass. Subtracting also avoids offset +
        // length, which could overflow. With 80 bytes, offset 72 and length 16, 8 is less than 16
        // and the read is refused.
        if (offset > bytes.size() || bytes.size() - offset < length) return false;
        std::memcpy(into, bytes.data() + offset, length);
        return true;
    };
}

// The checksum of the file's contents written into its last 16 bytes, as the
// generator writes it: a file changed and sealed again passes the checksum.
void reseal(std::vector<unsigned char>& file) {
    // The file must have at least 16 bytes, or this subtraction wraps. The old checksum is kept
    // out of the new one, since it is about to be overwritten.
    const std::size_t data = file.size() - 16;
    std::vector<std::uint64_t> chunks;
    // The checksum has two levels: each chunk of the data is hashed by itself, and the list of
    // those hashes is hashed again below. The last chunk may be shorter than the rest, which the
    // min takes care of.
    for (std::size_t at = 0; at < data; at += tb::TABLE_CHECK_CHUNK) {
        const auto hash = quillmere_engine::city_hash::crc256(file.data() + at, std::min(tb::TABLE_CHECK_CHUNK, data - at));
        chunks.insert(chunks.end(), hash.begin(), hash.end());
    }
    const auto sum = quillmere_engine::city_hash::crc128(reinterpret_cast<const unsigned char*>(chunks.data()),
                                                         chunks.size() * sizeof(std::uint64_t));
    // Written last, over the 16 bytes that were left out of the sum. Any change to the data after
    // this makes the checksum wrong again, so callers change first and reseal afterwards.
    std::memcpy(file.data() + data, sum.data(), 16);
}

struct SetFile {
    std::string stem;  // "KQvKR"
    tb::TableKind kind;
    // The whole file, with the 16 checksum bytes at its end; users subtract 16 to get the size of
    // the data.
    std::vector<unsigned char> bytes;
};

// Every file of the 4-piece set, by name and kind.
const std::vector<SetFile>& set_files() {
    // Read from disk once, at the first call, and shared by the tests that need it. That call must
    // come after REQUIRE_TABLES, because the directory iterator throws when the folder does not
    // exist.
    static const std::vector<SetFile> files = [] {
        std::vector<SetFile> all;
        for (const auto& entry : fs::directory_iterator(TABLES)) {
            const auto extension = entry.path().extension();
            if (extension != ".rtbw" && extension != ".rtbz") continue;
            all.push_back({entry.path().stem().string(), extension == ".rtbw" ? tb::TableKind::Wdl : tb::TableKind::Dtz,
                           bytes_of(entry.path())});
        }
        // The order of a directory listing is not specified, so sorting makes the tests go through
        // the files in the same order on each run: by kind first, then by name.
        std::sort(all.begin(), all.end(), [](const SetFile& a, const SetFile& b) {
            return std::pair(a.kind, a.stem) < std::pair(b.kind, b.stem);
        });
        return all;
    }();
    return files;
}

// Each character of a stem is a piece except the "v" between the sides: "KQvKR" has 5 characters
// and 4 pieces.
std::size_t pieces_of(const std::string& stem) { return stem.size() - 1; }

TEST(TableHeader, EveryTableOfTheSetDescribesItsOwnFile) {
    REQUIRE_TABLES();
    std::vector<unsigned char> buffer;
    // 35 materials with two files each. The check keeps the loop from passing on an incomplete
    // set.
    ASSERT_EQ(set_files().size(), 70u);
    for (const SetFile& file : set_files()) {
        const fs::path path = fs::path(TABLES) / (file.stem + (file.kind == tb::TableKind::Wdl ? ".rtbw" : ".rtbz"));
        EXPECT_EQ(tb::check_table_file(path.string(), file.kind, buffer), std::nullopt) << path;
    }
}

// Every table of up to 4 pieces under the name of every other, as WDL and as
// DTZ file: the header never passes for the other name, and when it names a
// table, it is the one the file holds. The same without the piece count the
// flags byte carries, which the header's other parts must then give away.
TEST(TableHeader, EveryTableUnderEveryOtherNameIsRefused) {
    REQUIRE_TABLES();
    std::size_t pairs = 0;
    for (const SetFile& held : set_files()) {
        std::vector<unsigned char> uncounted = held.bytes;
        // Byte 4 is the flags byte, and the mask clears its upper four bits, where the piece count
        // is, and keeps the lower four. The change is made in a copy, so held.bytes still has the
        // count.
        uncounted[4] &= 0x0F;
        for (const SetFile& named : set_files()) {
            if (named.kind != held.kind || named.stem == held.stem) continue;
            ++pairs;
            SCOPED_TRACE(held.stem + " as " + named.stem + (held.kind == tb::TableKind::Wdl ? ".rtbw" : ".rtbz"));
            const std::uint64_t data_size = held.bytes.size() - 16;
            const auto refusal = tb::check_table_header(named.stem, held.kind, data_size, reader_of(held.bytes));
            ASSERT_TRUE(refusal);
            // How exact the message must be depends on the pair. With different piece counts, the
            // count alone decides. With equal counts and no pawn in either name, the header must
            // name the held table. Once a pawn is involved the layout may differ, so the general
            // message is accepted too, but a table that is named must still be the right one.
            if (pieces_of(held.stem) != pieces_of(named.stem)) {
                EXPECT_EQ(*refusal, "holds a table of " + std::to_string(pieces_of(held.stem)) + " pieces, not the " +
                                        named.stem + " table");
            } else if (held.stem.find('P') == std::string::npos && named.stem.find('P') == std::string::npos) {
                EXPECT_EQ(*refusal, "holds the " + held.stem + " table, not " + named.stem);
            } else if (refusal->starts_with("holds the ")) {
                EXPECT_EQ(*refusal, "holds the " + held.stem + " table, not " + named.stem);
            } else {
                EXPECT_EQ(*refusal, "does not hold the " + named.stem + " table: its header describes another");
            }
            // Without the count the wording is left open: the other name must still be refused,
            // and if a table is named, it must be the held one.
            const auto without_count = tb::check_table_header(named.stem, held.kind, data_size, reader_of(uncounted));
            EXPECT_TRUE(without_count);
            if (without_count && without_count->starts_with("holds the ")) {
                EXPECT_EQ(*without_count, "holds the " + held.stem + " table, not " + named.stem);
            }
        }
        // Under its own name it passes, with the count or without.
        EXPECT_EQ(tb::check_table_header(held.stem, held.kind, held.bytes.size() - 16, reader_of(uncounted)),
                  std::nullopt)
            << held.stem;
    }
    // Each of the 35 names against the 34 others, for two kinds: 2380 pairs. A wrong filter in the
    // loops would otherwise let the test pass with fewer comparisons.
    EXPECT_EQ(pairs, 2u * 35 * 34);
}

// Renamed files among sound ones, among them those that stopped the process
// on an assertion or a segmentation fault, or answered wrongly: each is left
// out with the message of the other damaged files, and the tables of their
// names are probed as missing.
TEST(TableHeader, RenamedFilesAreLeftOutAndTheirNamesAreProbedAsMissing) {
    REQUIRE_TABLES();
    struct Case {
        const char* held;
        const char* named;
        const char* kind;     // ".rtbw" or ".rtbz"
        const char* fen;      // a position of the named material
        std::string message;  // after "left out: it "
    };
    const auto holds = [](const char* held, const char* named) {
        return "holds the " + std::string(held) + " table, not " + named;
    };
    const auto not_held = [](const char* named) {
        return "does not hold the " + std::string(named) + " table: its header describes another";
    };
    // Each position has White to move and a clock of 0, which a WDL probe needs to answer. A
    // missing answer below therefore comes from the missing table and not from the position.
    const Case cases[] = {
        {"KQvK", "KRvK", ".rtbw", "8/8/8/4k3/8/8/8/KR6 w - - 0 1", holds("KQvK", "KRvK")},
        // Pawns on other sides than the name's lay the header out otherwise.
        {"KPvK", "KQvK", ".rtbw", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", not_held("KQvK")},
        {"KQvK", "KPvK", ".rtbw", "8/8/8/4k3/8/8/3P4/K7 w - - 0 1", not_held("KPvK")},
        {"KBNvK", "KBBvK", ".rtbw", "8/8/8/4k3/8/8/8/KBB5 w - - 0 1", holds("KBNvK", "KBBvK")},
        {"KQvKR", "KQvKB", ".rtbw", "8/8/4k3/8/8/2b5/8/KQ6 w - - 0 1", holds("KQvKR", "KQvKB")},
        {"KPvKP", "KRPvK", ".rtbw", "8/8/4k3/8/8/8/3P4/KR6 w - - 0 1", not_held("KRPvK")},
        {"KRPvK", "KQPvK", ".rtbw", "8/8/4k3/8/8/8/3P4/KQ6 w - - 0 1", holds("KRPvK", "KQPvK")},
        {"KQvK", "KQQvK", ".rtbw", "8/8/8/4k3/8/8/8/KQQ5 w - - 0 1", "holds a table of 3 pieces, not the KQQvK table"},
        {"KQvK", "KRvK", ".rtbz", "8/8/8/4k3/8/8/8/KR6 w - - 0 1", holds("KQvK", "KRvK")},
        {"KRvKR", "KQvKR", ".rtbz", "8/8/4k3/8/8/2r5/8/KQ6 w - - 0 1", holds("KRvKR", "KQvKR")},
        {"KPvK", "KRvK", ".rtbz", "8/8/8/4k3/8/8/8/KR6 w - - 0 1", not_held("KRvK")},
    };
    // No case overwrites the KNNvK files, so this position must stay a draw in each round: leaving
    // one table out does not disturb the others.
    const Board untouched = parse_fen_or_die("8/8/4k3/8/8/8/8/KNN5 w - - 0 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " as " + c.named + c.kind);
        const TableCopy copy;
        const fs::path file = copy.path / (std::string(c.named) + c.kind);
        // The copy already has a sound file under the target name, and copying over it fails
        // unless overwriting is asked for. The held table also stays under its own name, so the
        // folder keeps 70 files.
        fs::copy_file(copy.path / (std::string(c.held) + c.kind), file, fs::copy_options::overwrite_existing);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto loaded = tb::load(copy.path.string());
        const Board board = parse_fen_or_die(c.fen);
        const auto wdl = tb::probe_wdl(board);
        const auto root = tb::probe_root(board, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const bool is_wdl = std::string_view(c.kind) == ".rtbw";
        EXPECT_EQ(loaded.tables, is_wdl ? 34u : 35u);
        EXPECT_EQ(loaded.dtz_tables, is_wdl ? 35u : 34u);
        EXPECT_EQ(loaded.errors, std::vector<std::string>{"Syzygy table " + fs::absolute(file).string() +
                                                          " left out: it " + c.message});
        if (is_wdl) {
            // A WDL table left out silences both probes for its material, as the root probe
            // depends on it; a DTZ table left out costs only the distances.
            EXPECT_EQ(wdl, std::nullopt);
            EXPECT_EQ(root, std::nullopt);
        } else {
            // The WDL table answers; the root is ranked by it alone.
            EXPECT_TRUE(wdl);
            ASSERT_TRUE(root);
            EXPECT_FALSE(root->dtz);
        }
        EXPECT_EQ(tb::probe_wdl(untouched), Wdl::Draw);
    }
    tb::load("");
}

// Legal positions of a table's material, White to move, from a fixed
// sequence of placements.
std::vector<Board> positions_of(const std::string& stem, std::size_t wanted) {
    std::vector<Board> boards;
    // The xorshift steps below turn 0 into 0 forever, so the seed must be another value. As it is
    // fixed, a stem gives the same positions on each run.
    std::uint64_t seed = 0x2545F4914F6CDD1DULL;
    // The limit on attempts ends the loop for a material with few usable positions, so fewer
    // boards than wanted may come back, and the caller has to check for none.
    for (int attempt = 0; attempt < 20'000 && boards.size() < wanted; ++attempt) {
        std::string squares(64, '.');
        bool white = true;
        for (const char c : stem) {
            if (c == 'v') {
                white = false;
                continue;
            }
            std::size_t square;
            // Draws again while the square is taken, or while a pawn would stand on the first rank
            // (0 to 7) or the last (56 to 63). Square 0 is a1 and 63 is h8.
            do {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                square = seed % 64;
            } while (squares[square] != '.' || (c == 'P' && (square < 8 || square >= 56)));
            squares[square] = white ? c : static_cast<char>(c - 'A' + 'a');
        }
        std::string fen;
        // FEN starts with rank 8, so the ranks run downwards. Empty squares are counted and
        // written as one digit before the next piece or at the end of the rank: a rank "K..Q...."
        // becomes "K2Q4".
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int f = 0; f < 8; ++f) {
                const char c = squares[rank * 8 + f];
                if (c == '.') {
                    ++empty;
                    continue;
                }
                if (empty) fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            if (rank) fen += '/';
        }
        auto board = Board::try_parse_fen(fen + " w - - 0 1");
        // Random placement also gives positions the parser refuses and ones without a legal move;
        // both are dropped, the latter because the root probe has no move to rank there. The check
        // uses up the value in board, so the position is parsed a second time for the list.
        if (board && std::move(board).value().legal_moves().size() > 0) {
            boards.push_back(Board::try_parse_fen(fen + " w - - 0 1").value());
        }
    }
    return boards;
}

// A table changed anywhere and sealed with a fresh checksum, as a file made
// to look sound would be: whatever the header check lets through, loading
// and probing it never ends the process (the sanitizer builds would also
// see a read outside the library's own data).
TEST(TableHeader, NoChangedAndResealedTableEndsTheProcess) {
    REQUIRE_TABLES();
    const std::pair<const char*, const char*> tables[] = {
        {"KQvK", ".rtbw"}, {"KQvK", ".rtbz"}, {"KPvK", ".rtbw"}, {"KPvK", ".rtbz"}, {"KRvKN", ".rtbw"}, {"KPvKP", ".rtbz"},
    };
    constexpr std::size_t HEADER_REACH = 400;  // bytes changed from the start: the header and more
    // The lowest bit, the highest bit and all bits of the byte. None of the values is 0, so the
    // byte differs from the sound one each time.
    const unsigned char changes[] = {0x01, 0x80, 0xFF};
    std::size_t accepted = 0, tried = 0;
    for (const auto& [stem, extension] : tables) {
        SCOPED_TRACE(std::string(stem) + extension);
        const tb::TableKind kind = std::string_view(extension) == ".rtbw" ? tb::TableKind::Wdl : tb::TableKind::Dtz;
        const std::vector<unsigned char> sound = bytes_of(fs::path(TABLES) / (std::string(stem) + extension));
        const std::vector<Board> boards = positions_of(stem, 40);
        ASSERT_FALSE(boards.empty());
        const TempFolder folder;
        const fs::path file = folder.path / (std::string(stem) + extension);
        // The DTZ table is probed beside its sound WDL table.
        if (kind == tb::TableKind::Dtz) fs::copy_file(fs::path(TABLES) / (std::string(stem) + ".rtbw"), folder.path / (std::string(stem) + ".rtbw"));
        const std::size_t data_size = sound.size() - 16;
        // Starts past the magic bytes, at the flags byte, and stops before the checksum, which
        // reseal rewrites anyway. A table with at least 400 bytes of data gets 396 * 3 = 1188
        // changed versions.
        for (std::size_t at = 4; at < std::min(HEADER_REACH, data_size); ++at) {
            for (const unsigned char change : changes) {
                std::vector<unsigned char> bytes = sound;
                bytes[at] ^= change;
                reseal(bytes);
                ++tried;
                // A refused header is the wanted outcome for most kinds of nonsense and needs no
                // load. Just the tables that pass are written out and probed, which also saves
                // time.
                if (tb::check_table_header(stem, kind, data_size, reader_of(bytes))) continue;
                ++accepted;
                write_bytes(file, bytes);
                testing::internal::CaptureStderr();
                tb::load(folder.path.string());
                for (const Board& board : boards) {
                    // The answers are ignored, since a changed table may well give wrong ones.
                    // What counts is that the calls return.
                    static_cast<void>(tb::probe_wdl(board));
                    static_cast<void>(tb::probe_root(board, true));
                }
                testing::internal::GetCapturedStderr();
            }
        }
    }
    tb::load("");
    // The counts are recorded and printed but not checked, so that a reader can see how many
    // changed tables actually reached the probing code.
    RecordProperty("tried", static_cast<int>(tried));
    RecordProperty("accepted", static_cast<int>(accepted));
    std::cout << tried << " changed tables, " << accepted << " let through and probed\n";
}

// ---------------------------------------------------------------- results

TEST(Tablebase, ScoresSitJustBelowMatesAndShowTheDistance) {
    struct Case {
        Wdl wdl;
        std::int32_t ply;
        bool rule50;
        std::int32_t expected;
    };
    // A win is 1'000'000 less the ply, so a nearer one scores higher: at ply 7 it is 999'993, and
    // a loss is the same number negated. Cursed and blessed results are draws, 0, while the
    // 50-move rule counts; without it they score like a plain win or loss, 999'995 at ply 5.
    const Case cases[] = {
        {Wdl::Win, 0, true, 1'000'000},          {Wdl::Win, 7, true, 999'993},
        {Wdl::Loss, 7, true, -999'993},          {Wdl::Draw, 3, true, 0},
        {Wdl::CursedWin, 5, true, 0},            {Wdl::BlessedLoss, 5, true, 0},
        {Wdl::CursedWin, 5, false, 999'995},     {Wdl::BlessedLoss, 5, false, -999'995},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tb::to_string(c.wdl)) + " at ply " + std::to_string(c.ply));
        const Score score = tb::score_of(c.wdl, c.ply, c.rule50);
        EXPECT_EQ(score.raw(), c.expected);
        EXPECT_FALSE(score.is_mate());
        EXPECT_EQ(tb::is_tablebase_score(score), c.expected != 0);
        // The score for one side must be the exact negative of the other side's, which a negamax
        // search relies on when it passes scores up.
        EXPECT_EQ(tb::score_of(-c.wdl, c.ply, c.rule50), -score);
    }
    // The slowest mate the search can report still ranks above the fastest
    // tablebase win, and a tablebase win above any evaluation.
    EXPECT_GT(Score::mate_in(10'000), tb::score_of(Wdl::Win, 0, true));
    EXPECT_LT(Score::mated_in(10'000), tb::score_of(Wdl::Loss, 0, true));
    EXPECT_FALSE(tb::is_tablebase_score(Score(100'000)));
}

// The module's result for stockfish's.
std::optional<Wdl> wdl_of(std::optional<quillmere_test::TableResult> result) {
    if (!result) return std::nullopt;
    // The two enums must keep the same order with their values two apart: a TableResult of 4
    // becomes the Wdl of value 2, and 2 becomes 0. The cast does not check this.
    return static_cast<Wdl>(static_cast<int>(*result) - 2);
}

struct Position {
    const char* note;
    const char* fen;
    // Seen from the side to move, with the 50-move rule applied. At a clock of 95 just 5
    // half-moves are left before 100, so a queen ending that needs longer turns from Win into
    // CursedWin, and from Loss into BlessedLoss for the other side.
    Wdl expected;
};

// The root result of each is known (and stockfish agrees, below).
const Position POSITIONS[] = {
    {"queen against bare king", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1", Wdl::Win},
    {"bare king against queen", "8/8/8/4k3/8/8/8/KQ6 b - - 0 1", Wdl::Loss},
    {"rook against rook", "8/8/4k3/8/8/2r5/8/K6R w - - 0 1", Wdl::Draw},
    {"lone bishop", "8/8/4k3/8/8/8/8/KB6 w - - 0 1", Wdl::Draw},
    {"only taking the queen wins", "8/8/8/8/8/k7/8/KR5q w - - 0 1", Wdl::Win},
    {"queening stalemates, a rook wins", "8/5P1k/5K2/8/8/8/8/8 w - - 0 1", Wdl::Win},
    {"en passant wins", "8/8/8/8/3pP3/8/8/K6k b - e3 0 1", Wdl::Win},
    {"queen too late for the 50-move rule", "8/8/8/4k3/8/8/8/KQ6 w - - 95 1", Wdl::CursedWin},
    {"bare king saved by the 50-move rule", "8/8/8/4k3/8/8/8/KQ6 b - - 95 1", Wdl::BlessedLoss},
};

TEST(Tablebase, ProbesGiveTheKnownResults) {
    REQUIRE_TABLES();
    tb::load(TABLES);
    for (const Position& p : POSITIONS) {
        SCOPED_TRACE(p.note);
        const Board board = parse_fen_or_die(p.fen);
        // WDL alone cannot see the clock: it answers only at a clock of 0.
        EXPECT_EQ(tb::probe_wdl(board), board.halfmove_clock == 0 ? std::optional(p.expected) : std::nullopt);
        const auto root = tb::probe_root(board, true);
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->dtz);
        EXPECT_EQ(root->wdl, p.expected);
        EXPECT_EQ(root->moves.size(), board.legal_moves().size());
        // Each move's result is the position's after it, seen from the root.
        for (const tb::RootMove& m : root->moves) {
            Board after = board;
            after.push_move_unchecked(m.move);
            // The WDL probe answers only at a clock of 0, which here means after a capture or a
            // pawn move. Positions without a legal move are left out as well.
            if (after.halfmove_clock == 0 && after.legal_moves().size() > 0) {
                // After the move the opponent is to move, so the probe answers from the other side
                // and its sign is turned to compare it with the root's view.
                EXPECT_EQ(tb::probe_wdl(after), -m.wdl) << uci(m.move);
            }
            EXPECT_LE(m.wdl, root->wdl) << uci(m.move);
        }
        // Without the 50-move rule the cursed results are plain ones.
        const auto no_rule = tb::probe_root(board, false);
        ASSERT_TRUE(no_rule);
        const Wdl plain = p.expected == Wdl::CursedWin     ? Wdl::Win
                          : p.expected == Wdl::BlessedLoss ? Wdl::Loss
                                                           : p.expected;
        EXPECT_EQ(no_rule->wdl, plain);
    }
}

TEST(Tablebase, PositionsTheTablesDoNotCoverAreNotProbed) {
    REQUIRE_TABLES();
    tb::load(TABLES);
    struct Case {
        const char* note;
        const char* fen;
        bool wdl;   // the WDL probe answers
        bool root;  // the root probe answers
    };
    // The two flags differ in the last two rows: a running clock stops the WDL probe but not the
    // root probe, which takes the clock into account, while a checkmate has a WDL result but no
    // move for the root probe to rank.
    const Case cases[] = {
        {"five pieces with the 4-piece set", "8/8/4k3/8/8/2r5/8/KQR5 w - - 0 1", false, false},
        {"a castling right", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, false},
        {"a pawn on the last rank", "4P3/8/8/2k5/8/8/8/K7 b - - 0 1", false, false},
        {"a clock other than 0", "8/8/8/4k3/8/8/8/KQ6 w - - 1 1", false, true},
        {"checkmate: no move to rank", "8/8/8/8/8/8/1Q6/k1K5 b - - 0 1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Board board = parse_fen_or_die(c.fen);
        EXPECT_EQ(tb::probe_wdl(board).has_value(), c.wdl);
        EXPECT_EQ(tb::probe_root(board, true).has_value(), c.root);
    }
}

TEST(Tablebase, OnlyTheMovesThatKeepTheResultRankBest) {
    REQUIRE_TABLES();
    tb::load(TABLES);
    // Gives the moves that share the best rank, as sorted UCI text, so that the comparison does
    // not depend on the order in which the probe lists them. A probe without an answer throws here
    // and fails the test.
    const auto kept = [](const char* fen) {
        const auto root = tb::probe_root(parse_fen_or_die(fen), true);
        std::vector<std::string> moves;
        for (const auto& m : root.value().moves) {
            if (m.rank == root->best_rank) moves.push_back(uci(m.move));
        }
        std::sort(moves.begin(), moves.end());
        return moves;
    };
    EXPECT_EQ(kept("8/8/8/8/8/k7/8/KR5q w - - 0 1"), std::vector<std::string>{"b1h1"});
    const auto promotion = kept("8/5P1k/5K2/8/8/8/8/8 w - - 0 1");
    // A queen on f8 leaves the black king on h7 without a move and a bishop cannot mate, so both
    // promotions throw the win away. The rook is looked up instead of compared as the whole list,
    // since other moves may keep the win too.
    EXPECT_NE(std::find(promotion.begin(), promotion.end(), "f7f8r"), promotion.end());
    EXPECT_EQ(std::find(promotion.begin(), promotion.end(), "f7f8q"), promotion.end());
    EXPECT_EQ(std::find(promotion.begin(), promotion.end(), "f7f8b"), promotion.end());
}

TEST(Tablebase, RepetitionMakesTheRootRankingPreferProgress) {
    REQUIRE_TABLES();
    tb::load(TABLES);
    const char* fen = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
    const auto fresh = tb::probe_root(setup(fen, ""), true);
    // The four moves take both pieces out and back, so the same position stands on the board
    // again, now with a history that holds it already. The rank must fall and fewer moves may
    // share it, although the result is still a win.
    const auto repeated = tb::probe_root(setup(fen, "b1b2 e5d5 b2b1 d5e5"), true);
    ASSERT_TRUE(fresh && repeated);
    const auto count_kept = [](const tb::RootProbe& p) {
        return std::count_if(p.moves.begin(), p.moves.end(), [&](const auto& m) { return m.rank == p.best_rank; });
    };
    EXPECT_EQ(repeated->wdl, Wdl::Win);
    EXPECT_LT(repeated->best_rank, fresh->best_rank);
    EXPECT_LT(count_kept(*repeated), count_kept(*fresh));
}

TEST(Tablebase, RootResultsAgreeWithStockfish) {
    REQUIRE_TABLES();
    if (access(STOCKFISH, X_OK) != 0) GTEST_SKIP() << "Debian's stockfish is not installed";
    tb::load(TABLES);
    quillmere_test::StockfishTables stockfish(TABLES);
    for (const Position& p : POSITIONS) {
        SCOPED_TRACE(p.note);
        const auto root = tb::probe_root(parse_fen_or_die(p.fen), true);
        ASSERT_TRUE(root);
        const auto [table_result, best] = stockfish.ask(p.fen);
        const auto result = wdl_of(table_result);
        EXPECT_EQ(result, root->wdl);
        // The init capture copies best because capturing a structured binding by reference is not
        // allowed in C++17.
        const auto chosen = std::find_if(root->moves.begin(), root->moves.end(),
                                         [&, best = best](const auto& m) { return uci(m.move) == best; });
        ASSERT_NE(chosen, root->moves.end()) << best;
        // Several moves can be equally good, so stockfish's choice has to share the best rank and
        // need not be a particular move.
        EXPECT_TRUE(chosen->rank == root->best_rank) << best;
        for (const tb::RootMove& m : root->moves) {
            // Asked with a move, stockfish gives the result of playing that move, seen from the
            // root like m.wdl, so no sign is turned here.
            EXPECT_EQ(wdl_of(stockfish.ask(p.fen, uci(m.move)).first), m.wdl) << uci(m.move);
        }
    }
}

// ---------------------------------------------------------------- threads

// The threads start right after the load, so each table's first probe may
// come from any of them at once.
TEST(Tablebase, ThreadedProbesGiveTheSameResultsAsOneThread) {
    REQUIRE_TABLES();
    std::vector<Board> boards;
    for (const char* material : {"KRvKP", "KQvKR", "KPvKP", "KBNvK", "KRPvK", "KNvKP"}) {
        const std::size_t count = quillmere_test::SLOW_BUILD ? 50 : 300;
        // The last argument grows with the list, so it differs for each material: 1, 301, 601 and
        // so on with 300 boards each.
        const auto some = quillmere_test::random_endgame_positions(material, count, boards.size() + 1);
        boards.insert(boards.end(), some.begin(), some.end());
    }
    constexpr int WDL_THREADS = 4, ROOT_THREADS = 2, ROOT_STEP = 17;
    // One row for each thread, at full size before any of them starts. Each thread writes to its
    // own row and nothing is resized, so the rows need no lock.
    std::vector<std::vector<std::optional<Wdl>>> seen(WDL_THREADS + ROOT_THREADS,
                                                      std::vector<std::optional<Wdl>>(boards.size()));
    tb::load(TABLES);
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all of them,
        // and the comparison below reads finished rows.
        std::vector<std::jthread> threads;
        for (int t = 0; t < WDL_THREADS; ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t i = 0; i < boards.size(); ++i) {
                    // Each thread goes through the boards from another start in steps of 7, so
                    // different tables are first touched at the same time. The steps reach each
                    // board once as long as the number of boards is not a multiple of 7, as with 6
                    // * 300 = 1800 or 6 * 50 = 300. Otherwise some entries would stay empty and
                    // the comparison below would fail.
                    const std::size_t k = (i * 7 + static_cast<std::size_t>(t) * 101) % boards.size();
                    seen[t][k] = tb::probe_wdl(boards[k]);
                }
            });
        }
        // Root probes at the same time, taking turns among themselves.
        for (int t = WDL_THREADS; t < WDL_THREADS + ROOT_THREADS; ++t) {
            threads.emplace_back([&, t] {
                // Takes each 17th board (0, 17, 34 and so on), and the comparison uses the same
                // step to know which entries of these rows are filled.
                for (std::size_t i = 0; i < boards.size(); i += ROOT_STEP) {
                    if (const auto root = tb::probe_root(boards[i], true)) seen[t][i] = root->wdl;
                }
            });
        }
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        // The expected result is probed on one thread after the others have ended. The root
        // results can be compared with it because these boards have a clock of 0, or the WDL probe
        // would not answer and the assertion would stop the test.
        const auto expected = tb::probe_wdl(boards[i]);
        ASSERT_TRUE(expected) << boards[i].fen();
        for (int t = 0; t < WDL_THREADS + ROOT_THREADS; ++t) {
            if (t < WDL_THREADS || i % ROOT_STEP == 0) {
                EXPECT_EQ(seen[t][i], expected) << boards[i].fen();
            }
        }
    }
}

// ---------------------------------------------------------------- without Fathom

TEST(Tablebase, WithoutSupportLoadingSaysSoAndProbesAnswerNone) {
    // The reverse of REQUIRE_TABLES: this test runs just in builds without the probing library,
    // where the others are skipped.
    if (tb::available()) GTEST_SKIP() << "this build has Syzygy support";
    const auto loaded = tb::load("/some/folder");
    EXPECT_EQ(loaded.tables, 0u);
    ASSERT_EQ(loaded.errors.size(), 1u);
    EXPECT_NE(loaded.errors[0].find("no tablebase support"), std::string::npos);
    // Unloading is not an error even without support, so an empty path gives no message, unlike a
    // folder that was asked for and cannot be used.
    EXPECT_TRUE(tb::load("").errors.empty());
    EXPECT_EQ(tb::probe_wdl(parse_fen_or_die("8/8/8/4k3/8/8/8/KQ6 w - - 0 1")), std::nullopt);
}

}  // namespace
