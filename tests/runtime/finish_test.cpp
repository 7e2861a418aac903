// The finish of a run: the services' part, key wait, exit codes, start-up
// and its refusals.
#include <csignal>
#include <stdexcept>

#include "runtime_fixture.h"

namespace teinvox::testing {
namespace {

const std::string kReport76 =
    "Chemin d'acc\x8A" "s introuvable dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:0019";
const std::string kKeyWait = "Appuyez sur une touche pour retourner au syst\x8A" "me";

// Console and files write into one log, so a test sees the order of calls across both: "L" is a
// line end, "T:" a text, and the rest name the call. Two keyboard batches are ready, an action
// that logs "key" when it is reached and the "x" that ends a key wait.
struct CallOrder : RunFixture {
  std::vector<std::string> log;
  CallOrder() {
    rt.module.lines = {{0x0010, 1}};
    rt.place = 0x0014;
    console.log = &log;
    files.log = &log;
    attach_console();
    fh.keyboard.feed_action([this] { log.push_back("key"); });
    fh.keyboard.feed_text("x");
  }
};

// The files are closed before the key wait, so a prompt left standing keeps no file open, and the
// console is given back last, since the prompt still needs it.
TEST_F(CallOrder, RaiseErrorAbandonsReportsClosesWaitsAndGivesBack) {
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kPathNotFound); }), 76);
  std::vector<std::string> want = {"abandon", "L", "T:" + kReport76, "L", "close",
                                   "L", "T:" + kKeyWait, "key", "L", "give"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(fh.streams.out, "");
  EXPECT_GE(fh.process.slept_ms, 1);
  EXPECT_LE(fh.process.slept_ms, 100);
}

TEST_F(CallOrder, EndProgramClosesAndGivesBackWithoutWaitOrText) {
  EXPECT_EQ(exit_of(rt, [&] { end_program(rt); }), 0);
  std::vector<std::string> want = {"close", "give"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(fh.keyboard.batches_left(), 2u);
}

TEST_F(CallOrder, ABodyThatReturnsClosesAndGivesBackWithoutWaitOrText) {
  EXPECT_EQ(run_to_end(rt, [] {}), 0);
  std::vector<std::string> want = {"close", "give"};
  EXPECT_EQ(log, want);
}

TEST_F(RunFixture, KeyWaitOnlyWhenBothStreamsAreTheConsole) {
  struct Case {
    bool in_console, out_console, waits;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
  for (const Case& c : cases) {
    // A fresh host and runtime for each case, with the console flags set before start_program,
    // which turns them into stdin_redirected and stdout_redirected.
    FakeHost host;
    Runtime run;
    run.host = host.host();
    host.streams.in_console = c.in_console;
    host.streams.out_console = c.out_console;
    host.keyboard.feed_text("k");
    start_program(run);
    EXPECT_EQ(exit_of(run, [&] { raise_error(run, ErrorCode::kFileNotFound); }), 53);
    bool prompted = host.streams.out.find(kKeyWait) != std::string::npos;
    EXPECT_EQ(prompted, c.waits) << c.in_console << c.out_console;
    EXPECT_EQ(host.keyboard.batches_left(), c.waits ? 0u : 1u) << c.in_console << c.out_console;
  }
}

// Seven batches are fed and one may remain. The typeahead, the two watched keys, the "p" that ends
// the pause and the bare modifier and lock keys pass without ending the wait; "q" ends it and "r"
// stays unread. The output is compared whole, so a *Rupture* from the Ctrl+Break would fail the
// test.
TEST_F(RunFixture, KeyWaitDiscardsTypeaheadAndIgnoresBreakPauseAndModifierKeys) {
  install_break_keys(rt);
  fh.keyboard.feed_text("typed ahead");  // arrives before the prompt's pause ends
  fh.process.on_sleep = [this] {
    fh.process.on_sleep = nullptr;
    fh.keyboard.arrive();
  };
  fh.keyboard.feed({special_key(Key::Special::kCtrlBreak)});
  fh.keyboard.feed({special_key(Key::Special::kCtrlNumLock)});
  fh.keyboard.feed_text("p");  // ends the pause, discarded
  fh.keyboard.feed({special_key(Key::Special::kModifierOnly), special_key(Key::Special::kLockKey)});
  fh.keyboard.feed_text("q");  // ends the wait
  fh.keyboard.feed_text("r");
  wait_key_before_exit(rt);
  EXPECT_EQ(fh.keyboard.batches_left(), 1u);
  EXPECT_EQ(fh.streams.out, "\r\n" + kKeyWait + "\r\n");
}

TEST_F(RunFixture, KeyWaitEndsOnAKeyTheWatcherPassesOn) {
  // Ctrl+Print Screen switches the echo and still reaches the keyboard, so it
  // is the key awaited; so is Ctrl+Alt+Break, which the watcher leaves alone.
  for (Key k : {special_key(Key::Special::kCtrlPrtSc), special_key(Key::Special::kCtrlBreak, true)}) {
    FakeHost host;
    Runtime run;
    run.host = host.host();
    install_break_keys(run);
    host.keyboard.feed({k});
    host.keyboard.feed_text("z");
    wait_key_before_exit(run);
    EXPECT_EQ(host.keyboard.batches_left(), 1u) << static_cast<int>(k.special);
  }
}

TEST_F(RunFixture, BreakWritesRuptureAtTheCursorThenTheKeyWait) {
  attach_console();
  screen = "12";  // typed so far
  fh.keyboard.feed_text("x");
  // 130 is 128 + 2, the shell's code for an end by SIGINT.
  EXPECT_EQ(exit_of(rt, [&] { perform_break(rt); }), 130);
  EXPECT_EQ(screen, "12*Rupture*\n" + kKeyWait + "\n");
}

// The disk error arises inside the finish of the first error, so the files are closed a second
// time, now with success. The later error gives the exit code, 61 in place of 76, and both reports
// stand above a single prompt.
TEST_F(RunFixture, FailureWhileClosingIsReportedBelowAndTheKeyWaitComesOnce) {
  attach_console();
  files.on_close_all = [&] {
    if (files.closes == 1) raise_error(rt, ErrorCode::kDiskFull);  // the last buffer hits a full disk
  };
  rt.module.lines = {{0x0010, 1}};
  rt.place = 0x0014;
  fh.keyboard.feed_text("x");
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kPathNotFound); }), 61);
  EXPECT_EQ(files.closes, 2);
  EXPECT_EQ(screen, "\n" + kReport76 + "\n\nDisque satur\x82 dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:0019\n\n" +
                        kKeyWait + "\n");
}

// Every closing raises again from within the finish, so the finish must give up after some tries.
// The bound of 20 leaves their number open; the exit code is the error's 61, not the 0 of
// end_program.
TEST_F(RunFixture, AClosingThatAlwaysFailsStillEnds) {
  redirect_stdout();
  files.on_close_all = [&] { raise_error(rt, ErrorCode::kDiskFull); };
  EXPECT_EQ(exit_of(rt, [&] { end_program(rt); }), 61);
  EXPECT_LT(files.closes, 20);
}

// A body that returns ends at the boundary without a throw, as end_program
// would: the files closed, and a failure of the closing reported.
TEST_F(RunFixture, ABodyThatReturnsEndsAsEndProgramDoes) {
  redirect_stdout();
  files.on_close_all = [&] {
    if (files.closes == 1) raise_error(rt, ErrorCode::kDiskFull);
  };
  EXPECT_EQ(run_to_end(rt, [] {}), 61);
  EXPECT_EQ(files.closes, 2);
}

// Error numbers that fit a byte are the exit code themselves. The internal codes do not fit:
// 0x9007 cut to its low byte would look like error 7, so these end with 255. A signal gives 128
// plus its number, which for SIGTERM, 15, is 143 and for SIGHUP, 1, is 129.
TEST_F(RunFixture, ExitCodes) {
  struct Case {
    const char* what;
    std::function<void(Runtime&)> end;
    int code;
  } cases[] = {
      {"end_program", [](Runtime& r) { end_program(r); }, 0},
      {"break", [](Runtime& r) { perform_break(r); }, 130},
      {"numbered error", [](Runtime& r) { raise_error(r, ErrorCode::kPathNotFound); }, 76},
      {"error 1", [](Runtime& r) { raise_error(r, numbered_error(1)); }, 1},
      {"error 255", [](Runtime& r) { raise_error(r, ErrorCode::kUnprintable); }, 255},
      {"internal 0x9000", [](Runtime& r) { raise_error(r, ErrorCode::kStringSpaceCorrupt); }, 255},
      {"internal 0x9007", [](Runtime& r) { raise_error(r, ErrorCode::kStackOverflow); }, 255},
      {"refusal", [](Runtime& r) { raise_error(r, ErrorCode::kMemoryChainDamaged); }, 255},
      {"R6002", [](Runtime& r) { lowest_layer_fault(r, LowestLayerFault::kR6002); }, 255},
      {"SIGTERM", [](Runtime& r) { end_by_signal(r, SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](Runtime& r) { end_by_signal(r, SIGHUP); }, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.detach_terminal();
    Runtime run;
    run.host = host.host();
    start_program(run);
    EXPECT_EQ(exit_of(run, [&] { c.end(run); }), c.code) << c.what;
  }
}

TEST_F(RunFixture, LowestLayerFaultBytes) {
  redirect_stdout();
  EXPECT_EQ(exit_of(rt, [&] { lowest_layer_fault(rt, LowestLayerFault::kR6002); }), 255);
  // The literal is split after \x82 because c is a hex digit and would be taken into the escape.
  // The stream gets the code page 850 bytes unchanged, with CR LF line ends.
  EXPECT_EQ(fh.streams.out, "\r\nerreur d'ex\x82" "cution R6002\r\n- virgule flottante non charg\x82" "e\r\n");
  fh.streams.out.clear();
  EXPECT_EQ(exit_of(rt, [&] { lowest_layer_fault(rt, LowestLayerFault::kR6003); }), 255);
  EXPECT_EQ(fh.streams.out, "\r\nerreur d'ex\x82" "cution R6003\r\n- entier divis\x82 par 0\r\n");
}

TEST_F(RunFixture, SigtermEndsLikeTheBreakWithoutKeyWait) {
  attach_console();
  start_program(rt);
  fh.keyboard.feed_text("x");  // must stay unread: no key wait
  // What the arrival of a signal leaves behind: its number, and the flag that an event waits.
  // begin_statement finds them and ends the run from there, not at the moment of the signal.
  rt.brk.terminate_signal = SIGTERM;
  rt.brk.event_waiting = true;
  EXPECT_EQ(exit_of(rt, [&] { begin_statement(rt, 0x40); }), 128 + SIGTERM);
  EXPECT_EQ(files.closes, 1);
  EXPECT_TRUE(console.given_back);
  EXPECT_EQ(fh.keyboard.batches_left(), 1u);
  // The row is ended: the shell's prompt comes on a row of its own.
  EXPECT_EQ(screen, "*Rupture*\n");
  EXPECT_EQ(fh.display.gone, 0);
}

TEST_F(RunFixture, SigtermDuringTheKeyWaitEndsItsRow) {
  attach_console();
  start_program(rt);
  // Only the number is set, not event_waiting, so the key wait has to notice terminate_signal
  // without that flag. The signal's code then replaces the 76 of the error.
  fh.keyboard.feed_action([&] { rt.brk.terminate_signal = SIGTERM; });
  rt.place = 0x100;
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kPathNotFound); }), 128 + SIGTERM);
  const std::string prompt = "Appuyez sur une touche pour retourner au syst\x8Ame";
  ASSERT_GE(screen.size(), prompt.size() + 1);
  EXPECT_EQ(screen.substr(screen.size() - prompt.size() - 2), "\n" + prompt + "\n");
}

// With the terminal gone a text would reach nobody, but the files are still closed and the exit
// code still names the signal. Both outputs are checked, as a text kept from the screen could go
// out on the stream instead.
TEST_F(RunFixture, SighupWritesNothingToTheGoneTerminal) {
  attach_console();
  start_program(rt);
  rt.brk.terminate_signal = SIGHUP;
  rt.brk.event_waiting = true;
  EXPECT_EQ(exit_of(rt, [&] { poll_break(rt); }), 128 + SIGHUP);
  EXPECT_EQ(files.closes, 1);
  EXPECT_EQ(screen, "");
  EXPECT_EQ(fh.streams.out, "");
  EXPECT_EQ(fh.display.gone, 1);
}

// kill -HUP with the terminal still open: the end of SIGTERM, row ended,
// in the poll of a statement and in the key wait after an error.
TEST_F(RunFixture, SighupWithTheTerminalStillThereEndsItsRowAsSigtermDoes) {
  attach_console();
  fh.display.still_there = true;
  start_program(rt);
  rt.brk.terminate_signal = SIGHUP;
  rt.brk.event_waiting = true;
  EXPECT_EQ(exit_of(rt, [&] { poll_break(rt); }), 128 + SIGHUP);
  EXPECT_EQ(files.closes, 1);
  EXPECT_TRUE(console.given_back);
  EXPECT_EQ(screen, "*Rupture*\n");
  EXPECT_EQ(fh.display.gone, 1);
}

TEST_F(RunFixture, SighupWithTheTerminalStillThereDuringTheKeyWaitEndsItsRow) {
  attach_console();
  fh.display.still_there = true;
  start_program(rt);
  fh.keyboard.feed_action([&] { rt.brk.terminate_signal = SIGHUP; });
  rt.place = 0x100;
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kPathNotFound); }), 128 + SIGHUP);
  const std::string prompt = "Appuyez sur une touche pour retourner au syst\x8Ame";
  ASSERT_GE(screen.size(), prompt.size() + 1);
  EXPECT_EQ(screen.substr(screen.size() - prompt.size() - 2), "\n" + prompt + "\n");
}

TEST_F(RunFixture, SignalDuringTheKeyWaitEndsIt) {
  // Batches are taken in order: the action sets the signal while the wait is running, and the "x"
  // behind it must stay unread, which shows that the signal and not a key ended the wait.
  fh.keyboard.feed_action([this] {
    rt.brk.terminate_signal = SIGTERM;
    rt.brk.event_waiting = true;
  });
  fh.keyboard.feed_text("x");
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kFileNotFound); }), 128 + SIGTERM);
  EXPECT_EQ(fh.keyboard.batches_left(), 1u);
}

TEST_F(RunFixture, BreakDuringTheReportDoesNotCutIt) {
  // A signal interrupting a write of the report lets the poll run: the
  // break it finds must not turn the error into a break.
  redirect_stdout();
  attach_console();  // its line end runs after the CR LF has gone to the stream
  bool polled = false;
  // The break is set and polled from within the report's line end, as an interrupted write would
  // do it. The poll must return here; were it to end the run as a break, the code would be 130
  // instead of 61.
  console.on_line_end = [&] {
    rt.brk.break_signals = 1;
    rt.brk.event_waiting = true;
    poll_break(rt);
    polled = true;
  };
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kDiskFull); }), 61);
  // Without this check the test would also pass if the line end had never been called.
  EXPECT_TRUE(polled);
  EXPECT_EQ(fh.streams.out.find("*Rupture*"), std::string::npos) << fh.streams.out;
}

// raise_error only throws. The report, the abandoning of the files and the setting of error_code
// are left to the boundary, so a handler in between can take the error and find the runtime as it
// was.
TEST_F(RunFixture, RaisedErrorCaughtBeforeTheBoundaryNeitherReportsNorFinishes) {
  try {
    raise_error(rt, ErrorCode::kOverflow);
    ADD_FAILURE() << "raise_error returned";
  } catch (const RaisedError& f) {
    EXPECT_EQ(f.code, ErrorCode::kOverflow);
  }
  EXPECT_EQ(files.abandoned, 0);
  EXPECT_EQ(rt.error_code, ErrorCode::kNone);
  EXPECT_EQ(fh.streams.out, "");
}

TEST_F(RunFixture, StartProgramStartsTheConsoleAndTheBreakKeysAndFindsTheConsoleFlags) {
  std::vector<std::string> log;
  attach_console();
  // Captures two facts at the moment the console starts: stdout_redirected is already set, logged
  // as "console:1", and no watcher is installed yet. Checks made after start_program could not
  // show that order.
  console.on_start = [&] {
    log.push_back("console:" + std::to_string(rt.stdout_redirected));
    EXPECT_EQ(fh.keyboard.watcher(), nullptr) << "the break keys come after the console";
  };
  fh.streams.out_console = false;
  start_program(rt);
  EXPECT_EQ(log, (std::vector<std::string>{"console:1"}));
  EXPECT_NE(fh.keyboard.watcher(), nullptr) << "the break keys are installed";
  EXPECT_TRUE(rt.stdout_redirected);
  EXPECT_FALSE(rt.stdin_redirected);
  EXPECT_EQ(rt.phase, RunPhase::kRunning);
  EXPECT_EQ(fh.streams.out, "");
}

TEST_F(RunFixture, ConsoleStartupFailureIsTheInitialisationRefusal) {
  // A console start-up that refuses (raise_error) or fails otherwise: the
  // console is not used for the refusal, which goes out as plain text, on
  // the terminal when standard output is the console, else on the stream.
  struct Case {
    const char* what;
    std::function<void(Runtime&)> start;
    bool out_console;
  } cases[] = {
      {"exception", [](Runtime&) { throw std::runtime_error("terminal too small"); }, true},
      {"raised error", [](Runtime& r) { raise_error(r, ErrorCode::kOutOfMemory); }, true},
      {"raised error, redirected", [](Runtime& r) { raise_error(r, ErrorCode::kOutOfMemory); }, false},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.streams.out_console = c.out_console;
    Runtime run;
    run.host = host.host();
    FakeRunConsole con;
    FakeRunFiles fs;
    run.console = &con;
    run.files = &fs;
    // The failure comes from inside the console's own start. The finish must then leave the
    // console alone though run.console still points to it, hence the checks that its screen and
    // refresh count are untouched.
    con.on_start = [&run, &c] { c.start(run); };
    host.keyboard.feed_text("x");
    // The refusal's 255 replaces the code of the error raised, and an exception that is no
    // RaisedError ends the same way.
    EXPECT_EQ(exit_of(run, [&] { start_program(run); }), 255) << c.what;
    const std::string refusal = "\r\nErreur durant l'initialisation de l'ex\x82" "cution\r\n";
    EXPECT_EQ(c.out_console ? host.display.text : host.streams.out, refusal) << c.what;
    EXPECT_EQ(c.out_console ? host.streams.out : host.display.text, "") << c.what;
    EXPECT_EQ(con.screen, "") << c.what << ": written through a refused console";
    EXPECT_EQ(con.refreshes, 0) << c.what;
    EXPECT_EQ(host.display.refreshes, 0) << c.what;
    EXPECT_EQ(fs.closes, 1) << c.what;
    EXPECT_FALSE(con.given_back) << c.what;
    EXPECT_EQ(host.keyboard.watcher(), nullptr) << c.what << ": break keys installed";
    EXPECT_EQ(host.keyboard.batches_left(), 1u) << c.what << ": no key wait";
  }
}

// Leading blanks are dropped and the rest is written with a line end. A value that is empty or all
// blanks still gives the bare line end; only an unset variable gives nothing.
TEST_F(RunFixture, No87TextAfterLeadingBlanks) {
  struct Case {
    const char* value;
    std::string out;
  } cases[] = {{"  pas de coprocesseur", "pas de coprocesseur\r\n"}, {"", "\r\n"}, {"   ", "\r\n"}};
  for (const Case& c : cases) {
    FakeHost host;
    host.streams.out_console = false;
    host.process.env["NO87"] = c.value;
    Runtime run;
    run.host = host.host();
    start_program(run);
    EXPECT_EQ(host.streams.out, c.out) << '"' << c.value << '"';
  }
  // Unset: nothing at all; on the console: through the screen model.
  start_program(rt);
  EXPECT_EQ(fh.streams.out, "");
  fh.process.env["NO87"] = " x";
  attach_console();
  start_program(rt);
  EXPECT_EQ(screen, "x\n");
  EXPECT_EQ(fh.streams.out, "");
}

}  // namespace
}  // namespace teinvox::testing
