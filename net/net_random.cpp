// The system's random source, for what must not be guessed or shared by
// chance: a session's token and the words that prove a member's links.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "net/net_session_internal.h"

namespace netsession {

void DrawRandomBytes(uint8_t* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(out + got, size - got, GRND_NONBLOCK);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < size) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      while (got < size) {
        const ssize_t n = read(fd, out + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      close(fd);
    }
  }
  // No random source at all: the finest clock there is and the process,
  // stirred, so that at least no two machines draw alike.
  uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(getpid()) << 32);
  for (; got < size; ++got) {
    mix ^= mix << 13;
    mix ^= mix >> 7;
    mix ^= mix << 17;
    out[got] = static_cast<uint8_t>(mix >> 24);
  }
}

}  // namespace netsession
