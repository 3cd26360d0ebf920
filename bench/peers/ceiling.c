// The ceiling for HTTP/1.1 on this kernel, a peer for bench/run's HTTP rows: it answers every
// request from response bytes built once at start, and reads nothing of a request beyond the
// request line's target and the blank line that ends it. One thread per core this process may
// run on, each pinned to its core, with a listening socket of its own (SO_REUSEPORT) and an
// epoll loop; connections stay open (keep-alive) and may pipeline.
//
//   ceiling PORT DIR     serves each regular file of DIR as /NAME, anything else 404
//
// It is no server: no methods, no conditionals, no ranges, no limits worth the name. What a
// real server does beyond this is what the rows measure.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum { kMaxFiles = 256, kInBuf = 16384, kBatch = 64 };

struct response {
  char path[256];
  char* bytes;
  size_t len;
};

static struct response files[kMaxFiles];
static int nfiles;
static const char notFound[] =
    "HTTP/1.1 404 Not Found\r\nServer: ceiling\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\nnot found\n";
static int port;

struct conn {
  int fd;
  size_t have;        // request bytes in `in`
  char* pending;      // response bytes the socket did not take yet
  size_t pendingLen;
  size_t pendingAt;
  char in[kInBuf];
};

static const char* typeOf(const char* name) {
  const char* dot = strrchr(name, '.');
  if (!dot) return "application/octet-stream";
  if (!strcmp(dot, ".html")) return "text/html; charset=utf-8";
  if (!strcmp(dot, ".txt")) return "text/plain; charset=utf-8";
  if (!strcmp(dot, ".css")) return "text/css; charset=utf-8";
  if (!strcmp(dot, ".js")) return "text/javascript; charset=utf-8";
  if (!strcmp(dot, ".wasm")) return "application/wasm";
  return "application/octet-stream";
}

static void load(const char* dir) {
  DIR* d = opendir(dir);
  if (!d) {
    perror("ceiling: opendir");
    exit(1);
  }
  char date[64];
  time_t now = time(NULL);
  strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", gmtime(&now));
  struct dirent* e;
  while ((e = readdir(d)) != NULL && nfiles < kMaxFiles) {
    char p[4096];
    snprintf(p, sizeof p, "%s/%s", dir, e->d_name);
    struct stat st;
    if (stat(p, &st) != 0 || !S_ISREG(st.st_mode) || strlen(e->d_name) > 200) continue;
    FILE* f = fopen(p, "rb");
    if (!f) continue;
    char head[512];
    int hl = snprintf(head, sizeof head,
                      "HTTP/1.1 200 OK\r\nServer: ceiling\r\nDate: %s\r\nContent-Type: %s\r\n"
                      "Content-Length: %lld\r\n\r\n",
                      date, typeOf(e->d_name), (long long)st.st_size);
    struct response* r = &files[nfiles];
    r->len = (size_t)hl + (size_t)st.st_size;
    r->bytes = malloc(r->len);
    memcpy(r->bytes, head, (size_t)hl);
    if (fread(r->bytes + hl, 1, (size_t)st.st_size, f) != (size_t)st.st_size) {
      fclose(f);
      free(r->bytes);
      continue;
    }
    fclose(f);
    snprintf(r->path, sizeof r->path, "/%s", e->d_name);
    nfiles++;
  }
  closedir(d);
}

static const struct response* find(const char* target, size_t n) {
  for (int i = 0; i < nfiles; i++) {
    if (strlen(files[i].path) == n && memcmp(files[i].path, target, n) == 0) return &files[i];
  }
  return NULL;
}

static void closeConn(int ep, struct conn* c) {
  epoll_ctl(ep, EPOLL_CTL_DEL, c->fd, NULL);
  close(c->fd);
  free(c->pending);
  free(c);
}

// Sends what is pending; 0 when all of it went, 1 when the socket is full, -1 on failure.
static int flush(struct conn* c) {
  while (c->pendingAt < c->pendingLen) {
    ssize_t n = send(c->fd, c->pending + c->pendingAt, c->pendingLen - c->pendingAt, MSG_NOSIGNAL);
    if (n > 0) {
      c->pendingAt += (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 1;
    return -1;
  }
  free(c->pending);
  c->pending = NULL;
  c->pendingLen = c->pendingAt = 0;
  return 0;
}

// Answers the complete requests in `in` (a batch at most), in one writev: 1 when a full batch
// went and more may wait, 0 when done, -1 on failure.
static int serve(int ep, struct conn* c) {
  struct iovec iov[kBatch];
  int n = 0;
  size_t at = 0, total = 0;
  for (;;) {
    char* start = c->in + at;
    size_t left = c->have - at;
    char* end = memmem(start, left, "\r\n\r\n", 4);
    if (!end || n == kBatch) break;
    const char* sp1 = memchr(start, ' ', (size_t)(end - start));
    const char* sp2 = sp1 ? memchr(sp1 + 1, ' ', (size_t)(end - sp1 - 1)) : NULL;
    const struct response* r = sp2 ? find(sp1 + 1, (size_t)(sp2 - sp1 - 1)) : NULL;
    iov[n].iov_base = r ? r->bytes : (void*)notFound;
    iov[n].iov_len = r ? r->len : sizeof notFound - 1;
    total += iov[n].iov_len;
    n++;
    at = (size_t)(end + 4 - c->in);
  }
  memmove(c->in, c->in + at, c->have - at);
  c->have -= at;
  if (n == 0) return 0;
  ssize_t w = writev(c->fd, iov, n);
  if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
  if (w < 0) w = 0;
  if ((size_t)w == total) return n == kBatch ? 1 : 0;
  // The rest waits for the socket to drain.
  c->pending = malloc(total - (size_t)w);
  c->pendingLen = 0;
  c->pendingAt = 0;
  size_t skip = (size_t)w;
  for (int i = 0; i < n; i++) {
    if (skip >= iov[i].iov_len) {
      skip -= iov[i].iov_len;
      continue;
    }
    memcpy(c->pending + c->pendingLen, (char*)iov[i].iov_base + skip, iov[i].iov_len - skip);
    c->pendingLen += iov[i].iov_len - skip;
    skip = 0;
  }
  struct epoll_event ev = {.events = EPOLLIN | EPOLLOUT, .data.ptr = c};
  epoll_ctl(ep, EPOLL_CTL_MOD, c->fd, &ev);
  return 0;
}

static void* loop(void* arg) {
  int core = (int)(long)arg;
  if (core >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  }
  int lfd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(lfd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  struct sockaddr_in a = {.sin_family = AF_INET, .sin_port = htons((uint16_t)port),
                          .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
  if (bind(lfd, (struct sockaddr*)&a, sizeof a) != 0 || listen(lfd, 4096) != 0) {
    perror("ceiling: listen");
    exit(1);
  }
  int ep = epoll_create1(EPOLL_CLOEXEC);
  struct epoll_event lev = {.events = EPOLLIN, .data.ptr = NULL};
  epoll_ctl(ep, EPOLL_CTL_ADD, lfd, &lev);
  struct epoll_event evs[256];
  for (;;) {
    int k = epoll_wait(ep, evs, 256, -1);
    for (int i = 0; i < k; i++) {
      struct conn* c = evs[i].data.ptr;
      if (c == NULL) {
        for (;;) {
          int fd = accept4(lfd, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) break;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          struct conn* nc = calloc(1, sizeof *nc);
          nc->fd = fd;
          struct epoll_event ev = {.events = EPOLLIN, .data.ptr = nc};
          epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
        }
        continue;
      }
      if (c->pending) {
        int f = flush(c);
        if (f < 0) {
          closeConn(ep, c);
          continue;
        }
        if (f > 0) continue;
        struct epoll_event ev = {.events = EPOLLIN, .data.ptr = c};
        epoll_ctl(ep, EPOLL_CTL_MOD, c->fd, &ev);
      }
      if (!(evs[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      ssize_t r = recv(c->fd, c->in + c->have, kInBuf - c->have, 0);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
        closeConn(ep, c);
        continue;
      }
      if (r < 0) continue;
      c->have += (size_t)r;
      int s;
      // More than a batch of pipelined requests: again, until all are answered or the
      // socket is full.
      while ((s = serve(ep, c)) > 0 && !c->pending) {
      }
      if (s < 0 || c->have == kInBuf) closeConn(ep, c);
    }
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: ceiling PORT DIR\n");
    return 2;
  }
  port = atoi(argv[1]);
  load(argv[2]);
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  int cores[CPU_SETSIZE], n = 0;
  for (int c = 0; c < CPU_SETSIZE; c++) {
    if (CPU_ISSET(c, &set)) cores[n++] = c;
  }
  pthread_t t;
  for (int i = 1; i < n; i++) pthread_create(&t, NULL, loop, (void*)(long)cores[i]);
  loop((void*)(long)cores[0]);
  return 0;
}
