// read_input: the prompt, one edited line, its conversion, and the redo of an
// answer that cannot be taken.
#include <optional>

#include "console/console.h"
#include "console/convert.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

constexpr std::string_view kQuestionMark = "? ";

// The line end after the answer. When only standard output is redirected,
// it goes there, and a second one moves the screen cursor; that one is
// bookkeeping of the screen alone, so the printer echo does not get it.
void end_answer_line(Console& con) {
  new_line(con);
  if (con.rt.stdout_redirected && !con.rt.stdin_redirected) model_new_line(con.screen);
}

// Asks until an answer converts to exactly one value of the kind, ending at
// the line's end; returns it.
Answer ask(Console& con, std::string_view prompt, std::uint8_t flags, AnswerKind kind) {
  Runtime& rt = con.rt;
  for (;;) {
    write_text(con, prompt);
    if (!(flags & kNoQuestionMark)) write_text(con, kQuestionMark);
    const std::string line = edit_line(con);
    if (!(flags & kNoLineEnd)) end_answer_line(con);

    std::optional<Answer> answer;
    std::optional<ErrorCode> failure;
    rt.conversion_hook = true;
    try {
      answer = convert_answer(rt, line, 0, kind);
    } catch (const ConversionFailure& f) {
      failure = f.code;
    }
    rt.conversion_hook = false;

    if (answer && answer->separator == line.size()) {
      refresh_screen(con);
      return std::move(*answer);
    }
    if (failure) {
      new_line(con);
      write_text(con, message_text(*failure));
    }
    new_line(con);
    write_text(con, message_text(TextId::kRedo));
    new_line(con);
  }
}

}  // namespace

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::int16_t& dest) {
  dest = ask(con, prompt, flags, AnswerKind::kInteger).integer;
}

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::string& dest) {
  dest = std::move(ask(con, prompt, flags, AnswerKind::kText).text);
}

}  // namespace teinvox
