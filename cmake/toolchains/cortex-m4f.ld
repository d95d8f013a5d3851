/* SPDX-License-Identifier: MIT */
/* QEMU's MPS2 AN386 (Cortex-M4): the program, its data and its heap in the
 * 4 MiB of SSRAM at 0, where the vector table must start; the stack at the
 * top of the RAM at 0x20000000. */
MEMORY {
    SSRAM (rwx) : ORIGIN = 0x00000000, LENGTH = 4M
    RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}
ENTRY(_start)
SECTIONS {
    .text : {
        KEEP(*(.vectors))
        *(.text*) *(.rodata*)
        KEEP(*(.init)) KEEP(*(.fini))
        . = ALIGN(4);
        __preinit_array_start = .; KEEP(*(.preinit_array)) __preinit_array_end = .;
        __init_array_start = .; KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array)) __init_array_end = .;
        __fini_array_start = .; KEEP(*(.fini_array)) __fini_array_end = .;
    } > SSRAM
    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > SSRAM
    .ARM.exidx : { __exidx_start = .; *(.ARM.exidx*) __exidx_end = .; } > SSRAM
    .data : { *(.data*) } > SSRAM
    .bss : { __bss_start__ = .; *(.bss*) *(COMMON) __bss_end__ = .; } > SSRAM
    end = .;
    __end__ = .;
    __stack_top = ORIGIN(RAM) + LENGTH(RAM);
}
