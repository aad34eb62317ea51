#include "uci.hpp"

#include <string>
#include <type_traits>
#include <variant>

#include "board/board.hpp"
#include "build_info.hpp"
#include "evaluation/evaluation.hpp"
#include "uci_message.hpp"
#include "util/fatal.hpp"
#include "util/output.hpp"
#include "util/utf8.hpp"

namespace quillmere_uci {

namespace {

using quillmere_core::board::Board;
using quillmere_core::util::write_error_line;
using quillmere_core::util::write_line;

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
        UCIOptionConfig{UCIOptionConfig::Spin{"Hash", 32, 1, 131072}},
        UCIOptionConfig{UCIOptionConfig::Spin{"Threads", 1, 1, 1}},
    };
    for (const auto& option : options) {
        send(UCIMessage{UCIMessage::Option{option}});
    }
    send(UCIMessage{UCIMessage::UciOk{}});
}

// The command loop's state: the game board.
class CommandLoop {
public:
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
            auto parsed = Board::try_parse_fen(fen->fen);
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
        if (!message.move) {
            // No search has stored a move for this position yet.
            write_line("No best move found in TT");
            return true;
        }
        const UCIMove& move = *message.move;
        if (!board_.push_move(move.from, move.to, move.promotion)) {
            write_line("Move " + quillmere_core::board::to_string(move) + " was invalid");
        }
        return true;
    }

    bool handle(const UCIMessage::UndoMove&) {
        const auto undone = board_.pop_move();
        if (undone) {
            write_line("Undid move " + quillmere_core::board::to_string(undone.move().to_uci()));
        }
        return true;
    }

    bool handle(const UCIMessage::Eval&) {
        write_line(quillmere_engine::score::to_string(quillmere_engine::evaluation::evaluate_for_white(board_)));
        return true;
    }

    // debug, ponderhit, the messages only a GUI receives, and the commands
    // that need the search engine: nothing to do here.
    template <typename Message>
    bool handle(const Message&) {
        return true;
    }

    Board board_ = Board::starting_position();
};

}  // namespace

void main_loop(std::istream& input) {
    CommandLoop loop;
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
