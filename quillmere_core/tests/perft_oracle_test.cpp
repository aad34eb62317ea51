// Leaf counts of positions from random games, checked against Debian's
// stockfish, which serves as an independent reference: one stockfish
// process answers every position, fed from a prepared command file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/uci_move.hpp"
#include "perft.hpp"
#include "test_support.hpp"

using quillmere_core::board::Board;
using quillmere_core::board::Move;
using quillmere_core::perft::perft;
using quillmere_test::SLOW_BUILD;

namespace {

// An absolute path, since the tests probe it with access() and skip when it cannot be executed.
constexpr const char* STOCKFISH = "/usr/games/stockfish";

using Split = std::map<std::string, std::uint64_t>;  // root move -> leaves below it

struct Query {
    // Needed because one board can have two queries, so a query's own position in the list does
    // not identify its board.
    std::size_t board;  // index into the positions
    unsigned depth;
};

// The total decides whether a query passes; the split is read only to explain a mismatch.
struct Answer {
    Split split;
    std::uint64_t nodes = 0;
};

// "e2e4: 20" or "e7e8q: 3": a root move and its count.
bool parse_split_line(std::string_view line, std::string& move, std::uint64_t& count) {
    const auto colon = line.find(": ");
    // Four characters make a plain move and five a promotion. A missing separator gives npos and
    // is refused here too, as is "Nodes searched: ", whose colon comes later.
    if (colon != 4 && colon != 5) {
        return false;
    }
    const std::string_view text = line.substr(0, colon);
    const auto square = [&](std::size_t at) {
        return text[at] >= 'a' && text[at] <= 'h' && text[at + 1] >= '1' && text[at + 1] <= '8';
    };
    // The length check above keeps these index reads inside the text: squares start at 0 and 2,
    // and index 4 is read only when the colon is at 5.
    if (!square(0) || !square(2) || (colon == 5 && std::string_view("qrbn").find(text[4]) == std::string_view::npos)) {
        return false;
    }
    const std::string_view digits = line.substr(colon + 2);
    if (digits.empty()) {
        return false;
    }
    // count is overwritten before the digits are all checked, so a caller may use it only when the
    // result is true; move is set on success alone.
    count = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    move = std::string(text);
    return true;
}

// Runs every query through a single stockfish process (in Chess960 mode
// with `chess960`) and returns the answers in order; an empty optional
// (with a reason) if that fails.
std::optional<std::vector<Answer>> ask_stockfish(const std::vector<std::string>& fens,
                                                 const std::vector<Query>& queries, std::string& problem,
                                                 bool chess960 = false) {
    std::string path = (std::filesystem::temp_directory_path() / "quillmere-perft-oracle-XXXXXX").string();
    // mkstemp creates the file and writes the chosen name over the X's in path, which is why it
    // gets the mutable buffer.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        problem = "cannot create a temporary file";
        return std::nullopt;
    }
    close(fd);
    {
        // The inner scope closes the stream, and so flushes it, before the shell opens the file as
        // stockfish's input.
        std::ofstream script(path);
        // The option has to come before the first position, because it governs how the FENs after
        // it are read.
        if (chess960) {
            script << "setoption name UCI_Chess960 value true\n";
        }
        for (const Query& q : queries) {
            script << "position fen " << fens[q.board] << "\ngo perft " << q.depth << "\n";
        }
        // Without quit there would be no explicit end to the session; the read loop below runs
        // until the output closes.
        script << "quit\n";
    }

    const std::string command = std::string(STOCKFISH) + " < '" + path + "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        std::filesystem::remove(path);
        problem = "cannot start " + std::string(STOCKFISH);
        return std::nullopt;
    }
    std::vector<Answer> answers;
    Answer current;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        line += buffer;
        // fgets returns at most 4095 characters at a time, so pieces are joined until a newline
        // completes the line.
        if (line.empty() || line.back() != '\n') {
            continue;
        }
        line.pop_back();
        std::string move;
        std::uint64_t count = 0;
        constexpr std::string_view NODES = "Nodes searched: ";
        // The total closes an answer: root moves collected since the previous total belong to it.
        // The moved-from current is then replaced so that no counts leak into the next query.
        if (line.starts_with(NODES)) {
            current.nodes = std::strtoull(line.c_str() + NODES.size(), nullptr, 10);
            answers.push_back(std::move(current));
            current = Answer{};
        } else if (parse_split_line(line, move, count)) {
            current.split[move] = count;
        }
        line.clear();
    }
    const int status = pclose(out);
    std::filesystem::remove(path);
    if (status != 0) {
        problem = "stockfish exited with status " + std::to_string(status);
        return std::nullopt;
    }
    // Answers are matched to queries purely by order, so one missing total would shift every later
    // comparison.
    if (answers.size() != queries.size()) {
        problem = "stockfish answered " + std::to_string(answers.size()) + " of " +
                  std::to_string(queries.size()) + " queries";
        return std::nullopt;
    }
    return answers;
}

// The board comes by value, so the caller's is untouched. Depth must be at least 1, since depth -
// 1 is unsigned: at depth 3, each root move counts the leaves 2 plies below it.
Split our_split(Board board, unsigned depth, bool chess960) {
    Split split;
    for (const Move move : board.legal_moves()) {
        board.push_move_unchecked(move);
        // The key is the move's protocol text, spelled for the same mode as stockfish's output, so
        // both maps can be compared by string.
        split[to_string(move.to_uci(chess960))] = perft(board, depth - 1);
        board.pop_move();
    }
    return split;
}

// The root moves whose counts differ, as "move: ours vs stockfish" lines.
std::string split_differences(const Split& ours, const Split& theirs) {
    std::ostringstream out;
    for (const auto& [move, count] : ours) {
        const auto it = theirs.find(move);
        if (it == theirs.end()) {
            out << "  " << move << ": " << count << " here, not a legal move for stockfish\n";
        } else if (it->second != count) {
            out << "  " << move << ": " << count << " here vs " << it->second << "\n";
        }
    }
    // The first loop has already reported moves that both sides know, so this one adds only those
    // absent here. Identical splits give an empty string.
    for (const auto& [move, count] : theirs) {
        if (!ours.contains(move)) {
            out << "  " << move << ": not generated here, " << count << " for stockfish\n";
        }
    }
    return out.str();
}

// Every query's count here against stockfish's, with the root moves that
// differ when a count does.
void expect_counts_match(const std::vector<Board>& boards, bool chess960) {
    std::vector<std::string> fens;
    std::vector<Query> queries;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        fens.push_back(boards[i].fen());
        queries.push_back({i, 3});
        // Boards with an even index get a second query, so the list begins {0, 3}, {0, 4}, {1, 3}
        // in an optimised build.
        if (!SLOW_BUILD && i % 2 == 0) {
            queries.push_back({i, 4});
        }
    }

    std::string problem;
    const auto answers = ask_stockfish(fens, queries, problem, chess960);
    // On failure this returns from the function before answers is dereferenced.
    ASSERT_TRUE(answers) << problem;

    for (std::size_t q = 0; q < queries.size(); ++q) {
        const Query& query = queries[q];
        Board board = boards[query.board];
        const Board before = board;
        const std::uint64_t ours = perft(board, query.depth);
        // perft makes and takes back moves on this board, so it must end equal to the copy; the
        // split below starts from the same board.
        ASSERT_EQ(board, before);
        const Answer& theirs = (*answers)[q];
        // The split costs another full count, so it is computed only on a mismatch. ADD_FAILURE
        // lets the remaining queries run.
        if (ours != theirs.nodes) {
            ADD_FAILURE() << "perft " << query.depth << " of " << fens[query.board] << ": " << ours
                          << " here vs " << theirs.nodes << " for stockfish\n"
                          << split_differences(our_split(board, query.depth, chess960), theirs.split);
        }
    }
}

}  // namespace

TEST(PerftOracle, RandomGamePositionsMatchStockfish) {
    if (access(STOCKFISH, X_OK) != 0) {
        GTEST_SKIP() << STOCKFISH << " is not installed";
    }
    // 400 positions at depth 3, every second one at depth 4 as well; slow
    // builds take 100 positions at depth 3 only.
    const unsigned per_position = SLOW_BUILD ? 2 : 8;
    expect_counts_match(quillmere_test::random_playout_boards(20240611, per_position, 60), false);
}

// Stockfish reads the X-FEN this writes in its Chess960 mode.
TEST(PerftOracle, RandomChess960GamePositionsMatchStockfish) {
    if (access(STOCKFISH, X_OK) != 0) {
        GTEST_SKIP() << STOCKFISH << " is not installed";
    }
    // The true switches stockfish's mode and also the spelling of our root moves, which must agree
    // for castling.
    expect_counts_match(quillmere_test::random_chess960_boards(960, SLOW_BUILD ? 60 : 300, 50), true);
}
