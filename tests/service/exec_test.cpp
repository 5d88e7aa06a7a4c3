/*
 * Starts real commands and checks their exit codes, both output streams, the handler's calls and
 * what a run leaves behind in the calling process. The fixture supplies a temporary directory and
 * a named pipe, "gate"; a script that reads from the gate waits until the test writes to it, which
 * replaces guesses about timing with a fixed order. A recording handler collects lines in calls,
 * so the order of delivery can be compared as well as the text. Tests that alter limits, signal
 * settings or standard streams do so within inChild, to spare the tests after them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <set>
#include <thread>

#include "platform/environment.hpp"
#include "service/util.hpp"
#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

Outcome outcomeOf(const ExecResult& result) {
  return {static_cast<int>(result.exitCode), result.stdoutText, result.stderrText};
}

// F_GETFD fails for a number that is not open, so this finds the open ones without changing them.
// Numbers from 256 on are not looked at.
std::set<int> openDescriptors() {
  std::set<int> numbers;
  for (int number = 0; number < 256; ++number) {
    if (::fcntl(number, F_GETFD) != -1) numbers.insert(number);
  }
  return numbers;
}

/// After every test: no descriptor is left open, no child is left behind, and the directory has not changed.
class Exec : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkfifo(directory.path("gate").c_str(), 0600), 0);
    // Opened for both directions, the gate has a reader and a writer from the start. A script can
    // therefore open it without waiting, and a line written early stays in it until a script reads
    // it.
    gate = Descriptor{::open(directory.path("gate").c_str(), O_RDWR | O_CLOEXEC)};
    // Must come after the gate is opened, or TearDown would take the gate for a leak.
    descriptorsBefore = openDescriptors();
  }

  void TearDown() override {
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    // The result is -1 when there is no child. A child still running would give 0, and one that
    // has ended but was not waited for its process number.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(fs::current_path(), directoryBefore);
  }

  // Scripts run in the fixture's directory, so they can name the gate and other files without a
  // path.
  Outcome shell(const std::string& script, const ProcMsgHandler& handler = {}, ProcessOptions options = {}) {
    return outcomeOf(exec(script, directory.path(), {}, nullptr, poEvalCommand | options, handler));
  }

  /// Lets a script get past one "read x <gate".
  void openGate() const { ASSERT_EQ(::write(gate.number(), "\n", 1), 1); }

  ProcMsgHandler recorder() {
    // A stream without a line in this call is absent, not empty, so an empty line is recorded as
    // well.
    return [this](TextView out, TextView err, TextView) {
      if (out) calls.append("out:").append(*out) += ' ';
      if (err) calls.append("err:").append(*err) += ' ';
    };
  }

  const TempDir directory;
  const fs::path directoryBefore = fs::current_path();
  Descriptor gate;
  std::set<int> descriptorsBefore;
  std::string calls;
};

TEST_F(Exec, CollectsLinesAndTheExitCode) {
  // In the first script the zero byte is kept, "\r\n" becomes "\n", and the unfinished last line
  // gets a line end. A signal gives 128 plus its number, so 137 for SIGKILL. The last script's
  // shell exits at once, but output is collected until the grandchild has closed the stream too.
  const std::vector<std::pair<std::string, Outcome>> cases{
      {R"(printf 'a\n\nb\0c'; printf 'e\r\n' >&2; exit 3)", {3, "a\n\nb\0c\n"s, "e\n"}},
      {"echo abc | tr b -; exit 255", {255, "a-c\n", ""}},
      {"echo before; kill -KILL $$", {128 + SIGKILL, "before\n", ""}},
      {"(sleep 0.05; echo from a grandchild) &", {0, "from a grandchild\n", ""}},
  };
  for (const auto& [script, expected] : cases) EXPECT_EQ(shell(script), expected) << script;
}

TEST_F(Exec, OnlyAChildWithTheParentsStreamsReadsTheCallersInput) {
  const auto program = [&] {
    ASSERT_NE(std::freopen(directory.write("input", "typed\n").c_str(), "r", stdin), nullptr);
    // cat ends at once with no output, so its input was empty and "typed" is still there for the
    // next run.
    EXPECT_EQ(shell("cat"), Outcome{});
    shell("cat", {}, poParentStreams);
  };
  EXPECT_EQ(inChild(program), (Outcome{0, "typed\n"}));
}

TEST_F(Exec, TheCallerSleepsWhileThereIsNothingToRead) {
  // Loops until the parent's state is "sleeping". A caller that kept polling without a pause could
  // keep the script from ending. The second round comes after both streams are closed, when just
  // the exit is left to wait for.
  const std::string untilAsleep = "until grep -q 'State:.S' /proc/$PPID/status; do :; done;";
  EXPECT_EQ(shell(untilAsleep + "exec >&- 2>&-;" + untilAsleep + "exit 4"), Outcome{4});
}

TEST_F(Exec, PassesArgumentsUntouchedAndGivesTheHandlerTheCommandAlone) {
  const auto handler = [&](TextView, TextView, TextView command) { calls += command.value_or("absent"); };
  // No shell takes part: the blank, the empty argument and the special characters arrive as they
  // are. The handler's third value is the command without its arguments.
  EXPECT_EQ(outcomeOf(exec("printf", "", {"[%s]", "a b", "", "$HOME;*"}, nullptr, poUsePath, handler)),
            (Outcome{0, "[a b][][$HOME;*]\n"}));
  EXPECT_EQ(calls, "printf");
}

TEST_F(Exec, DeliversALineAtOnceAndKeepsUnfinishedOnesApart) {
  // The recorder comes first, so a line is noted down before the gate lets the script write more.
  const auto stepByStep = combineProcMsgHandlers(recorder(), [&](TextView, TextView, TextView) { openGate(); });
  // "one" must be delivered at its "\r", because the script waits at the gate before it writes the
  // "\n". That "\n" then belongs to the same line end and adds no empty line. Meanwhile "half"
  // waits for " done" on its own stream, and "tw" for the last "o".
  const std::string script = R"(printf 'half' >&2; printf 'one\r';  read x <gate
                                printf '\ntw';     echo ' done' >&2; read x <gate
                                echo o)";
  EXPECT_EQ(shell(script, stepByStep), (Outcome{0, "one\ntwo\n", "half done\n"}));
  EXPECT_EQ(calls, "out:one err:half done out:two ");
}

TEST_F(Exec, StandardOutputGoesFirstWhenBothHaveLinesWaiting) {
  Process process{"echo e >&2; echo o; echo p", "", {}, nullptr, poEvalCommand};
  siginfo_t ended{};
  // Waits for the end of the child without collecting it, so all three lines are in the pipes
  // before reading starts and the Process can still fetch the exit code.
  ASSERT_EQ(::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(outcomeOf(waitForWithOutput(std::move(process), recorder())), (Outcome{0, "o\np\n", "e\n"}));
  EXPECT_EQ(calls, "out:o out:p err:e ");
}

TEST_F(Exec, AFloodOnOneStreamDoesNotHoldUpTheOther) {
  // Where SIGPIPE is ignored, yes complains of the closed pipe.
  const Outcome flooded = shell("yes 2>/dev/null | head -n 100000 >&2; echo done");
  // Compared inside EXPECT_TRUE to keep 200,000 bytes out of a failure message. That is more than
  // a pipe holds by default, so the script reaches its last echo only if standard error is read
  // meanwhile.
  EXPECT_TRUE(flooded == (Outcome{0, "done\n", repeat("y\n", 100'000)}));

  // After each line on standard output, the handler has the child put another one there, so that pipe is never empty.
  int linesLeft = 100;
  // A line on standard error ends the run with "heard". If 100 lines on standard output come
  // first, it ends with "starved", so a reader that stays with one busy stream fails instead of
  // looping for good.
  const auto keepFlooding = [&](TextView, TextView err, TextView) {
    if (err || --linesLeft == 0) raiseEx(std::string{err.value_or("starved")});
    openGate();
    while (!fs::remove(directory.path("written"))) std::this_thread::yield();
  };
  const std::string script = "echo; echo heard >&2; while read x <gate; do echo; : >written; done";
  EXPECT_EQ(failureOf([&] { shell(script, keepFlooding); }), "Exception: heard");
}

TEST_F(Exec, MergesStandardErrorOnRequest) {
  // Both streams share one pipe, so the lines keep the order in which they were written. The other
  // two options leave the result as it is.
  EXPECT_EQ(shell("echo e >&2; echo o", recorder(), poStdErrToStdOut | poInteractive | poDemon),
            (Outcome{0, "e\no\n"}));
  EXPECT_EQ(calls, "out:e out:o ");
}

TEST_F(Exec, EchoesTheCommandFirstAndLeavesTheParentsStreamsOpen) {
  const auto program = [&] {
    // The first output line is the echoed command. The second comes from the handler, which puts
    // the command and a colon before the text.
    std::ignore = exec("/bin/echo", "", {"x", "y"}, nullptr, poEchoCmd, makeProcMsgHandler(stdout, stderr));
    std::ignore = exec("/bin/true", "", {}, nullptr, poEchoCmd);
    // The command that cannot be started is not echoed either.
    EXPECT_THROW(std::ignore = exec("/never/started", "", {}, nullptr, poEchoCmd), OSError);
    // With the parent's streams the lines go straight out, so the result holds the exit code alone
    // and the handler has recorded nothing: the output ends with the 1 for true.
    const bool onlyAnExitCode = shell("echo o; echo e >&2; exit 5", recorder(), poParentStreams) == Outcome{5};
    std::cout << onlyAnExitCode << calls;
  };
  EXPECT_EQ(inChild(program), (Outcome{0, "/bin/echo x y\n/bin/echo: x y\n/bin/true \no\n1", "e\n"}));
}

TEST_F(Exec, TheEnvironmentIsTheTableOrElseTheCapture) {
  // The table replaces the entire environment. The command is found even though the table has no
  // PATH.
  EXPECT_EQ(exec("env", "", {}, newStringTable(modeCaseSensitive, {{"ONLY", "a=b"}})).stdoutText, "ONLY=a=b\n");
  EXPECT_EQ(exec("env", "", {}, newStringTable(modeCaseSensitive, {{"EMPTY", ""}})).stdoutText, "EMPTY=\n");
  EXPECT_EQ(exec("env", "", {}, newStringTable(modeCaseSensitive)).stdoutText, "");

  const std::string path{capturedValue("PATH").value_or("")};
  ::setenv("TOLVANE_LATE", "set after the capture", 1);
  // printenv prints nothing for a variable it lacks, so the single line shows that the late one
  // was not passed on.
  EXPECT_EQ(exec("printenv", "", {"PATH", "TOLVANE_LATE"}).stdoutText, path + '\n');
}

TEST_F(Exec, RelativePathsAreTakenFromTheWorkingDirectory) {
  fs::permissions(directory.write("bin/where", "#!/bin/sh\npwd\n"), fs::perms::owner_all);
  const auto program = [&] {
    // The first command has a relative path, the second is found through the relative entry "bin"
    // in PATH. Both work just from the given directory, which each script then prints.
    std::cout << exec("bin/where", directory.path()).stdoutText << exec("where", directory.path()).stdoutText;
  };
  EXPECT_EQ(inChild(program, {"PATH=bin"}), (Outcome{0, repeat(directory.path() + '\n', 2)}));
}

TEST_F(Exec, TheChildLeadsItsOwnGroupWithNoSignalBlocked) {
  const auto program = [&] {
    sigset_t all{};
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    // A blocked signal stays blocked across fork and exec, so the mask has to be cleared for the
    // child. The zeros show that nothing is left in it.
    std::cout << exec("/bin/grep", "", {"SigBlk", "/proc/self/status"}).stdoutText
              << shell("read pid name state parent group rest </proc/$$/stat; [ $group = $$ ] && echo leader").out;
  };
  EXPECT_EQ(inChild(program), (Outcome{0, "SigBlk:\t0000000000000000\nleader\n"}));
}

TEST_F(Exec, NoPipeLeaksIntoAChild) {
  // ls lists its own descriptors. A pipe end inherited from the outer run would add a number to
  // the list, and a spare writing end could keep a stream from ending.
  const auto seenByAChild = [] { return exec("ls", "", {"/proc/self/fd"}).stdoutText; };
  const std::string usual = seenByAChild();
  const auto duringAnotherRun = [&](TextView, TextView, TextView) { calls = seenByAChild(); };
  shell("echo", duringAnotherRun);
  EXPECT_EQ(calls, usual);
}

TEST_F(Exec, AFailedStartRaises) {
  struct Case {
    std::string failure, command, workingDir{};
    std::vector<std::string> args{};
    std::shared_ptr<StringTable> env{};
    ProcessOptions options = poUsePath;
  };
  const std::string notFound = "OSError: No such file or directory";
  const std::string invalid = "OSError: Invalid argument";
  // The last four rows have a zero byte inside a text. Cut off there, "echo\0x" would run echo, so
  // such texts must be refused. The second row fails because, without poUsePath, PATH is not
  // searched.
  const std::vector<Case> cases{
      {notFound, "no-such-command", directory.path()},
      {notFound, "echo", "", {}, nullptr, {}},
      {notFound, "echo", directory.path("missing")},
      {"OSError: Permission denied", directory.write("not-executable", "")},
      {"AssertionError: the arguments must be empty with poEvalCommand", "echo", "", {"x"}, nullptr, poEvalCommand},
      {invalid, "echo\0x"s},
      {invalid, "echo", "/\0x"s},
      {invalid, "echo", "", {"a\0x"s}},
      {invalid, "echo", "", {}, newStringTable(modeCaseSensitive, {{"A", "\0x"s}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { std::ignore = exec(c.command, c.workingDir, c.args, c.env, c.options, recorder()); }),
              c.failure);
  }
  // No handler call may come from a run that did not start.
  EXPECT_EQ(calls, "");
}

TEST_F(Exec, ARaisingHandlerKillsTheWholeGroup) {
  // The grandchild holds the only writing end of this pipe, so the read below returns when it is dead.
  ASSERT_EQ(::mkfifo(directory.path("alive").c_str(), 0600), 0);
  // Without O_NONBLOCK this open would wait for a writer that does not exist yet. The flag is
  // cleared again below so that the read can wait.
  const Descriptor alive{::open(directory.path("alive").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  ASSERT_EQ(::fcntl(alive.number(), F_SETFL, 0), 0);

  const auto raising = [](TextView, TextView, TextView) { throw KeyError{"enough"}; };
  // The ignored TERM stays ignored in sleep, so a milder signal than KILL would not end it. The
  // shell waits, so the whole group is still alive when the handler raises.
  const std::string script = "(trap '' TERM; echo started; exec sleep 600) 3>alive & wait";
  EXPECT_EQ(failureOf([&] { shell(script, raising); }), "KeyError: enough");
  char byte = 0;
  // The read gives 0 once the last writer is gone. If the grandchild survived, the test would hang
  // here for up to ten minutes.
  EXPECT_EQ(::read(alive.number(), &byte, 1), 0);
}

TEST_F(Exec, LeavesTheCallersOtherChildAlone) {
  // It has ended before the runs start, so a wait for any child would take it.
  Process other{"exit 7", "", {}, nullptr, poEvalCommand};
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT), 0);

  EXPECT_EQ(shell("exit 3"), Outcome{3});
  // A raising handler takes another way out of the run, which must also wait for its own child
  // alone.
  EXPECT_EQ(failureOf([&] { shell("echo", [](TextView, TextView, TextView) { raiseEx("stop"); }); }),
            "Exception: stop");
  EXPECT_EQ(other.waitForExit(), 7);
}

TEST_F(Exec, AFailedReadRaises) {
  const auto swapPipesForADirectory = [&](TextView, TextView, TextView) {
    // Taken before the directory is opened, so the directory's own number is not among those
    // replaced.
    const std::set<int> now = openDescriptors();
    const Descriptor unreadable{::open("/", O_RDONLY)};
    for (const int number : now) {
      // Puts the directory in place of each descriptor the run has opened. Reading from a
      // directory fails, and the script waiting at the gate keeps the run from ending before that.
      if (!descriptorsBefore.contains(number)) ::dup2(unreadable.number(), number);
    }
  };
  EXPECT_EQ(failureOf([&] { shell("echo; read x <gate", swapPipesForADirectory); }), "OSError: Is a directory");
}

TEST_F(Exec, AFailedWaitRaises) {
  const auto program = [&] {
    // With SIGCHLD ignored the system discards ended children itself, so the wait finds none.
    std::signal(SIGCHLD, SIG_IGN);
    std::cout << failureOf([&] { shell("true"); });
  };
  EXPECT_EQ(inChild(program), (Outcome{0, "OSError: No child processes"}));
}

// Lowers the hard limit too, which an ordinary process cannot raise again, so this belongs in a
// child.
void setDescriptorLimit(rlim_t count) {
  const rlimit limit{count, count};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

TEST_F(Exec, RunningOutOfDescriptorsRaises) {
  const auto program = [&] {
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    const std::set<int> before = openDescriptors();
    // Raised once beforehand, because UndefinedBehaviorSanitizer needs a pipe to check a type that is new to it.
    const std::string tooManyFiles = failureOf([] { throw OSError{EMFILE}; });
    setDescriptorLimit(6);  // Enough for the first pipes, but not for the last.
    EXPECT_EQ(failureOf([&] { shell("true"); }), tooManyFiles);
    // The pipes made before the failure must have been closed again.
    EXPECT_EQ(openDescriptors(), before);
  };
  EXPECT_EQ(inChild(program), Outcome{});
}

TEST_F(Exec, WorksInAHostileProcess) {
  const auto runAfter = [&](const std::function<void()>& hardship) {
    return inChild([&] {
      hardship();
      // The sleeps give the signals a poll and a wait to interrupt.
      EXPECT_EQ(shell("echo o; sleep 0.03; echo e >&2; exec >&- 2>&-; sleep 0.03; exit 3"), (Outcome{3, "o\n", "e\n"}));
    });
  };

  const auto stormOfSignals = [] {
    // No SA_RESTART is set, so a waiting system call is broken off with EINTR. At one signal every
    // 500 microseconds, a sleep of 0.03 seconds sees about 60.
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};
    ::sigaction(SIGALRM, &interrupt, nullptr);
    const itimerval often{{0, 500}, {0, 500}};
    ::setitimer(ITIMER_REAL, &often, nullptr);
  };
  ASSERT_EQ(runAfter(stormOfSignals), Outcome{});

  // The attempt runs in a child of its own, because the limit would otherwise stay changed in the
  // test process.
  if (inChild([] { setDescriptorLimit(2048); }).status != 0) {
    GTEST_SKIP() << "descriptor numbers beyond 1024 were not tried: the limit cannot be raised to 2048";
  }
  const auto descriptorsBeyond1024 = [] {
    setDescriptorLimit(2048);
    // None of these is closed, so the pipes of the run get numbers above 1024, more than the fixed
    // set of select can hold.
    for (int i = 0; i < 1100; ++i) ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  };
  EXPECT_EQ(runAfter(descriptorsBeyond1024), Outcome{});
}

TEST_F(Exec, ClosedStandardStreamsStayClosedDuringARun) {
  const auto program = [&] {
    ::close_range(STDIN_FILENO, STDERR_FILENO, 0);
    // With 0 to 2 closed, new pipes would get just these numbers. The lowest open one must be
    // above 2, or text meant for a standard stream could end up in a pipe of the run.
    const auto checkClosed = [](TextView, TextView, TextView) { EXPECT_GT(*openDescriptors().begin(), STDERR_FILENO); };
    EXPECT_EQ(shell("cat && echo o; echo e >&2", checkClosed), (Outcome{0, "o\n", "e\n"}));
  };
  EXPECT_EQ(inChild(program), Outcome{});
}

}  // namespace
}  // namespace tolvane::test
