/* SPDX-License-Identifier: MIT */
/* The vector table of the Cortex-M4F test programs: the stack, and a reset
 * that turns the FPU on (hard-float code faults without it) before
 * newlib's start-up code runs main. */
extern void _start(void);
extern unsigned long __stack_top;

static void reset(void) {
    *(volatile unsigned long *)0xE000ED88 |= 0xFul << 20; /* CPACR: CP10 and CP11 */
    __asm__ volatile("dsb\n\tisb");
    _start();
}

static void fault(void) {
    for (;;) {
    }
}

typedef union {
    unsigned long *stack;
    void (*handler)(void);
} Vector;

__attribute__((section(".vectors"), used)) const Vector tunepitchVectors[16] = {
    {.stack = &__stack_top}, {.handler = reset}, {.handler = fault}, {.handler = fault}};

/* The board has no entropy source; libstdc++'s random_device links against
 * this and the tests seed every generator they use, so a fixed pattern
 * does. */
int getentropy(void *buffer, unsigned long length);
int getentropy(void *buffer, unsigned long length) {
    unsigned char *p = buffer;
    for (unsigned long i = 0; i < length; ++i) p[i] = (unsigned char)(i * 151u + 7u);
    return 0;
}

/* GoogleTest asks for the working folder and may make one; semihosting
 * offers neither. */
char *getcwd(char *buffer, unsigned long size);
char *getcwd(char *buffer, unsigned long size) {
    if (buffer == 0 || size < 2) return 0;
    buffer[0] = '.';
    buffer[1] = 0;
    return buffer;
}
int mkdir(const char *path, unsigned mode);
int mkdir(const char *path, unsigned mode) {
    (void)path;
    (void)mode;
    return -1;
}
