// read_input: the prompt, one edited line, its conversion, and the redo of an
// answer that cannot be taken.
#include "console/line_input.h"

#include "console/console.h"
#include "console/convert.h"
#include "console/line_editor.h"
#include "console/output.h"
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
// the line's end; gives it in `answer`.
void ask(Console& con, std::string_view prompt, std::uint8_t flags, AnswerKind kind, Answer& answer) {
  std::string line;
  for (;;) {
    write_text(con, prompt);
    if (!(flags & kNoQuestionMark)) write_text(con, kQuestionMark);
    edit_line(con, line);
    if (!(flags & kNoLineEnd)) end_answer_line(con);

    // A refused conversion is not a failure of the run: its message is
    // shown and the answer asked again.
    ConversionResult converted = convert_answer_code(line, 0, kind);
    if (converted.error == ErrorCode::kNone && converted.answer.separator == line.size()) {
      refresh_screen(con);
      answer = std::move(converted.answer);
      return;
    }
    if (converted.error != ErrorCode::kNone) {
      new_line(con);
      write_text(con, message_text(converted.error));
    }
    new_line(con);
    write_text(con, message_text(TextId::kRedo));
    new_line(con);
  }
}

}  // namespace

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::int16_t& dest) {
  Answer answer;
  ask(con, prompt, flags, AnswerKind::kInteger, answer);
  dest = answer.integer;
}

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::string& dest) {
  Answer answer;
  ask(con, prompt, flags, AnswerKind::kText, answer);
  dest = std::move(answer.text);
}

}  // namespace teinvox
