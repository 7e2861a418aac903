// The key watcher, the statement poll, the pause and the break.
#include "runtime/break_keys.h"

#include <csignal>

#include "runtime/keys.h"
#include "runtime_fixture.h"

namespace teinvox::testing {
namespace {

using S = Key::Special;

struct BreakKeys : RunFixture {
  BreakKeys() {
    attach_console();
    start_program(rt);
  }
  // Lets the next scripted batch reach the watcher, as if typed now.
  void deliver() { fh.keyboard.arrive(); }
  // Takes the keys out of the queue as it lists them, so a later call shows only what arrived
  // since.
  std::vector<Key> queued() {
    std::vector<Key> keys;
    while (auto k = fh.keyboard.take_key()) keys.push_back(*k);
    return keys;
  }
};

// With event_waiting unset, begin_statement records the place and leaves the keyboard alone: the
// fed batch must still be there afterwards.
TEST_F(BreakKeys, NoEventIsTheFastPath) {
  fh.keyboard.feed_text("a");  // not awaited, not read
  begin_statement(rt, 0x0123);
  EXPECT_EQ(rt.place, 0x0123);
  EXPECT_EQ(fh.keyboard.batches_left(), 1u);
  EXPECT_FALSE(fh.keyboard.key_waiting());
  EXPECT_EQ(screen, "");
}

// on_key returns true when the key goes on to the program and false when the watcher keeps it.
// Ctrl+Print Screen does both, raising an event and passing through, while holding Alt turns
// Ctrl+Break and Ctrl+Num Lock into ordinary passed keys.
TEST_F(BreakKeys, WatcherActsOnItsKeysAndPassesTheRest) {
  struct Case {
    const char* what;
    Key key;
    bool passed;
    std::vector<BreakEvent> events;
  } cases[] = {
      {"Ctrl+Break", special_key(S::kCtrlBreak), false, {BreakEvent::kBreak}},
      {"Ctrl+Alt+Break", special_key(S::kCtrlBreak, true), true, {}},
      {"Ctrl+Num Lock", special_key(S::kCtrlNumLock), false, {BreakEvent::kPause}},
      {"Ctrl+Alt+Num Lock", special_key(S::kCtrlNumLock, true), true, {}},
      {"Ctrl+Print Screen", special_key(S::kCtrlPrtSc), true, {BreakEvent::kPrinterEcho}},
      {"letter", key_char('a'), true, {}},
      {"Insert", key_scan(scan::kIns), true, {}},
      {"Shift", special_key(S::kModifierOnly), true, {}},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, since on_key adds to the events and would carry them into the
    // next one.
    BreakState s;
    EXPECT_EQ(s.watcher.on_key(c.key), c.passed) << c.what;
    EXPECT_EQ(s.events, c.events) << c.what;
    EXPECT_EQ(s.event_waiting.load(), !c.events.empty()) << c.what;
  }
}

// Ctrl+Num Lock opens the pause but cannot close it. Shift or Ctrl alone is still passed to the
// program; the other keys here are swallowed, whether they end the pause or not.
TEST_F(BreakKeys, WatcherWhilePaused) {
  struct Case {
    const char* what;
    Key key;
    bool passed;
    bool ends_pause;
  } cases[] = {
      {"Shift or Ctrl alone", special_key(S::kModifierOnly), true, false},
      {"Alt alone", special_key(S::kModifierOnly, true), false, false},
      {"lock key", special_key(S::kLockKey), false, false},
      {"Insert", key_scan(scan::kIns), false, false},
      {"Ctrl+Num Lock again", special_key(S::kCtrlNumLock), false, false},
      {"letter", key_char('a'), false, true},
      {"Enter", key_char(13), false, true},
      {"F1", key_scan(scan::kF1), false, true},
      {"Delete", key_scan(scan::kDel), false, true},
      {"Ctrl+Print Screen", special_key(S::kCtrlPrtSc), false, true},
      {"Ctrl+Break", special_key(S::kCtrlBreak), false, true},
  };
  for (const Case& c : cases) {
    BreakState s;
    s.watcher.on_key(special_key(S::kCtrlNumLock));
    EXPECT_EQ(s.watcher.on_key(c.key), c.passed) << c.what;
    // The start and the end of a pause are both reported as kPause, so two in a row mean that it
    // is over. watcher_paused follows at once, before any statement has looked at the events.
    std::vector<BreakEvent> want = {BreakEvent::kPause};
    if (c.ends_pause) want.push_back(BreakEvent::kPause);  // no break event, ever
    EXPECT_EQ(s.events, want) << c.what;
    EXPECT_EQ(s.watcher_paused, !c.ends_pause) << c.what;
  }
}

TEST_F(BreakKeys, BreakFromAStatement) {
  fh.keyboard.feed({special_key(S::kCtrlBreak)});
  deliver();
  screen = "abc";
  // Fed after deliver(), so it stays scripted until the closing message waits for a key. The exit
  // code 130 is 128 + 2, the shell convention for SIGINT.
  fh.keyboard.feed_text("x");  // for the key wait
  EXPECT_EQ(exit_of(rt, [&] { begin_statement(rt, 0x50); }), 130);
  EXPECT_EQ(screen, "abc*Rupture*\nAppuyez sur une touche pour retourner au syst\x8A" "me\n");
  EXPECT_EQ(rt.error_code, ErrorCode::kBreak);
  EXPECT_EQ(fh.keyboard.watcher(), nullptr) << "the give-back removes the watcher";
}

// A keyboard whose keys reach the watcher only when it is read, as on a
// terminal that flags arriving input without reading it.
struct UnreadKeyboard : FakeKeyboard {
  bool key_waiting() override {
    // Asking whether a key waits is what brings in the next batch, one for each call, and only
    // then does the watcher see it.
    if (batches_left() > 0) arrive();
    return FakeKeyboard::key_waiting();
  }
};

// Built on RunFixture because the BreakKeys constructor starts the program before a test could
// exchange the keyboard.
TEST_F(RunFixture, KeysNotYetReadAreTakenAtTheFlaggedStatement) {
  UnreadKeyboard kb;
  rt.host.keyboard = &kb;
  attach_console();
  start_program(rt);
  kb.feed({special_key(S::kCtrlBreak)});
  kb.feed_text("x");
  // The flag is up while no event is recorded yet, so begin_statement has to ask the keyboard
  // before it can find the break.
  rt.brk.event_waiting = true;  // input arrived while the statements ran
  EXPECT_EQ(exit_of(rt, [&] { begin_statement(rt, 0x50); }), 130);
  // rfind from position 0 matches only at the start, so this says that the screen begins with the
  // message.
  EXPECT_EQ(screen.rfind("*Rupture*", 0), 0u);
}

TEST_F(BreakKeys, BreakFromTheLineEditorsKeyWait) {
  // 1 and 2 pass the watcher and are queued around the break. Left there, 1 would answer the
  // closing key wait and x would remain unread.
  fh.keyboard.feed({key_char('1'), special_key(S::kCtrlBreak), key_char('2')});
  deliver();
  fh.keyboard.feed_text("x");
  EXPECT_EQ(exit_of(rt, [&] { poll_break(rt); }), 130);
  EXPECT_NE(screen.find("*Rupture*"), std::string::npos);
  EXPECT_EQ(fh.keyboard.batches_left(), 0u) << "the typed-ahead keys were discarded, the wait took x";
}

TEST_F(BreakKeys, SigintIsCtrlBreak) {
  // Sets the count and the flag by hand, so the break comes without any key passing the watcher.
  rt.brk.break_signals = 1;
  rt.brk.event_waiting = true;
  fh.keyboard.feed_text("x");
  EXPECT_EQ(exit_of(rt, [&] { begin_statement(rt, 0x50); }), 130);
  EXPECT_EQ(screen.rfind("*Rupture*", 0), 0u);
}

TEST_F(BreakKeys, PauseHeldUntilAKeyThatIsNotCtrlShiftOrALockKey) {
  fh.keyboard.feed_text("ab");  // typed ahead before the pause: must survive it
  deliver();
  fh.keyboard.feed({special_key(S::kCtrlNumLock)});
  // Each sleep of the held statement lets one more batch arrive, as if someone typed during the
  // pause. The Shift batch, the lock key with Insert and the second Ctrl+Num Lock leave it
  // holding; z releases it.
  fh.process.on_sleep = [this] { fh.keyboard.arrive(); };
  deliver();
  fh.keyboard.feed({special_key(S::kModifierOnly)});
  fh.keyboard.feed({special_key(S::kLockKey), key_scan(scan::kIns)});
  fh.keyboard.feed({special_key(S::kCtrlNumLock)});
  fh.keyboard.feed({key_char('z')});
  const int refreshes_before = refreshes;
  begin_statement(rt, 0x60);
  EXPECT_EQ(fh.keyboard.batches_left(), 0u) << "held until the letter";
  EXPECT_FALSE(rt.brk.paused);
  EXPECT_GT(refreshes, refreshes_before) << "the screen is shown while held";
  std::vector<Key> want = {key_char('a'), key_char('b'), special_key(S::kModifierOnly)};
  EXPECT_EQ(queued(), want) << "z ends the pause and never reaches the program";
  begin_statement(rt, 0x61);  // nothing left
}

// Here the pause starts with an empty queue. Shift alone then lands in the queue, and its presence
// there must not be taken for the key that ends the pause.
TEST_F(BreakKeys, PauseHeldWhenNoKeyIsQueued) {
  fh.keyboard.feed({special_key(S::kCtrlNumLock)});
  deliver();
  fh.keyboard.feed({special_key(S::kModifierOnly)});
  fh.keyboard.feed({key_char('z')});
  fh.process.on_sleep = [this] { fh.keyboard.arrive(); };
  begin_statement(rt, 0x60);
  EXPECT_EQ(fh.keyboard.batches_left(), 0u);
  EXPECT_EQ(queued(), std::vector<Key>{special_key(S::kModifierOnly)});
}

TEST_F(BreakKeys, BreakWhilePausedOnlyEndsThePause) {
  struct Case {
    const char* what;
    std::function<void(BreakKeys&)> during_pause;
  } cases[] = {
      {"Ctrl+Break key", [](BreakKeys& f) { f.fh.keyboard.feed({special_key(S::kCtrlBreak)}); }},
      {"SIGINT",
       [](BreakKeys& f) {
         // The action takes the place of a key batch, so the signal comes while begin_statement is
         // already holding. The count is raised before the flag, so that whoever sees the flag
         // finds the count.
         f.fh.keyboard.feed_action([&f] {
           f.rt.brk.break_signals.fetch_add(1);
           f.rt.brk.event_waiting = true;
         });
       }},
  };
  // The cases share one fixture, so each must leave no pause, pending break or unread batch behind
  // for the next.
  for (const Case& c : cases) {
    fh.keyboard.feed({special_key(S::kCtrlNumLock)});
    deliver();
    c.during_pause(*this);
    begin_statement(rt, 0x70);  // returns: the pause is over, no break
    EXPECT_FALSE(rt.brk.paused) << c.what;
    EXPECT_FALSE(rt.brk.break_pending) << c.what;
    // A second statement shows that the break was dropped with the pause and not merely put off.
    begin_statement(rt, 0x71);
    EXPECT_EQ(screen, "") << c.what;
    EXPECT_EQ(fh.keyboard.batches_left(), 0u) << c.what;
  }
}

// Unlike a break, a terminating signal is not used up by ending the pause: the run exits with 128
// + 15 = 143 for SIGTERM and closes the files once.
TEST_F(BreakKeys, TerminatingSignalWhilePausedEndsTheRun) {
  fh.keyboard.feed({special_key(S::kCtrlNumLock)});
  deliver();
  fh.keyboard.feed_action([this] {
    rt.brk.terminate_signal = SIGTERM;
    rt.brk.event_waiting = true;
  });
  EXPECT_EQ(exit_of(rt, [&] { begin_statement(rt, 0x70); }), 128 + SIGTERM);
  EXPECT_EQ(files.closes, 1);
}

TEST_F(BreakKeys, BreakAfterAPauseInTheSameEventsBreaks) {
  // Pause, a key ending it, then Ctrl+Break, all before the next statement.
  fh.keyboard.feed({special_key(S::kCtrlNumLock), key_char('a'), special_key(S::kCtrlBreak)});
  // The watcher has left the pause by the time it sees Ctrl+Break, so that key counts as a break
  // although no statement has run since the pause began.
  deliver();
  fh.keyboard.feed_text("x");
  EXPECT_EQ(exit_of(rt, [&] { begin_statement(rt, 0x80); }), 130);
}

TEST_F(BreakKeys, PrinterEchoSwitchesAtTheNextStatement) {
  fh.keyboard.feed({special_key(S::kCtrlPrtSc)});
  deliver();
  // The key only records an event; the echo changes when the next statement handles it, and a
  // second press switches it back.
  EXPECT_FALSE(printer_echo(rt));
  begin_statement(rt, 0x90);
  EXPECT_TRUE(printer_echo(rt));
  EXPECT_EQ(queued(), std::vector<Key>{special_key(S::kCtrlPrtSc)}) << "passed on";
  fh.keyboard.feed({special_key(S::kCtrlPrtSc)});
  deliver();
  begin_statement(rt, 0x91);
  EXPECT_FALSE(printer_echo(rt));
}

TEST_F(BreakKeys, ModuleWithoutStatementCheckLeavesTheBreakToTheKeyWait) {
  // Without the statement check, begin_statement must neither break nor lose the event: poll_break
  // still finds it afterwards and ends the run.
  rt.module.statement_break_check = false;
  fh.keyboard.feed({special_key(S::kCtrlBreak)});
  deliver();
  begin_statement(rt, 0xA0);
  EXPECT_EQ(screen, "");
  fh.keyboard.feed_text("x");
  EXPECT_EQ(exit_of(rt, [&] { poll_break(rt); }), 130);
}

}  // namespace
}  // namespace teinvox::testing
