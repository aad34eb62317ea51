#include "tablebase.hpp"

#include <algorithm>
#include <functional>

#ifdef QUILLMERE_SYZYGY

#include <fcntl.h>
#include <tbprobe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "tablebase_file.hpp"

namespace quillmere_engine::tablebase {

namespace fs = std::filesystem;
using quillmere_core::board::Bitboard;
using quillmere_core::board::Castling;
using quillmere_core::board::Color;
using quillmere_core::board::PieceType;

namespace {

// What the library keeps is global, so this is too. The library guards
// nothing itself: it opens and maps a table on its first probe, with no lock.
// `load` therefore makes that first probe of every WDL table itself, so that
// later WDL probes only read and can run on any number of threads; root
// probes (which also open DTZ tables) take turns on the lock.
struct State {
    std::mutex mutex;             // held by load and by every root probe
    std::atomic<std::uint32_t> largest{0};
    fs::path links;               // the private folder of links to the sound files
    bool initialised = false;     // tb_init has run
    TbRootMoves root_moves;       // the root probe's output, used under the lock
};

// Never destroyed: a search thread still running at exit may yet probe.
// Only the folder of links goes at exit.
State& state() {
    static State* const instance = [] {
        std::atexit([] {
            std::error_code ignored;
            if (!state().links.empty()) fs::remove_all(state().links, ignored);
        });
        return new State;
    }();
    return *instance;
}

constexpr std::uint64_t BACK_RANKS = 0xFF000000000000FFULL;

// The library's view of a position: the bitboards by colour and by type.
struct FathomPosition {
    std::uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

FathomPosition fathom_position(const Board& board) {
    const auto& p = board.placement;
    return {p[Color::White].bits,           p[Color::Black].bits,          p.of(PieceType::King).bits,
            p.of(PieceType::Queen).bits,    p.of(PieceType::Rook).bits,    p.of(PieceType::Bishop).bits,
            p.of(PieceType::Knight).bits,   p.of(PieceType::Pawn).bits,
            board.en_passant ? unsigned{quillmere_core::board::index_of(*board.en_passant)} : 0u,
            board.to_move == Color::White};
}

// Whether the position is within the loaded tables (the halfmove clock aside).
bool probeable(const Board& board, std::uint32_t largest) {
    const Bitboard occupied = board.placement.occupied();
    return largest != 0 && occupied.count() <= largest && board.castling == Castling::NONE &&
           (board.placement.of(PieceType::Pawn).bits & BACK_RANKS) == 0;
}

std::optional<Wdl> wdl_of(unsigned result) {
    switch (result) {
        case TB_LOSS: return Wdl::Loss;
        case TB_BLESSED_LOSS: return Wdl::BlessedLoss;
        case TB_DRAW: return Wdl::Draw;
        case TB_CURSED_WIN: return Wdl::CursedWin;
        case TB_WIN: return Wdl::Win;
        default: return std::nullopt;
    }
}

std::optional<Wdl> raw_probe_wdl(const Board& board) {
    const FathomPosition f = fathom_position(board);
    return wdl_of(tb_probe_wdl(f.white, f.black, f.kings, f.queens, f.rooks, f.bishops, f.knights, f.pawns, 0, 0, f.ep,
                               f.white_to_move));
}

// Runs `action` with standard error sent to /dev/null.
template <typename Action>
void quiet_stderr(Action action) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    action();
    if (saved >= 0 && null >= 0) ::dup2(saved, STDERR_FILENO);
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
}

// The entries of a folder, without exceptions: a failure stops the listing
// and is left in `error`.
std::vector<fs::path> folder_entries(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

// A table file name: "K" + pieces + "v" + "K" + pieces, at most 7 pieces.
bool is_table_name(const std::string& stem) {
    const auto v = stem.find('v');
    if (v == std::string::npos || stem.size() > 8 || stem.size() < 4) return false;
    const auto side = [](std::string_view s) {
        return !s.empty() && s[0] == 'K' && s.substr(1).find_first_not_of("QRBNP") == std::string_view::npos;
    };
    const std::string_view text(stem);
    return side(text.substr(0, v)) && side(text.substr(v + 1));
}

// A legal position of the table's material, White to move, with no capture
// to make, so that probing it reads the table itself. Found by trying
// placements from a fixed sequence.
std::optional<Board> position_of(const std::string& stem) {
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int attempt = 0; attempt < 10'000; ++attempt) {
        const std::string fen =
            random_placement(stem, [&next] { return static_cast<std::uint32_t>(next() % 64); }) + " w - - 0 1";
        auto parsed = Board::try_parse_fen(fen);
        if (!parsed) continue;
        const Board board = std::move(parsed).value();
        const auto [moves, meta] = board.legal_moves_and_meta();
        if (moves.size() == 0 || meta.checkers != 0) continue;
        if (std::any_of(moves.begin(), moves.end(), [](Move m) { return m.is_capture(); })) continue;
        return board;
    }
    return std::nullopt;
}

// Whether a position has occurred twice since the last capture or pawn move.
bool has_repeated(const Board& board) {
    const auto& history = board.history;
    const std::size_t reach = std::min<std::size_t>(board.halfmove_clock, history.size());
    std::vector<std::uint64_t> hashes{board.zobrist_hash.value};
    for (std::size_t back = 1; back <= reach; ++back) {
        hashes.push_back(history[history.size() - back].zobrist_hash.value);
    }
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

// The result a root rank stands for (the library's ranks: 1000 for a win
// within the 50-move rule, down to 900 and below as the clock runs out).
Wdl wdl_of_rank(std::int32_t rank, bool rule50) {
    const std::int32_t bound = rule50 ? 900 : 1;
    if (rank >= bound) return Wdl::Win;
    if (rank > 0) return Wdl::CursedWin;
    if (rank == 0) return Wdl::Draw;
    if (rank > -bound) return Wdl::BlessedLoss;
    return Wdl::Loss;
}

// The legal move a library move describes.
std::optional<Move> find_move(const quillmere_core::board::MoveList& moves, TbMove tb_move) {
    static constexpr PieceType PROMOTIONS[] = {PieceType::Queen, PieceType::Queen, PieceType::Rook, PieceType::Bishop,
                                               PieceType::Knight};
    const unsigned from = TB_MOVE_FROM(tb_move), to = TB_MOVE_TO(tb_move), promotes = TB_MOVE_PROMOTES(tb_move);
    for (const Move m : moves) {
        if (m.from_index() != from || m.to_index() != to) continue;
        if (promotes == TB_PROMOTES_NONE ? !m.is_promotion()
                                         : promotes < 5 && m.is_promotion() &&
                                               quillmere_core::board::type_of(m.promotion()) == PROMOTIONS[promotes]) {
            return m;
        }
    }
    return std::nullopt;
}

}  // namespace

bool available() { return true; }

LoadResult load(std::string_view path) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    LoadResult result;

    // Every table file of every folder; the first folder that has a name wins.
    struct Candidate {
        std::string stem;
        TableKind kind;
        fs::path file;
        std::optional<std::string> problem;
    };
    std::vector<Candidate> candidates;
    std::set<std::string> seen;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder(path.substr(start, end - start));
        start = end + 1;
        if (folder.empty()) continue;
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            result.errors.push_back("Syzygy folder " + folder +
                                    (fs::exists(folder, error) ? " is not a folder" : " does not exist"));
            continue;
        }
        for (const fs::path& file : folder_entries(folder, error)) {
            const std::string extension = file.extension().string();
            const std::string stem = file.stem().string();
            if ((extension != ".rtbw" && extension != ".rtbz") || !is_table_name(stem)) continue;
            if (!seen.insert(file.filename().string()).second) continue;
            std::error_code ignored;
            const fs::path absolute = fs::absolute(file, ignored);
            candidates.push_back({stem, extension == ".rtbw" ? TableKind::Wdl : TableKind::Dtz,
                                  absolute.empty() ? file : absolute, std::nullopt});
        }
        if (error) result.errors.push_back("Syzygy folder " + folder + " cannot be read: " + error.message());
    }

    // Reading every file in full is the slow part: a few threads share it.
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1,
                                                        std::min<std::size_t>(8, candidates.size() + 1));
    std::atomic<std::size_t> next{0};
    const auto check = [&] {
        std::vector<unsigned char> buffer;
        for (std::size_t i; (i = next.fetch_add(1)) < candidates.size();) {
            candidates[i].problem = check_table_file(candidates[i].file.string(), candidates[i].kind, buffer);
        }
    };
    {
        std::vector<std::jthread> threads;
        try {
            for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(check);
        } catch (const std::system_error&) {
            // Fewer helpers, or none: this thread checks what is left.
        }
        check();
    }

    std::vector<const Candidate*> sound;
    for (const Candidate& c : candidates) {
        if (c.problem) {
            result.errors.push_back("Syzygy table " + c.file.string() + " left out: it " + *c.problem);
        } else {
            sound.push_back(&c);
        }
    }
    if (sound.empty() && !s.initialised) {
        s.largest.store(0, std::memory_order_relaxed);
        return result;
    }

    // The library sees only the sound files, through links in a private
    // folder. An emptied folder unloads: never tb_init(""), on which the
    // library crashes once tables were loaded (and tb_free leaves it unusable).
    std::error_code error;
    if (s.links.empty()) {
        std::string name = (fs::temp_directory_path(error) / "quillmere-syzygy-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            result.errors.push_back("Syzygy tables not loaded: no private folder for them could be made");
            s.largest.store(0, std::memory_order_relaxed);
            return result;
        }
        s.links = name;
    }
    for (const fs::path& link : folder_entries(s.links, error)) fs::remove(link, error);
    std::vector<std::string> wdl_stems;
    for (const Candidate* c : sound) {
        fs::create_symlink(c->file, s.links / c->file.filename(), error);
        if (error) {
            result.errors.push_back("Syzygy table " + c->file.string() + " left out: no link to it could be made");
        } else if (c->kind == TableKind::Wdl) {
            wdl_stems.push_back(c->stem);
        } else {
            ++result.dtz_tables;
        }
    }
    if (s.initialised) {
        // Freeing the tables it had, the library writes "munmap: ..." to
        // standard error for every table it unmaps (it tests munmap's result
        // the wrong way round). Nothing else writes while tables load.
        quiet_stderr([&] { tb_init(s.links.c_str()); });
    } else {
        tb_init(s.links.c_str());
    }
    s.initialised = true;

    // The first probe of each table, made here on one thread (see State).
    for (const std::string& stem : wdl_stems) {
        const auto board = position_of(stem);
        if (board && raw_probe_wdl(*board)) {
            ++result.tables;
            result.largest = std::max<std::uint32_t>(result.largest, static_cast<std::uint32_t>(stem.size() - 1));
        } else {
            result.errors.push_back("Syzygy table " + stem + ".rtbw left out: the probing library does not take it");
        }
    }
    result.largest = std::min<std::uint32_t>(result.largest, TB_LARGEST);
    s.largest.store(result.largest, std::memory_order_relaxed);
    return result;
}

std::uint32_t largest() { return state().largest.load(std::memory_order_relaxed); }

std::optional<Wdl> probe_wdl(const Board& board) {
    if (board.halfmove_clock != 0 || !probeable(board, largest())) return std::nullopt;
    return raw_probe_wdl(board);
}

std::optional<RootProbe> probe_root(const Board& board, bool rule50) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    if (!probeable(board, s.largest.load(std::memory_order_relaxed))) return std::nullopt;
    const auto legal = board.legal_moves();
    if (legal.size() == 0) return std::nullopt;

    const FathomPosition f = fathom_position(board);
    const unsigned clock = std::min<std::uint32_t>(board.halfmove_clock, 1000);
    RootProbe probe;
    TbRootMoves& ranked = s.root_moves;
    if (!tb_probe_root_dtz(f.white, f.black, f.kings, f.queens, f.rooks, f.bishops, f.knights, f.pawns, clock, 0, f.ep,
                           f.white_to_move, has_repeated(board), rule50, &ranked)) {
        probe.dtz = false;
        if (!tb_probe_root_wdl(f.white, f.black, f.kings, f.queens, f.rooks, f.bishops, f.knights, f.pawns, clock, 0,
                               f.ep, f.white_to_move, rule50, &ranked)) {
            return std::nullopt;
        }
    }
    if (ranked.size != legal.size()) return std::nullopt;
    probe.best_rank = -1'000'000;
    for (unsigned i = 0; i < ranked.size; ++i) {
        const auto move = find_move(legal, ranked.moves[i].move);
        if (!move) return std::nullopt;
        probe.moves.push_back({*move, ranked.moves[i].tbRank, wdl_of_rank(ranked.moves[i].tbRank, rule50)});
        probe.best_rank = std::max(probe.best_rank, ranked.moves[i].tbRank);
    }
    // The generator's order, whatever order the library ranked them in.
    std::vector<RootMove> ordered;
    for (const Move m : legal) {
        ordered.push_back(*std::find_if(probe.moves.begin(), probe.moves.end(),
                                        [m](const RootMove& r) { return r.move == m; }));
    }
    probe.moves = std::move(ordered);
    probe.wdl = wdl_of_rank(probe.best_rank, rule50);
    return probe;
}

}  // namespace quillmere_engine::tablebase

#else  // built without Fathom

namespace quillmere_engine::tablebase {

bool available() { return false; }

LoadResult load(std::string_view path) {
    LoadResult result;
    if (!path.empty()) {
        result.errors.emplace_back("Syzygy tables not loaded: this build has no tablebase support (libfathom-dev was "
                                   "missing when it was configured)");
    }
    return result;
}

std::uint32_t largest() { return 0; }
std::optional<Wdl> probe_wdl(const Board&) { return std::nullopt; }
std::optional<RootProbe> probe_root(const Board&, bool) { return std::nullopt; }

}  // namespace quillmere_engine::tablebase

#endif

namespace quillmere_engine::tablebase {

std::string_view to_string(Wdl wdl) {
    switch (wdl) {
        case Wdl::Loss: return "loss";
        case Wdl::BlessedLoss: return "blessed loss";
        case Wdl::Draw: return "draw";
        case Wdl::CursedWin: return "cursed win";
        case Wdl::Win: return "win";
    }
    return "draw";
}

std::optional<Score> rank_root_moves(const Board& board, SearchLimits& limits) {
    const std::uint32_t pieces = std::min(largest(), limits.tablebase.probe_limit);
    if (pieces == 0 || board.placement.occupied().count() > pieces) {
        return std::nullopt;
    }
    const std::optional<RootProbe> probe = probe_root(board, limits.tablebase.rule50);
    if (!probe) {
        return std::nullopt;
    }
    // The moves the search may play: the search moves given, where one of
    // them is legal, otherwise every move; of those, the best ranked.
    const auto allowed = [&](const RootMove& m) {
        return std::find(limits.search_moves.begin(), limits.search_moves.end(), m.move) != limits.search_moves.end();
    };
    const bool restricted = std::any_of(probe->moves.begin(), probe->moves.end(), allowed);
    const RootMove* best = nullptr;
    for (const RootMove& m : probe->moves) {
        if ((!restricted || allowed(m)) && (!best || m.rank > best->rank)) {
            best = &m;
        }
    }
    std::vector<Move> kept;
    for (const RootMove& m : probe->moves) {
        if ((!restricted || allowed(m)) && m.rank == best->rank) {
            kept.push_back(m.move);
        }
    }
    limits.search_moves = std::move(kept);
    // Ranked by distance, the moves left keep the result for certain: the
    // search then looks for the quickest way on by its own evaluation, to
    // which every won position below would be just another tablebase win.
    // Ranked by the WDL tables alone, the probes below the root keep a win
    // from drifting towards the 50-move rule.
    const Score score = score_of(best->wdl, 0, limits.tablebase.rule50);
    if (probe->dtz || score <= Score(0)) {
        limits.tablebase.probe_limit = 0;
    }
    return score;
}

std::string random_placement(std::string_view material, const std::function<std::uint32_t()>& pick_square) {
    std::string squares(64, '.');
    bool white = true;
    for (const char c : material) {
        if (c == 'v') {
            white = false;
            continue;
        }
        std::uint32_t square;
        do {
            square = pick_square();
        } while (squares[square] != '.' || (c == 'P' && (square < 8 || square >= 56)));
        squares[square] = white ? c : static_cast<char>(c - 'A' + 'a');
    }
    std::string placement;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = squares[rank * 8 + file];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty > 0) placement += static_cast<char>('0' + empty);
            empty = 0;
            placement += c;
        }
        if (empty > 0) placement += static_cast<char>('0' + empty);
        if (rank > 0) placement += '/';
    }
    return placement;
}

}  // namespace quillmere_engine::tablebase
