/* SPDX-License-Identifier: MIT */
/* For sigaction and dup. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include "report.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The type is one that a handler may write while the interrupted code reads it; volatile makes a
   loop load it afresh on each pass. */
volatile sig_atomic_t tuneInterrupted;

static void onInterrupt(int signal) {
    (void)signal;
    tuneInterrupted = 1;
}

void tuneCatchInterrupts(void) {
    struct sigaction action;
    /* Zeroed flags leave SA_RESTART off, so a blocking read returns with EINTR on Ctrl-C instead
       of resuming, and its caller gets to check the flag. */
    memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
}

sigset_t tuneHoldInterrupts(void) {
    sigset_t held, saved;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    /* The mask as it was is kept whole, so a signal the thread had already blocked stays blocked
       after release. */
    pthread_sigmask(SIG_BLOCK, &held, &saved);
    return saved;
}

void tuneReleaseInterrupts(sigset_t saved) { pthread_sigmask(SIG_SETMASK, &saved, NULL); }

static void say(const char *format, va_list arguments) {
    fputs("tunepitch-tune: ", stderr);
    vfprintf(stderr, format, arguments);
}

void fail(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    say(format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
    exit(1);
}

void misused(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    say(format, arguments);
    va_end(arguments);
    fputs("\nTry 'tunepitch-tune --help' for more information.\n", stderr);
    exit(2);
}

void warn(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    say(format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
}

/* Reads errno, so call it straight after the failed write, before anything else can change it. */
static void writeFailed(void) { fail("write error: %s", strerror(errno)); }

void emit(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = vprintf(format, arguments);
    va_end(arguments);
    if (written < 0) writeFailed();
}

void flushOut(void) {
    if (fflush(stdout) != 0) writeFailed();
}

void closeOut(void) {
    /* The stream's error mark is sticky: it reports an earlier failed write even when nothing is
       left to flush. */
    if (fflush(stdout) != 0 || ferror(stdout)) writeFailed();
    if (fclose(stdout) != 0) writeFailed();
}

int quietStart(void) {
    /* Text buffered so far still belongs on the real standard error, so it goes out before the
       switch. */
    fflush(stderr);
    const int saved = dup(2), null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 2);
        close(null);
    }
    return saved;
}

void quietEnd(int saved) {
    if (saved < 0) return;
    /* Anything the library left buffered must drain into /dev/null before descriptor 2 is put
       back. */
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
}
