/*
 * Runs external programs as child processes, with pipes on all three standard streams, and gathers
 * what they print. RunTool forks, redirects the child's streams and execs; the parent then polls
 * to feed input and drain both outputs in one loop, and finally reaps the child. HaveTool searches
 * PATH by hand, and DecodeMp3WithMpg123 combines RunTool with ReadWav.
 */
#include "testsupport/tools.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace testsupport {

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input) {
  ToolResult result;
  if (argv.empty()) return result;
  int inPipe[2], outPipe[2], errPipe[2];
  // O_CLOEXEC keeps these pipe ends out of the executed program. The copies that dup2 places on 0,
  // 1 and 2 do not carry the flag, so they stay open across exec.
  if (pipe2(inPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;

  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, so a program that cannot be started reports exit code 127.
    _exit(127);
  }
  // Closing the parent's copies of the child's ends lets read return 0 once the child exits, which
  // is what ends the loop.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);

  // Feed the input and drain both outputs together so that no pipe fills up and blocks.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  int inFd = inPipe[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // Non-blocking, so a large input never blocks while the program waits for us to
    // read its output.
    fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
  }
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { outIdx = n; fds[n++] = {outPipe[0], POLLIN, 0}; }
    if (errOpen) { errIdx = n; fds[n++] = {errPipe[0], POLLIN, 0}; }
    if (inFd >= 0) { inIdx = n; fds[n++] = {inFd, POLLOUT, 0}; }
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) break;
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t w = write(inFd, input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      const bool retry = w < 0 && (errno == EAGAIN || errno == EINTR);
      // Any other write error, such as EPIPE after the program closed its input, stops feeding.
      // Closing the pipe once everything is written gives the program end of file.
      if ((w <= 0 && !retry) || written == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
    if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t r = read(outPipe[0], buffer, sizeof buffer);
      // A read of 0 means end of file. A read error also marks the stream closed, so the loop
      // still finishes.
      if (r > 0) result.out.append(buffer, static_cast<size_t>(r)); else outOpen = false;
    }
    if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t r = read(errPipe[0], buffer, sizeof buffer);
      if (r > 0) result.err.append(buffer, static_cast<size_t>(r)); else errOpen = false;
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    // find returns npos after the last separator, which is clamped to the string end. Because
    // start may equal size, a trailing colon still yields one more element. For "/bin:/usr/bin"
    // the candidates are /bin/name and /usr/bin/name.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::optional<std::vector<short>> DecodeMp3WithMpg123(const std::string& path, int* rate,
                                                     int* channels) {
  TempDir dir;
  const std::string out = (dir / "decoded.wav").string();
  // -w writes a WAV file, which ReadWav then parses for the rate, the channel count and the
  // samples.
  const ToolResult r = RunTool({"mpg123", "-q", "--no-gapless", "-w", out, path});
  if (r.exitCode != 0) return std::nullopt;
  const std::optional<WavFile> wav = ReadWav(out);
  if (!wav) return std::nullopt;
  if (rate) *rate = static_cast<int>(wav->sampleRate);
  if (channels) *channels = wav->channels;
  const std::vector<int16_t> samples = wav->Samples16();
  return std::vector<short>(samples.begin(), samples.end());
}

}  // namespace testsupport
