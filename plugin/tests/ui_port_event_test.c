/* SPDX-License-Identifier: MIT */
/*
 * The window's port_event only stores: called as a host calls it, with the
 * plugin's outputs at the rate of their changes, it allocates nothing,
 * writes no control back and makes no system call.  The window is made on
 * an Xvfb of the test's own; then, in a child process, the allocator is
 * watched and a seccomp filter traps every system call but the final exit
 * while port_event is called for every port.
 *
 *   ui_port_event_test UI.so   (77 without Xvfb or seccomp)
 */
#define _GNU_SOURCE /* siginfo_t's si_syscall */ /* NOLINT(bugprone-reserved-identifier) */

#include <dlfcn.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <math.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lv2/ui/ui.h>

#include "allocator_hook.h"
#include "tunepitch_tuner_ports.h"
#include "xvfb.h"

#if defined(__x86_64__)
/* System call numbers differ between architectures, so the filter compares this constant with the
   caller's before it looks at any number. Where none is defined, no filter is set and a clean run
   ends as a skip. */
#  define ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#  define ARCH AUDIT_ARCH_AARCH64
#elif defined(__i386__)
#  define ARCH AUDIT_ARCH_I386
#endif

/* 0 or 1, added to the counters rather than tested, so allocations and writes made while the
   window is set up count nothing. */
static volatile int watching;
static int allocations, writes;
void onAllocatorCall(void) { allocations += watching; }

static void onWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void *buffer) {
    (void)controller;
    (void)port;
    (void)size;
    (void)protocol;
    (void)buffer;
    writes += watching;
}

/* What the child found, in memory it shares with the parent. */
typedef struct {
    /* `filtered` stays 0 where ARCH is undefined; `finished` is set last, after the counts are
       copied in. */
    int filtered, finished, calls, allocations, writes;
    long syscall; /* the first one trapped */
} Report;

static Report *report;

/* Runs on SIGSYS with the filter still in force, so it may only store to memory and exit: printing
   here would itself be trapped. */
static void onSyscall(int signal, siginfo_t *info, void *context) {
    (void)signal;
    (void)context;
    report->syscall = info->si_syscall;
    syscall(SYS_exit_group, 3);
}

/* The child: every port, the plugin's outputs through their ranges, values
 * of the wrong size or format, and a port that does not exist. */
static void callPortEvent(const LV2UI_Descriptor *d, LV2UI_Handle ui) {
#if defined(ARCH)
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onSyscall;
    action.sa_flags = SA_SIGINFO;
    /* Must come before the filter, which would trap this call too. */
    sigaction(SIGSYS, &action, NULL);
    /* Jump offsets count the instructions to skip. A matching architecture skips the kill; then
       exit_group falls through to ALLOW, while any other number skips that one and reaches TRAP,
       which raises SIGSYS. */
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    /* Without no_new_privs the kernel refuses a filter from an unprivileged process. Exit code 4
       tells the parent to skip rather than fail. */
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        syscall(SYS_exit_group, 4);
    report->filtered = 1;
#endif
    watching = 1;
    for (int round = 0; round < 1000; ++round) {
        /* Odd rounds stay within -50 to 50 cents; even ones go far past it, as round 100 gives 100
           * 20 - 50 = 1950. */
        const float cents = (float)(round % 101) * (round % 2 ? 1.0f : 20.0f) - 50.0f, off = -1.0f;
        /* Ports not named here start at 0. The differing moduli keep values from moving in step:
           frequency and target agree up to round 78, then at round 79 the target returns to 27.5
           Hz while the frequency reaches about 2637 Hz. */
        float values[PORT_COUNT] = {[PORT_A4] = 415.0f + (float)(round % 52),
                                    [PORT_MUTE] = (float)(round % 2),
                                    [PORT_FREQUENCY] = 27.5f * powf(2.0f, (float)(round % 80) / 12.0f),
                                    [PORT_NOTE] = round % 7 == 0 ? -1.0f : (float)(21 + round % 88),
                                    [PORT_CENTS] = cents,
                                    [PORT_LEVEL] = -120.0f + (float)(round % 121),
                                    [PORT_TRANSPOSE] = (float)(round % 49 - 24),
                                    [PORT_FLATS] = (float)(round % 2),
                                    [PORT_STRING] = (float)(round % 14),
                                    [PORT_TARGET] = 27.5f * powf(2.0f, (float)(round % 79) / 12.0f),
                                    [PORT_IN_TUNE] = (float)(round % 3 == 0),
                                    [PORT_SHOW_ALL] = (float)(round % 2),
                                    [PORT_STRUM_TUNING] = (float)(round % 30)};
        for (int n = 1; n <= TUNEPITCH_TUNING_MAX_STRINGS; ++n) {
            values[STRING_CENTS(n)] = cents * (float)n / 6.0f;
            values[STRING_HEARD(n)] = (float)((round + n) % 2);
        }
        /* The bound is inclusive on purpose: index PORT_COUNT is one past the last port and takes
           its value from `off`, not from beyond the array. */
        for (uint32_t port = 0; port <= PORT_COUNT; ++port) {
            const float *value = port < PORT_COUNT ? &values[port] : &off;
            d->port_event(ui, port, sizeof(float), 0, value);
            const double wide = *value;
            /* Protocol 0 means a plain float, so eight bytes is a wrong size; the next call has
               the right size but a protocol other than 0. */
            d->port_event(ui, port, sizeof wide, 0, &wide);
            d->port_event(ui, port, sizeof(float), 1, value);
            report->calls += 3;
        }
    }
    watching = 0;
    report->allocations = allocations;
    report->writes = writes;
    report->finished = 1;
    /* The raw call, because exit() would run exit handlers and flush stdio, whose system calls the
       filter would trap. */
    syscall(SYS_exit_group, 0);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: ui_port_event_test UI.so\n", stderr);
        return 2;
    }
    /* RTLD_NOW binds the library's functions here, leaving none to be resolved during the watched
       calls. */
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const LV2UI_Descriptor *(*entry)(uint32_t) = NULL;
    /* Written through a `void **` because ISO C defines no conversion from an object pointer to a
       function pointer. */
    if (library != NULL) *(void **)&entry = dlsym(library, "lv2ui_descriptor");
    const LV2UI_Descriptor *d = entry != NULL ? entry(0) : NULL;
    if (d == NULL || strcmp(d->URI, TUNEPITCH_TUNER_UI_URI) != 0) {
        /* NULL when the library and symbol were both found but the descriptor or its URI was not
           the expected one; the message then gives no reason. */
        const char *why = dlerror();
        fprintf(stderr, "FAIL %s has no window descriptor%s%s\n", argv[1], why != NULL ? ": " : "",
                why != NULL ? why : "");
        return 1;
    }
    if (!startXvfb()) {
        puts("skipped: no Xvfb (Debian: xvfb)");
        return XVFB_SKIP;
    }
    LV2UI_Widget widget = NULL;
    char bundle[4096];
    snprintf(bundle, sizeof bundle, "%s", argv[1]);
    *strrchr(bundle, '/') = '\0';
    LV2UI_Handle ui = d->instantiate(d, TUNEPITCH_TUNER_URI, bundle, onWrite, NULL, &widget, NULL);
    if (ui == NULL) {
        fputs("FAIL the window was not made on Xvfb\n", stderr);
        stopXvfb();
        return 1;
    }
    /* Drawn once, as the host's first idle call does. */
    const LV2UI_Idle_Interface *idle = d->extension_data(LV2_UI__idleInterface);
    /* Done before the fork, so what the first drawing allocates is not counted. */
    if (idle != NULL) idle->idle(ui);

    /* Shared and mapped before the fork, or the child's results would stay in its own copy.
       Anonymous memory starts zeroed, so every field reads 0 until set. */
    report = mmap(NULL, sizeof *report, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (report == MAP_FAILED) return 1;
    fflush(stdout);
    const pid_t child = fork();
    /* Never returns: the child ends inside, and only the parent goes on to clean up the window and
       stop Xvfb. */
    if (child == 0) callPortEvent(d, ui);
    int status = 0;
    waitpid(child, &status, 0);
    d->cleanup(ui);
    stopXvfb();

    /* -1 stands for death by a signal, such as a crash in port_event or the filter's kill, and is
       reported below with the raw status. */
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 4) {
        puts("skipped: no seccomp filter can be set here, so system calls cannot be caught");
        return XVFB_SKIP;
    }
    if (code == 3) {
        printf("FAIL port_event made system call %ld\n", report->syscall);
        return 1;
    }
    /* Exit code 0 alone proves little, since the filter lets exit_group through from anywhere;
       `finished` shows the loop ran to its end. */
    if (code != 0 || !report->finished) {
        printf("FAIL the child ended with status %#x\n", (unsigned)status);
        return 1;
    }
    const int clean = report->allocations == 0 && report->writes == 0;
    printf("%s port_event, %d calls: %d allocator calls, %d control writes, %s\n", clean ? "ok  " : "FAIL",
           report->calls, report->allocations, report->writes,
           report->filtered ? "no system call" : "system calls not watched on this architecture");
    /* A counted allocation or write fails even where no filter was set; a clean run without one is
       a skip, not a pass. */
    return !clean ? 1 : report->filtered ? 0 : XVFB_SKIP;
}
