#include "uci.hpp"

#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <variant>

#include "board/board.hpp"
#include "build_description.hpp"
#include "build_info.hpp"
#include "command_queue.hpp"
#include "evaluation/term_table.hpp"
#include "perft.hpp"
#include "parsing/parsing.hpp"
#include "strength.hpp"
#include "uci_message.hpp"
#include "uci_options.hpp"
#include "util/fatal.hpp"
#include "util/output.hpp"
#include "util/prompt_wakeup.hpp"
#include "util/utf8.hpp"

namespace quillmere_uci {

namespace {

using quillmere_core::board::Board;
using quillmere_core::board::Color;
using quillmere_core::board::Move;
using quillmere_core::util::write_error_line;
using quillmere_core::util::write_line;
using quillmere_engine::Duration;
using quillmere_engine::Engine;
using quillmere_engine::SearchLimits;
using quillmere_engine::TimeLimit;

void send(const UCIMessage& message) { write_line(to_string(message)); }

// The identification reply: name, author, the option declarations, uciok.
void answer_uci() {
    std::string name = "Quillmere (rev ";
    name += build_info::REVISION;
    name += build_info::SUFFIX;
    name += ')';
    send(UCIMessage::id_name(name));
    send(UCIMessage::id_author("Korvald"));
    for (const auto& option : option_declarations()) {
        send(UCIMessage{UCIMessage::Option{option}});
    }
    send(UCIMessage{UCIMessage::UciOk{}});
}

// A protocol duration as the engine's, at most the largest one (a clock of
// millions of years is no limit either way) and never negative.
Duration to_duration(std::chrono::milliseconds ms) {
    constexpr auto most = std::chrono::duration_cast<std::chrono::milliseconds>(Duration::max());
    if (ms >= most) {
        return Duration::max();
    }
    return ms.count() < 0 ? Duration(0) : Duration(ms);
}

// The search limits of a `go` command on this board: the clock of the side
// to move, the node, depth and mate limits, the root moves to search, and
// what the options add.
SearchLimits limits_of(const UCIMessage::Go& go, const Board& board, const LoopOptions& options) {
    SearchLimits limits = options.search;
    if (go.time_control) {
        std::visit(
            [&](const auto& control) {
                using T = std::decay_t<decltype(control)>;
                if constexpr (std::is_same_v<T, UCITimeControl::MoveTime>) {
                    limits.time_limit.value = TimeLimit::FixedTime{to_duration(control.time)};
                } else if constexpr (std::is_same_v<T, UCITimeControl::TimeLeft>) {
                    const bool white = board.to_move == Color::White;
                    constexpr std::chrono::milliseconds none{0};
                    const Duration remaining =
                        to_duration((white ? control.white_time : control.black_time).value_or(none));
                    const Duration increment =
                        to_duration((white ? control.white_increment : control.black_increment).value_or(none));
                    if (control.moves_to_go) {
                        limits.time_limit.value =
                            TimeLimit::ClockWithMovesToGo{remaining, increment, *control.moves_to_go};
                    } else {
                        limits.time_limit.value = TimeLimit::Clock{remaining, increment};
                    }
                }
            },
            go.time_control->value);
    }
    if (const auto& control = go.search_control) {
        // A limit given is never read as none: the largest values stand for
        // "no limit", so a limit that large is kept just below them.
        if (control->nodes) {
            limits.max_nodes = std::min(*control->nodes, SearchLimits::NO_NODE_LIMIT - 1);
        }
        if (control->depth) {
            limits.max_depth = static_cast<std::int16_t>(
                std::min<std::uint32_t>(*control->depth, SearchLimits::NO_DEPTH_LIMIT - 1));
        }
        limits.mate = control->mate;
        // Moves that are not legal here are left out.
        for (const UCIMove& move : control->searchmoves) {
            if (const auto legal = board.get_move(move.from, move.to, move.promotion)) {
                limits.search_moves.push_back(legal.move());
            }
        }
    }
    limits.ponder = go.ponder;
    return limits;
}

// Below this depth a subtree is counted in one go; its count takes a few
// milliseconds at most, so a stop is seen within that time.
constexpr std::uint32_t UNINTERRUPTED_PERFT_DEPTH = 4;

// The leaves below the board to the depth, or none once `stopped` says so.
std::optional<std::uint64_t> perft(Board& board, std::uint32_t depth, const std::function<bool()>& stopped) {
    if (depth <= UNINTERRUPTED_PERFT_DEPTH) {
        return quillmere_core::perft::perft(board, depth);
    }
    std::uint64_t total = 0;
    for (const Move move : board.legal_moves()) {
        if (stopped()) {
            return std::nullopt;
        }
        board.push_move_unchecked(move);
        const auto count = perft(board, depth - 1, stopped);
        board.pop_move();
        if (!count) {
            return std::nullopt;
        }
        total += *count;
    }
    return total;
}

// The perft of `go perft N`: each legal move with the leaves below it, in
// the generator's order, a blank line, then the total. `stop` or `quit`
// ends it after the moves counted so far, and the total says it is partial
// ("Nodes searched: 8902 (partial: stopped after 5 of 20 moves)"), so that a
// client waiting for the total gets one and cannot take it for the whole.
void divide(Board& board, std::uint32_t depth, bool chess960, const std::function<bool()>& stopped) {
    std::uint64_t total = 0;
    std::string partial;
    if (depth == 0) {
        total = 1;
    } else {
        const auto moves = board.legal_moves();
        std::size_t counted = 0;
        for (const Move move : moves) {
            board.push_move_unchecked(move);
            const auto count = perft(board, depth - 1, stopped);
            board.pop_move();
            if (!count) {
                partial = " (partial: stopped after " + std::to_string(counted) + " of " +
                          std::to_string(moves.size()) + " moves)";
                break;
            }
            write_line(quillmere_core::board::to_string(move.to_uci(chess960)) + ": " + std::to_string(*count));
            total += *count;
            ++counted;
        }
    }
    write_line("");
    write_line("Nodes searched: " + std::to_string(total) + partial);
}

// The command loop's state: the game board, the engine and the options,
// and whether the last position command was refused (then no search runs
// until a position is set in full).
class CommandLoop {
public:
    CommandLoop(Engine& engine, CommandQueue& queue) : engine_(engine), queue_(queue) {}

    // Handles the queued commands in order until the conversation is over,
    // then waits for every search to report.
    void run() {
        while (const auto item = queue_.pop()) {
            stops_before_ = item->stops_before;
            std::visit([this](const auto& m) { handle(m); }, item->message.value);
        }
        engine_.abort_search();
        engine_.wait_idle();
    }

private:
    void handle(const UCIMessage::Uci&) { answer_uci(); }
    void handle(const UCIMessage::IsReady&) { send(UCIMessage{UCIMessage::ReadyOk{}}); }

    void handle(const UCIMessage::Position& message) {
        const UCIPosition& position = message.position;
        // A line that did not read in full names some other position: it is
        // refused, after what did read (a base and the moves before the word
        // that is not one) is set up as far as it goes.
        if (!message.base_read) {
            refuse(*message.unreadable);
            return;
        }
        if (const auto* fen = std::get_if<UCIPositionBase::Fen>(&position.base.value)) {
            auto parsed = Board::try_parse_fen(fen->fen, options_.chess960);
            if (!parsed) {
                refuse("Could not parse fen: " + fen->fen + " (" + parsed.error().text() + ")");
                return;
            }
            board_ = std::move(parsed).value();
        } else {
            board_ = Board::starting_position();
        }
        refusal_.reset();
        // The moves up to the first one that is not legal are played; the
        // rest cannot follow from a position the GUI did not mean.
        for (const UCIMove& move : position.moves) {
            if (!board_.push_move(move.from, move.to, move.promotion)) {
                refuse("Invalid move received: " + quillmere_core::board::to_string(move));
                return;
            }
        }
        if (message.unreadable) {
            refuse(*message.unreadable);
        }
    }

    // Reports a refused position; searches wait for the next good one.
    void refuse(const std::string& reason) {
        write_error_line(reason);
        refusal_ = reason;
    }

    void handle(const UCIMessage::D&) {
        write_line(quillmere_core::board::to_string(board_));
        write_line("FEN: " + board_.fen());
        write_line(quillmere_core::board::debug_string(board_.zobrist_hash));
    }

    void handle(const UCIMessage::MakeMove& message) {
        UCIMove move;
        if (message.move) {
            move = *message.move;
        } else {
            const auto entry = engine_.get_tt_entry(board_);
            if (!entry || !entry->best_move) {
                write_line("No best move found in TT");
                return;
            }
            move = entry->best_move.move().to_uci(options_.chess960);
            write_line("Using best move from TT: " + quillmere_core::board::to_string(move));
        }
        if (!board_.push_move(move.from, move.to, move.promotion)) {
            write_line("Move " + quillmere_core::board::to_string(move) + " was invalid");
        }
    }

    void handle(const UCIMessage::UndoMove&) {
        const auto undone = board_.pop_move();
        if (undone) {
            write_line("Undid move " + quillmere_core::board::to_string(undone.move().to_uci(options_.chess960)));
        }
    }

    void handle(const UCIMessage::Go& message) {
        for (const std::string& line : message.unreadable) {
            write_error_line(line);
        }
        if (refusal_) {
            // Any move would answer a position other than the GUI's.
            write_error_line("Not searching: the last position was refused (" + *refusal_ + ")");
            write_line("bestmove 0000");
            return;
        }
        if (message.perft) {
            divide(board_, *message.perft, options_.chess960, [this] { return queue_.stopped_since(stops_before_); });
            return;
        }
        SearchLimits limits = limits_of(message, board_, options_);
        // A search that only `stop` ends is analysis: it is not held back.
        if (const auto rating = options_.strength.rating(); rating && !limits.unlimited()) {
            limit_strength(limits, board_, *rating, random_);
        }
        std::optional<std::int32_t> root_material;
        if (options_.show_wdl) {
            root_material = wdl_material(board_);
        }
        const WdlModel& model = engine_.uses_network() ? NETWORK_WDL : HANDWRITTEN_WDL;
        queue_.start_search(board_, limits,
                            std::make_unique<UCIReporter>(options_.ponder, options_.chess960, root_material, model),
                            stops_before_);
    }

    void handle(const UCIMessage::PonderHit&) { engine_.ponderhit(); }

    void handle(const UCIMessage::UCINewGame&) {
        board_ = Board::starting_position();
        refusal_.reset();
        engine_.new_game();
    }

    void handle(const UCIMessage::SetOption& message) {
        const bool chess960 = options_.chess960;
        OptionTarget target{engine_, options_};
        set_option(target, message.name, message.value);
        // Switched off, Chess960 leaves a board that standard chess reads as
        // its own: rights it cannot have would give a castling the text of a
        // king's step.
        if (chess960 && !options_.chess960) {
            board_.keep_standard_castling();
        }
    }

    void handle(const UCIMessage::TTEntry&) {
        // Looked up first, so that the lines of a search it waits for do not
        // come between the two lines.
        const auto entry = engine_.get_tt_entry(board_);
        write_line("TT entry for " + quillmere_core::board::debug_string(board_.zobrist_hash) + ":");
        write_line(entry ? quillmere_engine::transposition_table::to_string(*entry, options_.chess960) : "<none>");
    }

    void handle(const UCIMessage::GetPV&) {
        std::string line = "PV:";
        for (const auto move : engine_.get_pv(board_)) {
            line += ' ';
            line += quillmere_core::board::to_string(move.to_uci(options_.chess960));
        }
        write_line(line);
    }

    void handle(const UCIMessage::Eval&) {
        write_line(quillmere_engine::score::to_string(Engine::debug_eval(board_).score));
        if (engine_.uses_network()) {
            const quillmere_engine::Score score = engine_.network_eval_for_white(board_);
            write_line("NNUE evaluation: " + quillmere_engine::score::to_string(score));
        }
    }

    void handle(const UCIMessage::EvalTable&) {
        std::string text = quillmere_engine::evaluation::to_string(quillmere_engine::evaluation::term_table(board_));
        text.pop_back();
        write_line(text);
    }

    void handle(const UCIMessage::Compiler&) { write_line(build_line()); }

    void handle(const UCIMessage::Bench& message) { write_line(bench_info_line(engine_.bench(message.depth))); }

    // debug and the messages only a GUI receives: nothing to do. `stop` and
    // `quit` never reach here: the reader acts on them.
    template <typename Message>
    void handle(const Message&) {}

    Engine& engine_;
    CommandQueue& queue_;
    Board board_ = Board::starting_position();
    std::optional<std::string> refusal_;
    LoopOptions options_;
    std::uint64_t stops_before_ = 0;
    // The spread of a limited search's node budget.
    std::mt19937_64 random_{std::random_device{}()};
};

struct BenchFigures {
    std::uint64_t ms;
    std::uint64_t nps;
};

// Whole milliseconds and nodes per second. Below one millisecond the
// nanoseconds give the speed, so nothing is divided by zero.
BenchFigures figures_of(const quillmere_engine::BenchResult& result) {
    const auto ns = static_cast<std::uint64_t>(result.time.count());
    const std::uint64_t ms = ns / 1'000'000;
    if (ms != 0) {
        return {ms, result.nodes * 1000 / ms};
    }
    if (ns == 0) {
        return {0, 0};
    }
    return {0, static_cast<std::uint64_t>(static_cast<unsigned __int128>(result.nodes) * 1'000'000'000 / ns)};
}

}  // namespace

UCIInfo UCIReporter::info_line(quillmere_engine::SearchInfo info) const {
    const quillmere_engine::Score score = info.score;
    UCIInfo line = to_uci_info(std::move(info), chess960_);
    if (wdl_material_) {
        line.wdl = wdl_of(score, *wdl_material_, wdl_model_);
    }
    return line;
}

void UCIReporter::receive_search_info(quillmere_engine::SearchInfo info) {
    send(UCIMessage{UCIMessage::Info{info_line(std::move(info))}});
}

void UCIReporter::receive_current_move(std::uint16_t depth, quillmere_engine::Move move, std::uint32_t number) {
    UCIInfo info;
    info.depth = depth;
    info.currmove = move.to_uci(chess960_);
    info.currmovenumber = number;
    send(UCIMessage{UCIMessage::Info{std::move(info)}});
}

void UCIReporter::search_complete(quillmere_engine::SearchResult result) {
    const std::string info = to_string(UCIMessage{UCIMessage::Info{info_line(std::move(result.info))}});
    if (!result.best_move) {
        write_line(info);
        write_error_line("Engine did not return a move!");
        // A GUI waits for a bestmove after every go; the null move tells it
        // there is none.
        write_line("bestmove 0000");
        return;
    }
    std::optional<UCIMove> ponder;
    if (with_ponder_ && result.ponder_move) {
        ponder = result.ponder_move.move().to_uci(chess960_);
    }
    // The final record and the move leave in one write, so that a reader
    // that wakes for the one finds the other with it.
    const UCIMessage best{UCIMessage::BestMove{result.best_move.move().to_uci(chess960_), ponder}};
    write_line(info + '\n' + to_string(best));
}

std::string bench_info_line(const quillmere_engine::BenchResult& result) {
    const BenchFigures f = figures_of(result);
    return "info string nodes " + std::to_string(result.nodes) + " time " + std::to_string(f.ms) + " nps " +
           std::to_string(f.nps);
}

std::string bench_summary_line(const quillmere_engine::BenchResult& result) {
    const BenchFigures f = figures_of(result);
    return std::to_string(result.nodes) + " nodes " + std::to_string(f.nps) + " nps " + std::to_string(f.ms) +
           " time";
}

void main_loop(std::istream& input, Engine& engine) {
    CommandQueue queue(engine);
    CommandLoop loop(engine, queue);
    std::thread handler;
    try {
        handler = std::thread([&loop] {
            quillmere_core::util::set_thread_name("commands");
            quillmere_core::util::request_prompt_wakeups();
            loop.run();
        });
    } catch (const std::system_error& error) {
        quillmere_core::util::fatal(std::string("failed to spawn thread: ") + error.what());
    }
    // `stop` is read on this thread.
    quillmere_core::util::request_prompt_wakeups();
    std::string line;
    while (std::getline(input, line)) {
        quillmere_core::util::log_input_line(line);
        // A line that is not UTF-8 text cannot be a command; a stray byte
        // from a GUI must not end the game, so it is refused like any
        // unparseable line.
        if (!quillmere_core::util::is_valid_utf8(line)) {
            write_error_line("Could not parse UCI message");
            continue;
        }
        const auto message = parse_uci_message(line);
        if (!message) {
            write_error_line("Could not parse UCI message");
        } else if (std::holds_alternative<UCIMessage::Stop>(message->value)) {
            queue.stop();
        } else if (std::holds_alternative<UCIMessage::Quit>(message->value)) {
            break;
        } else {
            queue.push(*message);
        }
    }
    if (input.bad()) {
        quillmere_core::util::fatal("Error reading from stdin: the input stream failed");
    }
    // `quit` and the end of input: every search stops and reports, the
    // commands before the end are handled, then the loop returns.
    queue.close();
    handler.join();
}

}  // namespace quillmere_uci
