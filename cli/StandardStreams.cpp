#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

#include "text/MessageText.h"

namespace ostrevy {

namespace {

bool closedAtStart[3] = {false, false, false};

// A write buffer on a descriptor that keeps the first failure's error code;
// after a failure every later write fails too.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (error_ != 0) return false;
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t written = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = written < 0 ? errno : EIO;
        return false;
      }
      p += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }

  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

DescriptorBuffer& OutputBuffer() {
  static DescriptorBuffer buffer(STDOUT_FILENO);
  return buffer;
}

}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // Input opened for writing only, outputs for reading only: every use fails
    // as on the closed descriptor, and no file can take its number.
    const int standIn = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (standIn >= 0 && standIn != fd) {
      ::dup2(standIn, fd);
      ::close(standIn);
    }
  }
  std::cout.rdbuf(&OutputBuffer());
}

bool StandardInputClosed() { return closedAtStart[0]; }

bool FlushStandardOutput(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return true;
  const int code = OutputBuffer().Error();
  err << "ostrevy-fit: cannot write standard output: "
      << (closedAtStart[1] ? std::string("it is closed") : SystemErrorText(code != 0 ? code : EIO)) << '\n';
  err.flush();
  return false;
}

}  // namespace ostrevy
