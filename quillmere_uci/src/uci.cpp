#include "uci.hpp"

#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>

#include "board/board.hpp"
#include "parsing/utils.hpp"
#include "build_info.hpp"
#include "uci_message.hpp"
#include "util/fatal.hpp"
#include "util/output.hpp"
#include "util/utf8.hpp"

namespace quillmere_uci {

namespace {

using quillmere_core::board::Board;
using quillmere_core::board::Color;
using quillmere_core::util::write_error_line;
using quillmere_core::util::write_line;
using quillmere_engine::Duration;
using quillmere_engine::Engine;
using quillmere_engine::SearchLimits;
using quillmere_engine::TimeLimit;

// The range of the Hash option, in megabytes.
constexpr std::size_t HASH_MIN = 1;
constexpr std::size_t HASH_MAX = 131072;

void send(const UCIMessage& message) { write_line(to_string(message)); }

// The identification reply: name, author, the option declarations, uciok.
void answer_uci() {
    std::string name = "Quillmere (rev ";
    name += build_info::REVISION;
    name += build_info::SUFFIX;
    name += ')';
    send(UCIMessage::id_name(name));
    send(UCIMessage::id_author("Korvald"));
    const UCIOptionConfig options[] = {
        UCIOptionConfig{UCIOptionConfig::Spin{"Hash", 32, HASH_MIN, HASH_MAX}},
        UCIOptionConfig{UCIOptionConfig::Spin{"Threads", 1, 1, 1}},
        UCIOptionConfig{UCIOptionConfig::Check{"UCI_Chess960", false}},
    };
    for (const auto& option : options) {
        send(UCIMessage{UCIMessage::Option{option}});
    }
    send(UCIMessage{UCIMessage::UciOk{}});
}

// A text as a quoted literal: backslashes and double quotes escaped,
// tab, line feed and carriage return as \t, \n, \r, other control
// characters as \u{hex}.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = quillmere_core::util::decode_utf8(text, pos);
        switch (c) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
                    (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                    out += hex;
                } else {
                    out += text.substr(start, pos - start);
                }
        }
    }
    return out + "\"";
}

// Decimal digits with an optional leading "+", fitting a machine word.
std::optional<std::size_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    return parsing::parse_integer<std::uint64_t>(text);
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
// to move, the node and depth limits.
SearchLimits limits_of(const UCIMessage::Go& go, const Board& board) {
    SearchLimits limits;
    if (go.time_control) {
        std::visit(
            [&](const auto& control) {
                using T = std::decay_t<decltype(control)>;
                if constexpr (std::is_same_v<T, UCITimeControl::MoveTime>) {
                    limits.time_limit.value = TimeLimit::FixedTime{to_duration(control.time)};
                } else if constexpr (std::is_same_v<T, UCITimeControl::TimeLeft>) {
                    const bool white = board.to_move == Color::White;
                    constexpr std::chrono::milliseconds none{0};
                    const Duration remaining = to_duration((white ? control.white_time : control.black_time).value_or(none));
                    const Duration increment =
                        to_duration((white ? control.white_increment : control.black_increment).value_or(none));
                    if (control.moves_to_go) {
                        limits.time_limit.value = TimeLimit::ClockWithMovesToGo{remaining, increment, *control.moves_to_go};
                    } else {
                        limits.time_limit.value = TimeLimit::Clock{remaining, increment};
                    }
                }
            },
            go.time_control->value);
    }
    if (go.search_control && go.search_control->nodes) {
        limits.max_nodes = *go.search_control->nodes;
    }
    if (go.search_control && go.search_control->depth) {
        limits.max_depth = static_cast<std::int16_t>(
            std::min<std::uint32_t>(*go.search_control->depth, SearchLimits::NO_DEPTH_LIMIT));
    }
    return limits;
}

// The command loop's state: the game board and the engine.
class CommandLoop {
public:
    explicit CommandLoop(Engine& engine) : engine_(engine) {}

    // Handles one message; false when the conversation is over.
    bool dispatch(const UCIMessage& message) {
        return std::visit([this](const auto& m) { return handle(m); }, message.value);
    }

private:
    bool handle(const UCIMessage::Uci&) {
        answer_uci();
        return true;
    }
    bool handle(const UCIMessage::IsReady&) {
        send(UCIMessage{UCIMessage::ReadyOk{}});
        return true;
    }
    bool handle(const UCIMessage::Quit&) { return false; }

    bool handle(const UCIMessage::Position& message) {
        const UCIPosition& position = message.position;
        if (const auto* fen = std::get_if<UCIPositionBase::Fen>(&position.base.value)) {
            auto parsed = Board::try_parse_fen(fen->fen, chess960_);
            if (!parsed) {
                write_error_line("Could not parse fen: " + fen->fen + " (" + parsed.error().text() + ")");
                return true;
            }
            board_ = std::move(parsed).value();
        } else {
            board_ = Board::starting_position();
        }
        for (const UCIMove& move : position.moves) {
            if (!board_.push_move(move.from, move.to, move.promotion)) {
                write_error_line("Invalid move received: " + quillmere_core::board::to_string(move));
            }
        }
        return true;
    }

    bool handle(const UCIMessage::D&) {
        write_line(quillmere_core::board::to_string(board_));
        write_line("FEN: " + board_.fen());
        write_line(quillmere_core::board::debug_string(board_.zobrist_hash));
        return true;
    }

    bool handle(const UCIMessage::MakeMove& message) {
        UCIMove move;
        if (message.move) {
            move = *message.move;
        } else {
            const auto entry = engine_.get_tt_entry(board_);
            if (!entry || !entry->best_move) {
                write_line("No best move found in TT");
                return true;
            }
            move = entry->best_move.move().to_uci(chess960_);
            write_line("Using best move from TT: " + quillmere_core::board::to_string(move));
        }
        if (!board_.push_move(move.from, move.to, move.promotion)) {
            write_line("Move " + quillmere_core::board::to_string(move) + " was invalid");
        }
        return true;
    }

    bool handle(const UCIMessage::UndoMove&) {
        const auto undone = board_.pop_move();
        if (undone) {
            write_line("Undid move " + quillmere_core::board::to_string(undone.move().to_uci(chess960_)));
        }
        return true;
    }

    bool handle(const UCIMessage::Go& message) {
        engine_.start_search(board_, limits_of(message, board_), std::make_unique<UCIReporter>(chess960_));
        return true;
    }

    bool handle(const UCIMessage::Stop&) {
        engine_.abort_search();
        return true;
    }

    bool handle(const UCIMessage::UCINewGame&) {
        board_ = Board::starting_position();
        engine_.new_game();
        return true;
    }

    bool handle(const UCIMessage::SetOption& message) {
        if (message.name == "UCI_Chess960") {
            set_chess960(message.value);
            return true;
        }
        if (message.name != "Hash") {
            return true;
        }
        if (!message.value) {
            write_error_line("Could not parse None as usize");
            return true;
        }
        const auto megabytes = parse_unsigned(*message.value);
        if (!megabytes) {
            write_error_line("Could not parse Some(" + quoted(*message.value) + ") as usize");
            return true;
        }
        if (*megabytes < HASH_MIN || *megabytes > HASH_MAX) {
            write_error_line("Invalid value for Hash: " + std::to_string(*megabytes) + " (min=1, max=131072)");
            return true;
        }
        if (const auto error = engine_.set_tt_size(*megabytes)) {
            write_error_line(error->text());
        }
        return true;
    }

    bool handle(const UCIMessage::TTEntry&) {
        // Looked up first, so that the lines of a search it waits for do not
        // come between the two lines.
        const auto entry = engine_.get_tt_entry(board_);
        write_line("TT entry for " + quillmere_core::board::debug_string(board_.zobrist_hash) + ":");
        write_line(entry ? quillmere_engine::transposition_table::to_string(*entry, chess960_) : "<none>");
        return true;
    }

    bool handle(const UCIMessage::GetPV&) {
        std::string line = "PV:";
        for (const auto move : engine_.get_pv(board_)) {
            line += ' ';
            line += quillmere_core::board::to_string(move.to_uci(chess960_));
        }
        write_line(line);
        return true;
    }

    bool handle(const UCIMessage::Eval&) {
        write_line(quillmere_engine::score::to_string(Engine::debug_eval(board_).score));
        return true;
    }

    bool handle(const UCIMessage::Bench& message) {
        write_line(bench_info_line(engine_.bench(message.depth)));
        return true;
    }

    // debug, ponderhit and the messages only a GUI receives: nothing to do.
    template <typename Message>
    bool handle(const Message&) {
        return true;
    }

    // UCI_Chess960: FENs are read as Chess960 positions (their castling
    // field may name the rooks' files) and castling is written as the king
    // taking its rook. Moves are read in either spelling whatever the
    // option (Board::get_move), and FENs written in X-FEN, which is plain
    // FEN for standard positions, so nothing else depends on it.
    void set_chess960(const std::optional<std::string>& value) {
        if (!value) {
            write_error_line("Could not parse None as bool");
        } else if (*value == "true" || *value == "false") {
            chess960_ = *value == "true";
        } else {
            write_error_line("Could not parse Some(" + quoted(*value) + ") as bool");
        }
    }

    Engine& engine_;
    Board board_ = Board::starting_position();
    bool chess960_ = false;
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

void UCIReporter::receive_search_info(quillmere_engine::SearchInfo info) {
    send(UCIMessage{UCIMessage::Info{to_uci_info(std::move(info), chess960_)}});
}

void UCIReporter::search_complete(quillmere_engine::SearchResult result) {
    send(UCIMessage{UCIMessage::Info{to_uci_info(std::move(result.info), chess960_)}});
    if (!result.best_move) {
        write_error_line("Engine did not return a move!");
        // A GUI waits for a bestmove after every go; the null move tells it
        // there is none.
        write_line("bestmove 0000");
        return;
    }
    send(UCIMessage{UCIMessage::BestMove{result.best_move.move().to_uci(chess960_), std::nullopt}});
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
    CommandLoop loop(engine);
    std::string line;
    while (true) {
        if (!std::getline(input, line)) {
            if (input.bad()) {
                quillmere_core::util::fatal("Error reading from stdin: the input stream failed");
            }
            return;  // end of input counts as quit
        }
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
            continue;
        }
        if (!loop.dispatch(*message)) {
            return;
        }
    }
}

}  // namespace quillmere_uci
