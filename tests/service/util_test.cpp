// Only children of these tests may read the environment, or they would inherit the parent's capture.
#include "service/util.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tests/support/support.hpp"

namespace tolvane::test {
namespace {

using namespace std::string_literals;

TEST(RaiseEx, RaisesTheRootTypeWithTheExactMessage) {
  // The `s` suffix keeps the length of each literal, so the second message goes on past its NUL
  // byte and the test notices if it is cut there.
  for (const std::string& message : {""s, "two\nlines and a \0 byte"s}) {
    EXPECT_EQ(failureOf([&] { raiseEx(message); }), "Exception: " + message);
  }
}

TEST(EnvToTable, GivesANewTableOfTheFirstCapture) {
  const auto program = [] {
    // This first call makes the capture. The key set here belongs to the returned table alone, so
    // STORED must be missing from the output below, as must LATE, which enters the environment
    // afterwards.
    envToTable()->set("STORED", "in another table");
    ::setenv("LATE", "after the capture", 1);
    const auto table = loadEnv();
    EXPECT_TRUE(table->contains("C") && !table->contains("c"));
    // Copying into a `std::map` sorts the keys, so the output does not depend on the table's own
    // order.
    for (const auto& [key, value] : std::map(table->begin(), table->end())) std::cout << key << ':' << value << ' ';
  };
  // Entries split at their first '=', which leaves "x=y" as the value of B. A later duplicate
  // wins: A ends as 1. "=D" has an empty key, and "E", which has no '=', counts as a value under
  // that same key and replaces D.
  EXPECT_EQ(inChild(program, {"A=old", "B=x=y", "C=", "a=2", "A=1", "=D", "E"}), (Outcome{0, ":E A:1 B:x=y C: a:2 "}));
}

TEST(ProcMsgHandler, WritesEachPresentLineBehindTheCommand) {
  const auto out = std::make_shared<std::ostringstream>();
  const auto err = std::make_shared<std::ostringstream>();
  const auto send = [](const ProcMsgHandler& handler) {
    sendMsg(handler, "compiling", std::nullopt, "make");
    sendMsg(handler, std::nullopt, "a\0b"s, "");
    sendMsg(handler, std::nullopt, std::nullopt, "make");
    sendMsg(handler, "", "both", std::nullopt);
  };
  // An empty command is still present and yields the bare prefix ": ", while a missing one yields
  // no prefix. Likewise the empty line of the last message gives "\n", but the third message, with
  // neither line, writes nothing.
  const Outcome expected{0, "make: compiling\n\n", ": a\0b\nboth\n"s};

  send(makeProcMsgHandler(out, err));
  EXPECT_EQ((Outcome{0, out->str(), err->str()}), expected);
  EXPECT_EQ(inChild([&] { send(makeProcMsgHandler(stdout, stderr)); }), expected);
  // With one sink for both, the output line of a message comes before its error line.
  EXPECT_EQ(inChild([&] { send(makeProcMsgHandler(stdout, stdout)); }).out, "make: compiling\n: a\0b\n\nboth\n"s);
}

TEST(ProcMsgHandler, KeepsItsStreamsAlive) {
  auto out = std::make_shared<std::ostringstream>();
  auto err = std::make_shared<std::ostringstream>();
  // Weak pointers do not own the streams, so after the moves below only the handler can keep them
  // alive.
  const std::weak_ptr watchedOut = out;
  const std::weak_ptr watchedErr = err;
  const ProcMsgHandler handler = makeProcMsgHandler(std::move(out), std::move(err));
  EXPECT_FALSE(watchedOut.expired());
  EXPECT_FALSE(watchedErr.expired());
}

TEST(ProcMsgHandler, AFailingSinkRaises) {
  // Writes to /dev/full fail for lack of space, but only once the buffered text is passed on to
  // the device.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::fopen("/dev/full", "w"), std::fclose};
  const auto stream = std::make_shared<std::ofstream>("/dev/full");
  const auto failureOfWriting = [](const ProcMsgHandler& handler, std::size_t length) {
    return failureOf([&] { handler(std::string(length, 'x'), std::nullopt, std::nullopt); });
  };

  // A short line stays in the sink's buffer, because the handler flushes nothing.
  EXPECT_EQ(failureOfWriting(makeProcMsgHandler(file.get(), stderr), 10), "no failure");
  EXPECT_EQ(failureOfWriting(makeProcMsgHandler(stream, stream), 10), "no failure");
  // This length exceeds the buffer, so the device is reached within the call and the failure shows
  // at once.
  EXPECT_EQ(failureOfWriting(makeProcMsgHandler(file.get(), stderr), 100'000), "IOError: Unknown IO Error");
  // The error indicator of the file must be clear again after the exception.
  EXPECT_FALSE(std::ferror(file.get()));
  EXPECT_EQ(failureOfWriting(makeProcMsgHandler(stream, stream), 100'000), "IOError: cannot write to stream");
  // A null file is refused when the handler is made, not at its first message.
  EXPECT_THROW(std::ignore = makeProcMsgHandler(stdout, nullptr), AssertionError);
}

TEST(ProcMsgHandler, CombinedOnesRunInOrderUntilOneRaises) {
  std::string calls;
  const auto named = [&](char name) {
    return [&calls, name](TextView out, TextView err, TextView command) {
      // A missing argument is recorded as '-', so handler 1 called with "o", nothing and "c" adds
      // "1o-c ".
      calls += name + std::string{out.value_or("-")}.append(err.value_or("-")).append(command.value_or("-")) + ' ';
    };
  };
  const ProcMsgHandler raising = [](TextView, TextView, TextView) { raiseEx("stop"); };
  // Empty handlers stand on the left and on the right here, and both must be skipped. The order is
  // 1, 2, raising, 3, so 3 is never reached.
  const ProcMsgHandler all =
      combineProcMsgHandlers(combineProcMsgHandlers(combineProcMsgHandlers({}, named('1')), named('2')),
                             combineProcMsgHandlers(combineProcMsgHandlers(raising, {}), named('3')));

  EXPECT_EQ(failureOf([&] { all("o", std::nullopt, "c"); }), "Exception: stop");
  EXPECT_EQ(calls, "1o-c 2o-c ");
  EXPECT_FALSE(combineProcMsgHandlers({}, {}));
}

}  // namespace
}  // namespace tolvane::test
