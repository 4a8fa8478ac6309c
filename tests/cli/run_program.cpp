/*
 * Runs a program as a child with its three standard streams on pipes, and gives tests helpers for
 * files, folders and message text. The parent feeds the input and collects both outputs in one
 * poll loop, which ends once both output pipes are closed; only then does it reap the child and
 * set the status. A descriptor set to -1 marks a pipe end that is finished and no longer polled.
 */
#include "cli/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::string& cwd) {
  ProgramRun run;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return run;
  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] too, or its own standard input would never reach end
    // of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held out[1] or err[1] open, read would never return 0 and the loop below
  // would not end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child that stops reading early then makes write fail, which closes in[1], instead of killing
  // the test process.
  signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  // Feed the input and drain both outputs together, so that no pipe fills up.
  while (out[0] >= 0 || err[0] >= 0) {
    pollfd fds[3];
    int n = 0;
    int idx_in = -1, idx_out = -1, idx_err = -1;
    if (in[1] >= 0) {
      idx_in = n;
      fds[n++] = {in[1], POLLOUT, 0};
    }
    if (out[0] >= 0) {
      idx_out = n;
      fds[n++] = {out[0], POLLIN, 0};
    }
    if (err[0] >= 0) {
      idx_err = n;
      fds[n++] = {err[0], POLLIN, 0};
    }
    if (poll(fds, n, -1) < 0) break;
    if (idx_in >= 0 && fds[idx_in].revents) {
      ssize_t k = write(in[1], input.data() + written, input.size() - written);
      if (k > 0) written += size_t(k);
      if (k < 0 || written >= input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
    char buf[65536];
    for (auto [idx, fd, dst] :
         {std::tuple{idx_out, &out[0], &run.out}, std::tuple{idx_err, &err[0], &run.err}}) {
      // A hang-up also sets revents, so the read that returns 0 and closes the pipe still takes
      // place.
      if (idx < 0 || !fds[idx].revents) continue;
      ssize_t k = read(*fd, buf, sizeof buf);
      if (k > 0)
        dst->append(buf, size_t(k));
      else {
        close(*fd);
        *fd = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string scratch_dir() {
  char tmpl[] = "/tmp/vsp-cli-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? dir : "/tmp";
}

std::string untimed(const std::string& err) {
  auto digit = [&](size_t k) {
    return k < err.size() && std::isdigit(static_cast<unsigned char>(err[k]));
  };
  std::string out;
  for (size_t i = 0; i < err.size();) {
    if (err[i] == '[') {
      size_t j = i + 1;
      while (digit(j)) ++j;
      // For "[12.34s]" at i = 0, j stops at 3 and i moves on to 8; "[3 train(s)" has no point
      // after its digits and is copied unchanged. The digit checks come first, as they keep j + 3
      // within the range compare accepts.
      if (j > i + 1 && err[j] == '.' && digit(j + 1) && digit(j + 2) &&
          err.compare(j + 3, 2, "s]") == 0) {
        out += "[0.00s]";
        i = j + 5;
        continue;
      }
    }
    out += err[i++];
  }
  return out;
}

std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += a + " ";
  return line;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The size check must come first, since the unsigned subtraction would wrap for a longer tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  // A failed assertion returns from this function only; the caller carries on.
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}
