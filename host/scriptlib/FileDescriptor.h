#pragma once
// An owned POSIX file descriptor, closed when it goes out of scope.
#include <utility>

namespace korva::host {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  ~FileDescriptor() { reset(); }

  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  // Closes the held descriptor (if any) and takes fd.
  void reset(int fd = -1);
  // Closes the descriptor now; returns false with errno set when close reports an error.
  bool close();

 private:
  int m_fd = -1;
};

// Opens a file for reading only if it is a regular file, without blocking on the way (a FIFO would wait for
// a writer forever): an empty descriptor with errno set when it cannot be opened, and with errno EINVAL
// and notRegular true when it is not a regular file.
FileDescriptor openRegularFile(const char* path, bool& notRegular);

// Writes all n bytes; returns false with errno set on failure.
bool writeFully(int fd, const void* data, std::size_t n);

// Copies n bytes from in (at *inOffset, which advances) to the current position of out, in the kernel
// where it can; returns the number copied (less than n at the end of in), or -1 with errno set.
long long copyFileRange(int in, unsigned long long* inOffset, int out, unsigned long long n);

}  // namespace korva::host
