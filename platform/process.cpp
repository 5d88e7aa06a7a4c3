#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <memory>
#include <span>
#include <utility>

#include "platform/call_trace.hpp"
#include "platform/environment.hpp"
#include "platform/stream.hpp"
#include "platform/system_call.hpp"

namespace tolvane {
namespace {

using Strings = std::vector<std::string>;

/// For the spawn functions, which return their error instead of setting errno.
void succeed(int error) {
  if (error != 0) throw OSError{error};
}

/// Refuses a text that the system would silently cut short, and so run something else.
const char* cString(const std::string& text) {
  if (!isCString(text)) throw OSError{EINVAL};
  return text.c_str();
}

/// The null-terminated form of `argv` and `envp`. It points into the texts, which the system does not write to.
std::vector<char*> cStrings(const Strings& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(cString(text)));
  pointers.push_back(nullptr);
  return pointers;
}

Strings argumentVector(const std::string& command, const Strings& args, ProcessOptions options) {
  if (options & poEvalCommand) {
    if (!args.empty()) throw AssertionError{"the arguments must be empty with poEvalCommand"};
    return {"/bin/sh", "-c", command};
  }
  Strings vector{command};
  vector.insert(vector.end(), args.begin(), args.end());
  return vector;
}

Strings environmentBlock(const auto& variables) {
  Strings block;
  block.reserve(variables.size());
  for (const auto& [name, value] : variables) block.emplace_back(name).append("=").append(value);
  return block;
}

std::string echoLine(const std::string& command, const Strings& args) {
  std::string line = command + ' ';
  for (const std::string& arg : args) line.append(&arg == &args.front() ? "" : " ").append(arg);
  return line + '\n';
}

/// If the caller has closed a standard stream, a new descriptor can get its number. Whatever then used or reopened
/// that stream would get at our pipe instead.
Descriptor clearOfStandardStreams(Descriptor descriptor) {
  if (descriptor.number() > STDERR_FILENO) return descriptor;
  return Descriptor{checked(::fcntl(descriptor.number(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1))};
}

struct Pipe {
  Descriptor readingEnd;
  Descriptor writingEnd;
};

/// No child inherits either end, unless it is connected to one of the child's standard streams.
Pipe makePipe() {
  std::array<int, 2> ends{};
  checked(::pipe2(ends.data(), O_CLOEXEC));
  Pipe pipe{.readingEnd = Descriptor{ends[0]}, .writingEnd = Descriptor{ends[1]}};
  return {.readingEnd = clearOfStandardStreams(std::move(pipe.readingEnd)),
          .writingEnd = clearOfStandardStreams(std::move(pipe.writingEnd))};
}

/// Owns one of the spawn interface's objects.
template <class Object, auto initialise, auto destroy>
class SpawnObject {
 public:
  SpawnObject() { succeed(initialise(&object_)); }
  ~SpawnObject() { destroy(&object_); }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;

  Object* get() { return &object_; }

 private:
  Object object_{};
};

/// Collects what a child does before its program starts, then starts it.
class Launcher {
 public:
  Launcher() {
    sigset_t noSignals{};
    ::sigemptyset(&noSignals);
    succeed(::posix_spawnattr_setsigmask(attributes_.get(), &noSignals));
    succeed(::posix_spawnattr_setpgroup(attributes_.get(), 0));
    succeed(::posix_spawnattr_setflags(attributes_.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP));
  }

  /// Returns the caller's end of a new pipe, whose other end becomes each of these streams of the child.
  Descriptor pipeFrom(std::initializer_list<int> streams) {
    Pipe pipe = makePipe();
    connect(std::move(pipe.writingEnd), streams);
    return std::move(pipe.readingEnd);
  }

  /// A pipe without a writer is at its end from the start.
  void giveEmptyInput() { connect(makePipe().readingEnd, {STDIN_FILENO}); }

  void enter(const std::string& directory) {
    succeed(::posix_spawn_file_actions_addchdir_np(actions_.get(), cString(directory)));
  }

  pid_t start(const Strings& arguments, const Strings& environment, bool usePath) {
    const std::vector<char*> argv = cStrings(arguments);
    const std::vector<char*> envp = cStrings(environment);
    const auto spawn = usePath ? ::posix_spawnp : ::posix_spawn;
    pid_t pid = 0;
    succeed(spawn(&pid, argv.front(), actions_.get(), attributes_.get(), argv.data(), envp.data()));
    return pid;
  }

 private:
  void connect(Descriptor childsEnd, std::initializer_list<int> streams) {
    for (const int stream : streams) {
      succeed(::posix_spawn_file_actions_adddup2(actions_.get(), childsEnd.number(), stream));
    }
    childsEnds_.push_back(std::move(childsEnd));
  }

  SpawnObject<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy> attributes_;
  SpawnObject<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy> actions_;
  std::vector<Descriptor> childsEnds_;  // Open until the child has its own copies.
};

/// Reads once from a pipe that is ready, and closes it at its end.
void readOnce(Descriptor& pipe, std::span<char> buffer, LineSplitter& lines) {
  const ssize_t count = checked(retryInterrupted([&] { return ::read(pipe.number(), buffer.data(), buffer.size()); }));
  if (count > 0) {
    lines.feed({buffer.data(), static_cast<std::size_t>(count)});
  } else {
    pipe.close();
    lines.finish();
  }
}

}  // namespace

Process::Process(const std::string& command, const std::string& workingDir, const Strings& args, const StringTable* env,
                 ProcessOptions options) {
  const CallFrame frame{"Process::Process"};
  const Strings arguments = argumentVector(command, args, options);
  const Strings environment = env ? environmentBlock(*env) : environmentBlock(capturedEnvironment());
  const std::string echo = options & poEchoCmd ? echoLine(command, args) : "";

  Launcher launcher;
  if (!(options & poParentStreams)) {
    launcher.giveEmptyInput();
    if (options & poStdErrToStdOut) {
      stdout_ = launcher.pipeFrom({STDOUT_FILENO, STDERR_FILENO});
    } else {
      stdout_ = launcher.pipeFrom({STDOUT_FILENO});
      stderr_ = launcher.pipeFrom({STDERR_FILENO});
    }
  }
  if (!workingDir.empty()) launcher.enter(workingDir);

  // Nothing may raise from here on: an unfinished constructor gets no destructor to reap the child.
  pid_ = launcher.start(arguments, environment, options & poUsePath);
  if (options & poEchoCmd) printFlushed(echo);
}

Process::Process(Process&& other) noexcept
    : pid_{std::exchange(other.pid_, noChild)}, stdout_{std::move(other.stdout_)}, stderr_{std::move(other.stderr_)} {}

Process::~Process() {
  if (pid_ == noChild) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);  // It may have left its group, and the wait would then never end.
  retryInterrupted([&] { return ::waitpid(pid_, nullptr, 0); });
}

void Process::readLines(LineHandler onStdout, LineHandler onStderr) {
  const CallFrame frame{"Process::readLines"};
  constexpr std::size_t pipeCapacity = std::size_t{64} * 1024;  // So one read takes all that is waiting.
  const auto buffer = std::make_unique_for_overwrite<std::array<char, pipeCapacity>>();
  LineSplitter stdoutLines{std::move(onStdout)};
  LineSplitter stderrLines{std::move(onStderr)};

  while (stdout_.isOpen() || stderr_.isOpen()) {
    // A closed pipe has the number -1, which poll passes over.
    std::array<pollfd, 2> pipes{{{stdout_.number(), POLLIN, 0}, {stderr_.number(), POLLIN, 0}}};
    checked(retryInterrupted([&] { return ::poll(pipes.data(), pipes.size(), -1); }));
    if (pipes[0].revents != 0) readOnce(stdout_, *buffer, stdoutLines);
    if (pipes[1].revents != 0) readOnce(stderr_, *buffer, stderrLines);
  }
}

int Process::waitForExit() {
  const CallFrame frame{"Process::waitForExit"};
  if (pid_ == noChild) throw OSError{ECHILD};
  // Given up first: a wait fails only when the child is gone, and its number may soon be somebody else's.
  const pid_t pid = std::exchange(pid_, noChild);
  int status = 0;
  checked(retryInterrupted([&] { return ::waitpid(pid, &status, 0); }));
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace tolvane
