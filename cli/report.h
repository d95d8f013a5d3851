/* SPDX-License-Identifier: MIT */
/*
 * What every part of tunepitch-tune reports through: its messages on
 * standard error, its checked writes to standard output, and the flag that
 * Ctrl-C and SIGTERM raise.
 */
#ifndef TUNEPITCH_TUNE_REPORT_H
#define TUNEPITCH_TUNE_REPORT_H

#include <signal.h>

#if defined(__GNUC__)
#  define TUNE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#  define TUNE_NORETURN __attribute__((noreturn))
#else
#  define TUNE_PRINTF(f, a)
#  define TUNE_NORETURN
#endif

/* Raised by SIGINT and SIGTERM once tuneCatchInterrupts() has run; every
 * loop that reads, walks a header or plays checks it. */
extern volatile sig_atomic_t tuneInterrupted;

/* Installs the handler of SIGINT and SIGTERM that raises tuneInterrupted.
 * Call once, from the main thread, before the first loop. */
void tuneCatchInterrupts(void);

/* SIGINT and SIGTERM held back from the calling thread until
 * tuneReleaseInterrupts(), for the calls that start or end another
 * library's threads (PortAudio's hosts, JACK's client): those threads
 * inherit the mask, so that only the main thread takes the signals, and
 * no setup is cut short by one.  A signal that arrives meanwhile is taken
 * on release. */
sigset_t tuneHoldInterrupts(void);

/* The mask from before tuneHoldInterrupts(). */
void tuneReleaseInterrupts(sigset_t saved);

/* "tunepitch-tune: " and the printf-style message on standard error, then
 * exit status 1.  Never returns. */
TUNE_PRINTF(1, 2) TUNE_NORETURN void fail(const char *format, ...);

/* The same for a bad command line, with a pointer to --help: status 2. */
TUNE_PRINTF(1, 2) TUNE_NORETURN void misused(const char *format, ...);

/* "tunepitch-tune: " and the message on standard error; the program goes
 * on.  For what the user should know but that stops nothing. */
TUNE_PRINTF(1, 2) void warn(const char *format, ...);

/* printf to standard output, every write checked: a full disk, a closed
 * descriptor or a pipe closed with SIGPIPE ignored ends the program with
 * fail("write error: ..."), as coreutils report it.  Under the default
 * SIGPIPE a closed pipe ends the program silently. */
TUNE_PRINTF(1, 2) void emit(const char *format, ...);

/* fflush(stdout), checked as emit() is. */
void flushOut(void);

/* The last flush and fclose of standard output, checked as emit() is. */
void closeOut(void);

/* Standard error sent to /dev/null until quietEnd(), for libraries that
 * print there (PortAudio's hosts probing ALSA and JACK, libsndfile's MPEG
 * decoder): the program's own messages come after, in its own words.
 * Returns what quietEnd() takes. */
int quietStart(void);

/* Standard error back from quietStart()'s `saved`. */
void quietEnd(int saved);

#endif
