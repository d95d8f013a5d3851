/* SPDX-License-Identifier: MIT */
/* The vector table and reset of the Cortex-M test programs, as a vendor's
 * startup file does it: the initialised data copied from flash into RAM
 * (cortex-m-sections.ld), the FPU turned on where there is one (hard-float
 * code faults without it), then newlib's start-up code, which zeroes the
 * rest, takes the semihosting arguments and runs main. */
extern void _start(void);
extern unsigned long __stack_top;
extern unsigned long __data_start__, __data_end__;
extern const unsigned long __data_load__;

void tunepitchReset(void);
void tunepitchReset(void) {
    const unsigned long *from = &__data_load__;
    for (unsigned long *to = &__data_start__; to < &__data_end__;) *to++ = *from++;
#if defined(__ARM_FP)
    *(volatile unsigned long *)0xE000ED88 |= 0xFul << 20; /* CPACR: CP10 and CP11 */
    __asm__ volatile("dsb\n\tisb");
#endif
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
    {.stack = &__stack_top}, {.handler = tunepitchReset}, {.handler = fault}, {.handler = fault}};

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
