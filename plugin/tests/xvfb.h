/* SPDX-License-Identifier: MIT */
/*
 * An Xvfb of the test's own, for the window's C tests: the server picks a
 * free display number and writes it once it accepts connections
 * (-displayfd); startXvfb() then connects to it, as the window will, and
 * sets DISPLAY.  A server that dies or cannot be reached is replaced, up
 * to three times, its own words printed, so that a failure says why; the
 * number is read when written, never after a fixed wait.  Each server
 * ends with the test (stopXvfb, or the test's death).
 *
 * -noreset: a server resets when its last client leaves and drops the
 * connections made meanwhile; the probe is such a client, and so is any
 * other program that opens the display.
 */
#ifndef TUNEPITCH_XVFB_H
#define TUNEPITCH_XVFB_H

#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#define XVFB_SKIP 77

static pid_t xvfb;
static FILE *xvfbLog; /* the server's stderr, printed when it failed */

static void killXvfb(void) {
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, NULL, 0);
        xvfb = 0;
    }
}

static void stopXvfb(void) {
    killXvfb();
    if (xvfbLog != NULL) fclose(xvfbLog);
    xvfbLog = NULL;
}

static void printXvfbLog(const char *why) {
    fprintf(stderr, "Xvfb: %s\n", why);
    if (xvfbLog == NULL) return;
    rewind(xvfbLog);
    char line[256];
    while (fgets(line, sizeof line, xvfbLog) != NULL) fprintf(stderr, "  %s", line);
}

/* One server: 1 when it answers on DISPLAY, 0 when it did not start
 * (no Xvfb), -1 when it started and failed. */
static int tryXvfb(void) {
    int fds[2];
    xvfbLog = tmpfile();
    if (xvfbLog == NULL || pipe(fds) != 0) return 0;
    xvfb = fork();
    if (xvfb == 0) {
        /* Gone with the test, also if the test crashes. */
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        char fd[16];
        snprintf(fd, sizeof fd, "%d", fds[1]);
        dup2(fileno(xvfbLog), 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
               (char *)NULL);
        _exit(127);
    }
    close(fds[1]);
    /* The number and a newline, in two writes: read to the newline or
     * the end (the server gone). */
    char display[16] = ":";
    size_t length = 1;
    ssize_t n = 0;
    while (xvfb > 0 && length < sizeof display - 1 && strchr(display, '\n') == NULL &&
           (n = read(fds[0], display + length, sizeof display - 1 - length)) > 0)
        length += (size_t)n;
    close(fds[0]);
    display[strcspn(display, "\n")] = '\0';
    int status = 0;
    if (length <= 1) {
        const int exited = xvfb > 0 && waitpid(xvfb, &status, 0) == xvfb;
        xvfb = 0;
        return exited && WIFEXITED(status) && WEXITSTATUS(status) == 127 ? 0 : -1;
    }
    Display *probe = XOpenDisplay(display);
    if (probe == NULL) return -1;
    XCloseDisplay(probe);
    setenv("DISPLAY", display, 1);
    return 1;
}

/* 1 with DISPLAY naming a server of the test's own; 0 without Xvfb; on a
 * server that failed three times, its words printed and exit 1. */
static int startXvfb(void) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const int started = tryXvfb();
        if (started == 1) return 1;
        if (started == 0) {
            stopXvfb();
            return 0;
        }
        killXvfb();
        printXvfbLog(attempt < 3 ? "started and not reachable; another server is tried" : "not reachable");
        stopXvfb();
    }
    fputs("FAIL no Xvfb could be reached\n", stderr);
    exit(1);
}

#endif /* TUNEPITCH_XVFB_H */
