#include "cli/worker.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "cli/file_conversion.h"
#include "cli/protocol.h"
#include "fileio/write.h"

namespace velmora::cli {

namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted.store(true); }

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting for the next job returns at once.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // A parent that dies leaves no worker running on.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Lines from a descriptor.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // False at the end of input, on an error or when interrupted.
  bool Next(std::string* line) {
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      if (interrupted.load()) return false;
      char chunk[4096];
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// Progress reports at most every so often, so the parent's pipe stays quiet.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

int RunWorker(const Options& options) {
  InstallHandlers();
  av_log_set_level(AV_LOG_QUIET);
  bool parentGone = false;
  const auto send = [&](const ReportMessage& report) {
    const std::string line = EncodeReport(report) + '\n';
    // A parent that no longer reads is gone: stop as for an interrupt.
    if (!fileio::WriteAll(STDOUT_FILENO, line.data(), line.size())) {
      parentGone = true;
      interrupted.store(true);
    }
  };
  auto lastProgress = std::chrono::steady_clock::now() - kProgressInterval;
  FileConversionContext context;
  context.options = &options;
  context.cancel = &interrupted;
  context.report = [&](const ReportMessage& report) {
    if (report.kind == ReportKind::Progress) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastProgress < kProgressInterval) return;
      lastProgress = now;
    }
    send(report);
  };

  LineReader reader(STDIN_FILENO);
  std::string line;
  while (!interrupted.load() && reader.Next(&line)) {
    const std::optional<JobMessage> job = DecodeJob(line);
    if (!job) return 2;
    const ReportMessage done = ConvertFile(*job, context);
    if (!parentGone) send(done);
  }
  return interrupted.load() ? 130 : 0;
}

}  // namespace velmora::cli
