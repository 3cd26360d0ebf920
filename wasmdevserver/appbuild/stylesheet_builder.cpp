#include "wasmdevserver/appbuild/stylesheet_builder.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <string_view>
#include <utility>

#include "platform/error/errno_text.hpp"
#include "platform/log/log.hpp"
#include "wasmdevserver/livereload/json_str.hpp"

namespace vorn::wasmdevserver::appbuild {

namespace {

using Clock = std::chrono::steady_clock;

// An answer is a line, with a body after it for a failure; anything larger than this is not one.
constexpr size_t kLargestAnswer = 16u << 20;

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; an error when it passed or the wait failed.
Error await(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, msLeft(deadline));
    if (n > 0) return {};
    if (n == 0) return Error::New("no answer in time");
    if (errno != EINTR) return Error::New("poll: " + vorn::ErrnoText(errno));
  }
}

// Writes all of `data` to the builder's input. A builder that died raises SIGPIPE on this
// thread: it is held back and taken away again, so it can never end the server (which may not
// ignore it: a test program, say).
Error writeAll(int fd, std::string_view data, Clock::time_point deadline) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  Error err;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      err = await(fd, POLLOUT, deadline);
      if (err.failed()) break;
      continue;
    }
    err = Error::New("write: " + vorn::ErrnoText(errno));
    break;
  }
  if (err.failed()) {
    timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return err;
}

// Reads one answer: "ok\n", or "error <n>\n" and n bytes of text.
Result<vorn::process::RunResult> readAnswer(int fd, Clock::time_point deadline) {
  std::string got;
  size_t want = 0;  // the whole answer's length, once its first line is read
  char buf[65536];
  for (;;) {
    if (want == 0) {
      size_t nl = got.find('\n');
      if (nl != std::string::npos) {
        std::string_view head(got.data(), nl);
        if (head == "ok") {
          if (got.size() != nl + 1) return Error::New("more than one answer");
          return vorn::process::RunResult{};
        }
        size_t length = 0;
        constexpr std::string_view kError = "error ";
        auto digits = head.substr(std::min(head.size(), kError.size()));
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        if (!head.starts_with(kError) || digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            length > kLargestAnswer) {
          return Error::New("not an answer: " + std::string(head.substr(0, 80)));
        }
        want = nl + 1 + length;
      } else if (got.size() > 64) {
        return Error::New("not an answer: " + got.substr(0, 80));
      }
    }
    if (want != 0 && got.size() >= want) {
      if (got.size() != want) return Error::New("more than one answer");
      return vorn::process::RunResult{got.substr(got.find('\n') + 1), Error::New("exit status 1")};
    }
    VORN_TRY(await(fd, POLLIN, deadline));
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return Error::New("it ended");
    } else if (errno != EINTR && errno != EAGAIN) {
      return Error::New("read: " + vorn::ErrnoText(errno));
    }
  }
}

Error nonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return Error::New("fcntl: " + vorn::ErrnoText(errno));
  return {};
}

}  // namespace

stylesheetBuilder::stylesheetBuilder(vorn::process::Command command, std::chrono::milliseconds answerWithin)
    : command_(std::move(command)), answerWithin_(answerWithin) {}

Error stylesheetBuilder::startChild() {
  if (ending_) child_.reset();
  ending_ = false;
  if (child_) return {};
  VORN_ASSIGN_OR_RETURN(auto started, vorn::process::Child::Start(command_));
  child_.emplace(std::move(started));
  VORN_TRY(nonBlocking(child_->input()));
  return nonBlocking(child_->output());
}

void stylesheetBuilder::start() {
  if (startChild().failed()) child_.reset();
}

void stylesheetBuilder::endSoon() {
  // Not reaped yet, so the group is still the builder's.
  if (child_ && !ending_) ::killpg(child_->pid(), SIGKILL);
  ending_ = child_.has_value();
}

std::optional<vorn::process::RunResult> stylesheetBuilder::build(const std::string& input, const std::string& output) {
  const Clock::time_point deadline = Clock::now() + answerWithin_;
  auto answer = [&]() -> Result<vorn::process::RunResult> {
    VORN_TRY(startChild());
    std::string request = "{\"input\":" + livereload::jsonStr(input) + ",\"output\":" + livereload::jsonStr(output) + "}\n";
    VORN_TRY(writeAll(child_->input(), request, deadline));
    return readAnswer(child_->output(), deadline);
  }();
  if (answer.ok()) return std::move(*answer);
  // Whatever it was doing, it is of no more use: the next build starts another.
  child_.reset();
  vorn::log::Print("stylesheet builder: " + answer.error().message() + "; running the tailwindcss CLI instead");
  return std::nullopt;
}

}  // namespace vorn::wasmdevserver::appbuild
