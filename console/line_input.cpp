// read_input: the prompt, one edited line, its conversion, and the redo of an
// answer that cannot be taken.
#include "console/line_input.h"

#include "console/console_services.h"
#include "console/convert.h"
#include "console/line_editor.h"
#include "console/output.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

constexpr std::string_view kQuestionMark = "? ";

// The line end after the answer. When only standard output is redirected,
// it goes there, and a second one moves the screen cursor; that one is
// bookkeeping of the screen alone, so the printer echo does not get it. A
// terminal in its own line mode has shown the line end already.
void end_answer_line(Console& con) {
  if (con.rt.answers_echoed) {
    con.stream_column = 1;  // the terminal has ended the line itself
    return;
  }
  output_new_line(con);
  if (con.rt.stdout_redirected && !con.rt.stdin_redirected) model_new_line(con.screen);
}

// What became of one answer: taken, or refused with the error to show
// (none: the answer is only asked again).
struct Outcome {
  bool taken;
  ErrorCode error;
};

// Asks until `take` takes an answer: one that converts to exactly one value
// of its kind, ending at the line's end.
template <class Take>
void ask(Console& con, std::string_view prompt, std::uint8_t flags, Take take) {
  std::string line;
  for (;;) {
    output_text(con, prompt);
    if (!(flags & kNoQuestionMark)) output_text(con, kQuestionMark);
    edit_line(con, line);
    if (!(flags & kNoLineEnd)) end_answer_line(con);

    // A refused conversion is not a failure of the run: its message is
    // shown and the answer asked again.
    const Outcome outcome = take(std::string_view(line));
    if (outcome.taken) {
      refresh_screen(con);
      return;
    }
    if (outcome.error != ErrorCode::kNone) {
      output_new_line(con);
      output_text(con, message_text(outcome.error));
    }
    output_new_line(con);
    output_text(con, message_text(TextId::kRedo));
    output_new_line(con);
  }
}

}  // namespace

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::int16_t& dest) {
  ask(con, prompt, flags, [&dest](std::string_view line) {
    const IntegerConversion converted = convert_integer_code(line, 0);
    if (converted.error != ErrorCode::kNone || converted.separator != line.size())
      return Outcome{false, converted.error};
    dest = converted.integer;
    return Outcome{true, ErrorCode::kNone};
  });
}

void read_input(Console& con, std::string_view prompt, std::uint8_t flags, std::string& dest) {
  ask(con, prompt, flags, [&dest](std::string_view line) {
    ConversionResult converted = convert_answer_code(line, 0, AnswerKind::kText);
    if (converted.error != ErrorCode::kNone || converted.answer.separator != line.size())
      return Outcome{false, converted.error};
    dest = std::move(converted.answer.text);
    return Outcome{true, ErrorCode::kNone};
  });
}

}  // namespace teinvox
