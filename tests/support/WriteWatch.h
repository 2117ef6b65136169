#pragma once
// Watches a file for any write, or any open for writing, by any process: sources must stay untouched.

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace orvanto::test {

class WriteWatch {
 public:
  explicit WriteWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB);
  }
  ~WriteWatch() { ::close(fd_); }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  bool Written() const {
    char buffer[4096];
    return ::read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};

}  // namespace orvanto::test
