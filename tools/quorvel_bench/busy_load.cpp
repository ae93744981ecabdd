#include "busy_load.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vorx::bench {

namespace {

/// The child's whole life: only async-signal-safe calls after fork, as the
/// parent may have other threads (OpenMP's, TBB's) whose locks it copied.
[[noreturn]] void spinUntilKilled(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);  // the parent died before prctl took effect
  volatile unsigned long long counter = 0;
  for (;;) counter = counter + 1;
}

}  // namespace

BusyLoad::BusyLoad(int processes) {
  const pid_t parent = getpid();
  for (int k = 0; k < processes; ++k) {
    const pid_t child = fork();
    if (child == 0) spinUntilKilled(parent);
    if (child < 0) {
      const std::string reason = std::strerror(errno);
      this->~BusyLoad();
      throw std::runtime_error("--busy: fork failed: " + reason);
    }
    m_children.push_back(child);
  }
}

BusyLoad::~BusyLoad() {
  for (const pid_t child : m_children) kill(child, SIGKILL);
  for (const pid_t child : m_children) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  m_children.clear();
}

}  // namespace vorx::bench
