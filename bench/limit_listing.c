/* The limit of a listing: a plain C loop that reads a mailbox in 64 KiB blocks and prints each
 * record's row as the inbox lists it (id, sender, subject, date, padded to 8, 22, 20 and 22).
 * Usage: limit_listing MAILBOX. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kRecord = 389, kBlock = 64 * 1024 };

/* A text field reads up to its NUL, at most its width less one. */
static int text_length(const unsigned char* field, size_t width) {
  return (int)strnlen((const char*)field, width - 1);
}

int main(int argc, char** argv) {
  static unsigned char block[kBlock + kRecord];
  if (argc != 2) {
    fprintf(stderr, "usage: limit_listing MAILBOX\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  size_t have = 0;
  ssize_t got;
  while ((got = read(fd, block + have, kBlock)) > 0) {
    have += (size_t)got;
    size_t at = 0;
    for (; at + kRecord <= have; at += kRecord) {
      const unsigned char* r = block + at;
      const int id = (int16_t)(r[0] | r[1] << 8);
      printf("%-8d%-22.*s%-20.*s%-22.*s\n", id, text_length(r + 32, 30), (const char*)(r + 32),
             text_length(r + 62, 50), (const char*)(r + 62), (int)strnlen((const char*)(r + 367), 22),
             (const char*)(r + 367));
    }
    memmove(block, block + at, have - at);
    have -= at;
  }
  close(fd);
  return 0;
}
