/* Runs a command and measures it, for bench/run.py.
 *
 *   gcnav_runner RUNS INPUT OUTPUT COMMAND [ARGUMENT...]
 *
 * Runs COMMAND RUNS times, one after another, each with standard input from
 * INPUT and standard output to OUTPUT ("-" leaves either stream as it is),
 * and prints for each run its wall seconds and its peak resident memory in
 * KiB. OUTPUT is removed before every run and created anew by it: emptying a
 * file that holds data costs the file system more than writing a small one.
 *
 * A small C parent keeps both numbers honest: the child is started with
 * posix_spawn, whose child shares the parent's memory until the exec, and a
 * large parent (a Python interpreter) would lend its own size to the peak
 * of every child and its start-up cost to every short run. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double seconds_now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int redirect(posix_spawn_file_actions_t *actions, const char *path, int fd,
                    int flags) {
  if (strcmp(path, "-") == 0) return 0;
  return posix_spawn_file_actions_addopen(actions, fd, path, flags, 0644);
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fputs("usage: gcnav_runner RUNS INPUT OUTPUT COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const long runs = strtol(argv[1], NULL, 10);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (redirect(&actions, argv[2], STDIN_FILENO, O_RDONLY) != 0 ||
      redirect(&actions, argv[3], STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) != 0) {
    fputs("gcnav_runner: cannot set up the redirections\n", stderr);
    return 1;
  }
  for (long run = 0; run < runs; ++run) {
    if (strcmp(argv[3], "-") != 0) unlink(argv[3]);
    const double start = seconds_now();
    pid_t child;
    const int error = posix_spawn(&child, argv[4], &actions, NULL, argv + 4, environ);
    if (error != 0) {
      fprintf(stderr, "gcnav_runner: %s: %s\n", argv[4], strerror(error));
      return 1;
    }
    int status;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
      perror("gcnav_runner: wait4");
      return 1;
    }
    const double wall = seconds_now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "gcnav_runner: %s failed (status %d)\n", argv[4], status);
      return 1;
    }
    printf("%.9f %ld\n", wall, usage.ru_maxrss);
  }
  posix_spawn_file_actions_destroy(&actions);
  return 0;
}
